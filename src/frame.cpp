// The steps of one frame, and the main loop.
#include "frame.h"

#include "FPS.h"
#include "Graphics.h"
#include "Text.h"
#include "ball.h"
#include "input/event_queue.h"
#include "mouse.h"
#include "pass/ball_painter.h"
#include "pass/ball_pass.h"
#include "platform/platform.h"

#include <cstdio>

SDL_Surface* Background = nullptr;

namespace {

// A ball image that vanishes while we run costs the click, not the program.
// Say so once per outage, not once per click.
void CreateBall(int mx, int my) {
  static bool reported = false;
  try {
    Ball::CreateOnClick(mx, my);
    reported = false;
  } catch (const Graphics::AssetError& error) {
    if (!reported) std::fprintf(stderr, "%s; clicks make no ball until it is back\n", error.what());
    reported = true;
  }
}

}  // namespace

void Act(const Input& input, Mouse* cursor, bool& Running) {
  switch (input.kind) {
    case Input::Kind::kMove:
      cursor->UpdateCoor(input.x, input.y);
      break;
    case Input::Kind::kLeft:
      CreateBall(cursor->GetX(), cursor->GetY());
      break;
    case Input::Kind::kRight:
      Ball::Delete();
      break;
    case Input::Kind::kEnd:
      Running = false;  // the frame still runs to its end
      break;
    case Input::Kind::kPause:
    case Input::Kind::kStep:
    case Input::Kind::kFast:
      break;
  }
}

BallPainter& ProgramDrawer() {
  // From 512 balls on: below that, drawing them costs less than waking a
  // thread. The painter itself takes a thread only where the machine has
  // one beside those of the pass.
  static BallPainter painter(512);
  return painter;
}

void ProgramBallPass() { BallPass(ProgramDrawer()); }

BallWork ProgramBallWork() { return BallWork{BallPass, ProgramDrawer()}; }

void RunFrame(const Inputs& inputs, Mouse* cursor, bool& Running, BallWork work, FrameObserver* observer) {
  // Input first: clicks of this frame make their balls before the pass.
  for (const Input& input : inputs) {
    if (observer != nullptr) observer->Acting(input);
    Act(input, cursor, Running);
  }

  // Back to front. The background is the only clearing of the display; it
  // goes first, drawn with the balls, on the drawing thread where there is
  // one, while this thread starts on the collisions.
  work.drawer.Backdrop(Background);
  work.pass(work.drawer);
  cursor->Draw();
  Text::Draw(static_cast<int>(Ball::vBall.size()), 24, 0, 0, 255, 0, 0, 0);

  Platform::Present(Graphics::screen);
  if (observer != nullptr) observer->FrameDone();
}

InputSource::Turn QueuedInputs::Next(Inputs& inputs) {
  EventQueue::Take(inputs);
  return Turn::kPaced;
}

void MainLoop(InputSource& source, Mouse* cursor, BallWork work, FrameObserver* observer) {
  bool Running = true;
  Inputs inputs;
  while (Running) {
    inputs.clear();
    const InputSource::Turn turn = source.Next(inputs);
    if (turn == InputSource::Turn::kStop) break;
    if (turn == InputSource::Turn::kWait) {
      // Nothing new to show: wait a frame's time, and do not let the pacing
      // count the wait as time to win back.
      Platform::Sleep(16);
      FPS::Restart();
    } else {
      RunFrame(inputs, cursor, Running, work, observer);
      // The observer has had the whole frame before the pacing's sleep,
      // where a platform may take its turn and ask the recorder for the game
      // so far: it then gets whole frames only.
      if (turn == InputSource::Turn::kPaced) FPS::FPS_Cap();
    }
    if (Platform::QuitRequested()) Running = false;
    Platform::EndFrame();  // where the platform needs it, its turn between frames
  }
}
