// The steps of one frame: the event drain, the ball pass and the frame that
// runs them, shared by the program, the tests and the benchmark.
#ifndef TOLVANE_FRAME_H
#define TOLVANE_FRAME_H

#include "pass/ball_pass.h"

#include <SDL.h>

#include <functional>

class BallDrawer;
class BallPainter;
class Mouse;

// Loaded once at start-up; lives until the process ends.
extern SDL_Surface* Background;

// Acts on one input event; a quit request only clears Running.
void HandleEvent(const SDL_Event& Event, Mouse* cursor, bool& Running);
// Handles every pending event, then returns.
void DrainEvents(Mouse* cursor, bool& Running);

// Told of every event the drain handles, in order, just before it is
// handled: how a recording learns what each frame was given, and what the
// balls were before.
class EventObserver {
public:
  virtual ~EventObserver() = default;
  virtual void Handling(const SDL_Event& Event) = 0;
};
// DrainEvents, telling `observer` of each event it handles.
void DrainEvents(Mouse* cursor, bool& Running, EventObserver& observer);

// What draws the program's balls: a thread of its own from 512 balls on,
// where the machine has a hardware thread beside those of the ball pass and
// the screen needs no lock.
BallPainter& ProgramDrawer();
// The ball pass as the program's frame runs it, with ProgramDrawer.
void ProgramBallPass();

// A ball pass: BallPass, or another that must give exactly its results.
using BallPassFunction = void (*)(BallDrawer& drawer);

// One pass of the main loop: drain the events, draw, present, pace.
void RunFrame(Mouse* cursor, bool& Running);
// The same with another ball pass or another drawer.
void RunFrame(Mouse* cursor, bool& Running, BallPassFunction pass, BallDrawer& drawer);

// What a frame takes its input from in place of DrainEvents: a recording
// played back hands its inputs to HandleEvent.
using FrameInput = std::function<void(Mouse* cursor, bool& Running)>;
// Whether a frame waits out its budget (FPS::FPS_Cap) after it is shown.
enum class Pacing { kPaced, kUnpaced };
// One pass of the main loop with its input taken from `input`; the program's
// ball pass and drawer.
void RunFrame(Mouse* cursor, bool& Running, const FrameInput& input, Pacing pacing);
// The same with another ball pass and drawer: checking a recording needs no
// drawing of balls.
void RunFrame(Mouse* cursor, bool& Running, const FrameInput& input, BallPassFunction pass,
              BallDrawer& drawer, Pacing pacing);

#endif
