// Frame pacing: sleeps away the loop's lead over a schedule of one frame per
// budget, and measures the achieved frame rate over windows of about a second.
#include "FPS.h"

#include "platform/platform.h"

#include <algorithm>

namespace FPS {

namespace {

// constexpr proves the initialiser is a constant, so Time below is set before
// any dynamic initialiser (ours or a test's) runs.
constexpr Clock kSystemClock = {&Platform::Milliseconds, &Platform::Sleep};

}  // namespace

Clock Time = kSystemClock;

int FPS_Max = 0;
float Delay = 0;
int Current_FPS = 0;
// The schedule and the first measuring window start here, at static
// initialisation, so the first frame is charged with the whole start-up.
// Definition order fixes the reading order: Old_Time first.
int Old_Time = Time.now();
int Last_Frame = Time.now();
short counter = 0;

void Init(int FPS_Max_Pass) { FPS_Max = FPS_Max_Pass; }

void FPS_Cap() {
  // Wraps past 32767 in a long unpaced catch-up; the window then reports the
  // wrapped count.
  counter = static_cast<short>(counter + 1);

  // Measuring window. A positive Delay counts the sleep this call is about to
  // take; a negative one holds the window open until we are back on time.
  // Delay joins the sums in double: single precision would round large
  // clock differences.
  const int t1 = Time.now();
  if ((t1 - Old_Time) + static_cast<double>(Delay) >= 1000) {
    const int t2 = Time.now();
    Current_FPS = static_cast<int>(1000 / ((t2 - Old_Time) + static_cast<double>(Delay)) * counter);
    Old_Time = Time.now();
    counter = 0;
  }

  // Sleep away the lead measured at the end of the previous frame. A frame
  // that starts on time or late does not call the sleep at all.
  if (Delay > 0) Time.sleep(static_cast<Uint32>(Delay));

  // Add the budget minus the whole last frame (work and sleep): Delay stays
  // the lead over a schedule that started at static initialisation, so an
  // oversleep is taken out of the next sleep, and time lost to a stall is
  // won back by running unpaced, never written off.
  const int budget = 1000 / FPS_Max;
  const int t4 = Time.now();
  const int correction = budget + (Last_Frame - t4);
  // The sum is formed exactly and rounded to single precision once.
  //
  // On a clock that only goes forwards the sum never exceeds the budget: a
  // frame that began on time or late slept nothing, one that began ahead
  // slept at least its whole lead, so the lead now is at most the budget
  // less the work. A clock set back during the frame makes the frame look
  // shorter than it was, and set back an hour it would ask for an hour's
  // sleep with the window frozen. So the lead is held to the budget: the
  // next sleep is at most one budget, and the schedule starts again from
  // where the clock now stands.
  Delay = static_cast<float>(std::min(static_cast<double>(Delay) + correction, static_cast<double>(budget)));

  Last_Frame = Time.now();
}

void Restart() {
  Delay = 0;
  Last_Frame = Time.now();
}

}  // namespace FPS
