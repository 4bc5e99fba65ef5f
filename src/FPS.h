// Frame pacing: holds the main loop to a fixed schedule of one frame per budget.
#ifndef TOLVANE_FPS_H
#define TOLVANE_FPS_H

#include <SDL_stdinc.h>

namespace FPS {

extern int FPS_Max;
extern float Delay;
extern int Current_FPS;
extern int Old_Time;
extern int Last_Frame;
extern short counter;

// Where pacing reads the time and how it sleeps. The program uses the
// platform's millisecond clock and sleep; tests put a scripted clock in their
// place.
// `Time` is constant-initialised, so it is already valid while the start
// readings are taken during static initialisation, and a test may replace it
// even before that.
struct Clock {
  int (*now)();            // milliseconds of elapsed wall time
  void (*sleep)(Uint32);   // sleep for that many milliseconds
};
extern Clock Time;

void Init(int FPS_Max_Pass);
void FPS_Cap();
// Starts the schedule again from now, with no lead and nothing to win back:
// for a loop that stopped calling FPS_Cap on purpose (a paused replay),
// whose wait is no lost time.
void Restart();

}  // namespace FPS

#endif
