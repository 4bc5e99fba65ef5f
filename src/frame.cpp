// The steps of one frame: the event drain, the ball pass and the frame that
// runs them.
#include "frame.h"

#include "FPS.h"
#include "Graphics.h"
#include "Text.h"
#include "ball.h"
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

void HandleEvent(const SDL_Event& Event, Mouse* cursor, bool& Running) {
  switch (Event.type) {
    case SDL_KEYDOWN:
      if (Event.key.keysym.sym == SDLK_ESCAPE) Running = false;
      break;
    case SDL_MOUSEMOTION:
      cursor->UpdateCoor(Event.motion.x, Event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // The ball goes where the last motion left the pointer, not where the
      // press says: the two agree in practice and this is what we draw.
      if (Event.button.button == SDL_BUTTON_LEFT) CreateBall(cursor->GetX(), cursor->GetY());
      if (Event.button.button == SDL_BUTTON_RIGHT) Ball::Delete();
      break;
    case SDL_QUIT:
      Running = false;
      break;
    default:
      break;
  }
}

void DrainEvents(Mouse* cursor, bool& Running) {
  // A quit request ends neither the drain nor the frame.
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) HandleEvent(Event, cursor, Running);
}

void DrainEvents(Mouse* cursor, bool& Running, EventObserver& observer) {
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) {
    observer.Handling(Event);
    HandleEvent(Event, cursor, Running);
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

void RunFrame(Mouse* cursor, bool& Running) { RunFrame(cursor, Running, BallPass, ProgramDrawer()); }

void RunFrame(Mouse* cursor, bool& Running, const FrameInput& input, BallPassFunction pass,
              BallDrawer& drawer, Pacing pacing) {
  // Input first: clicks of this frame make their balls before the pass.
  input(cursor, Running);

  // Back to front. The background is the only clearing of the display; it
  // goes first, drawn with the balls, on the drawing thread where there is
  // one, while this thread starts on the collisions.
  drawer.Backdrop(Background);
  pass(drawer);
  cursor->Draw();
  Text::Draw(static_cast<int>(Ball::vBall.size()), 24, 0, 0, 255, 0, 0, 0);

  // Present, then wait out the rest of the frame's budget.
  Platform::Present(Graphics::screen);
  if (pacing == Pacing::kPaced) FPS::FPS_Cap();
}

void RunFrame(Mouse* cursor, bool& Running, BallPassFunction pass, BallDrawer& drawer) {
  const FrameInput drain = [](Mouse* c, bool& r) { DrainEvents(c, r); };
  RunFrame(cursor, Running, drain, pass, drawer, Pacing::kPaced);
}

void RunFrame(Mouse* cursor, bool& Running, const FrameInput& input, Pacing pacing) {
  RunFrame(cursor, Running, input, BallPass, ProgramDrawer(), pacing);
}
