// The steps of one frame, and the main loop that runs frame after frame,
// shared by the program, the tests and the benchmark.
#ifndef TOLVANE_FRAME_H
#define TOLVANE_FRAME_H

#include "input/input.h"
#include "pass/ball_pass.h"

#include <SDL.h>

#include <vector>

class BallDrawer;
class BallPainter;
class Mouse;

// Loaded once at start-up; lives until the process ends.
extern SDL_Surface* Background;

// Acts on one input: moves the pointer, drops a ball where it is, clears the
// balls, or clears Running. A replay's keys change nothing here.
void Act(const Input& input, Mouse* cursor, bool& Running);

// What draws the program's balls: a thread of its own from 512 balls on,
// where the machine has a hardware thread beside those of the ball pass and
// the screen needs no lock.
BallPainter& ProgramDrawer();
// The ball pass as the program's frame runs it, with ProgramDrawer.
void ProgramBallPass();

// A ball pass: BallPass, or another that must give exactly its results.
using BallPassFunction = void (*)(BallDrawer& drawer);
// How a frame moves and draws its balls: the program's pass and drawer, or
// others (a benchmark's; a check of a recording, which draws no ball).
struct BallWork {
  BallPassFunction pass;
  BallDrawer& drawer;
};
BallWork ProgramBallWork();

// Told of what each frame does: how a recording learns what each frame was
// given and what the balls were before, and how a replay checks the balls
// after a frame.
class FrameObserver {
public:
  virtual ~FrameObserver() = default;
  // Each input, in order, just before the frame acts on it.
  virtual void Acting(const Input& input) = 0;
  // The frame has been shown; the pacing's wait comes after.
  virtual void FrameDone() = 0;
};

// One frame: acts on `inputs` in order, telling `observer` of each first,
// then draws the background, the balls, the pointer and the count back to
// front, shows the frame, and tells `observer` it is done.
void RunFrame(const Inputs& inputs, Mouse* cursor, bool& Running, BallWork work = ProgramBallWork(),
              FrameObserver* observer = nullptr);

// Where the main loop's frames come from, and when each is due.
class InputSource {
public:
  // What the loop does next.
  enum class Turn {
    kPaced,    // a frame, then the pacing's wait for the rest of its budget
    kUnpaced,  // a frame, and the next at once
    kWait,     // no frame: nothing to show but the one on screen
    kStop,     // the loop ends
  };
  virtual ~InputSource() = default;
  // Before each frame: appends the frame's inputs to `inputs` and says
  // what to do with them.
  virtual Turn Next(Inputs& inputs) = 0;
};

// The game's inputs as they come: SDL's queue, every frame paced.
class QueuedInputs final : public InputSource {
public:
  Turn Next(Inputs& inputs) override;
};

// The main loop: frames from `source`, with `work` and `observer`, until a
// frame's input clears Running, the source stops, or a request to quit comes
// (Platform::QuitRequested). The pacing's wait follows each paced frame;
// each turn of the loop ends with the platform's turn (Platform::EndFrame).
void MainLoop(InputSource& source, Mouse* cursor, BallWork work = ProgramBallWork(),
              FrameObserver* observer = nullptr);

#endif
