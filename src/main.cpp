// Tolvane: drop balls with the left button, clear them with the right; Escape quits.
#include "main.h"

#include "FPS.h"
#include "Graphics.h"
#include "Text.h"
#include "ball.h"
#include "command_line.h"
#include "mouse.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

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

// Every font size must be open before the first frame draws the counter.
void RequireFonts() {
  for (const auto& entry : Text::mFonts) {
    if (entry.second == nullptr) {
      throw Graphics::AssetError(Graphics::AssetFailure("Fonts/IMPACT.TTF", TTF_GetError()));
    }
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

// Each ball is moved, bounced and drawn, then collided with the balls it
// touches, before the next ball moves. So a ball later in the list meets the
// earlier balls at their new positions and with their new velocities in this
// very frame. Splitting this into a move pass and a collision pass would
// change the result.
//
// Contact depends on positions only, and no position changes during a ball's
// collisions, so the balls that touch it once it has moved are found in one
// go, by the grid, with the contact test of CheckBallCollision. Visiting them
// by index gives the responses of the all-pairs loop, in its order. Nothing
// in the pass adds or removes a ball.
//
// For the same reason a ball's place is final once it has moved, and from
// then on it can be drawn; with many balls a second thread draws them, in
// list order, while this one goes on with the collisions.
void BallPass() {
  static BallGrid grid;  // static only to keep its memory from frame to frame
  grid.Build(Ball::vBall);
  BallPainter painter(Ball::vBall);
  for (int i = 0; i < static_cast<int>(Ball::vBall.size()); ++i) {
    Ball* ball = Ball::vBall[i];
    ball->Update();
    ball->CheckWallCollision();
    painter.Ready(i);  // drawn now, or by the painter while the pass goes on
    grid.Move(i);
    for (int j : grid.Touching(i)) ball->BallCollision(Ball::vBall[j]);
  }
}

void DrainEvents(Mouse* cursor, bool& Running) {
  // A quit request ends neither the drain nor the frame.
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) HandleEvent(Event, cursor, Running);
}

void RunFrame(Mouse* cursor, bool& Running) {
  DrainEvents(cursor, Running);

  // Back to front. The background is the only clearing of the display.
  Graphics::DrawImage(Background, 0, 0);
  BallPass();
  cursor->Draw();
  Text::Draw(static_cast<int>(Ball::vBall.size()), 24, 0, 0, 255, 0, 0, 0);

  SDL_Flip(Graphics::screen);
  FPS::FPS_Cap();
}

extern "C" int SDL_main(int argc, char** args) {
  //--------------------------------------------------------------------------
  // Initialization
  //--------------------------------------------------------------------------
  // `--help` and `--version` need no display; every other argument is ignored.
  if (const std::optional<int> answered = CommandLine::Answer(argc, args)) return *answered;
  if (SDL_Init(SDL_INIT_EVERYTHING) < 0) {
    std::fprintf(stderr, "tolvane: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  std::atexit(SDL_Quit);
  SDL_ShowCursor(SDL_DISABLE);  // our own pointer image takes its place
  Graphics::SetWindowIcon();
  Graphics::Init();
  if (Graphics::screen == nullptr) {
    std::fprintf(stderr, "tolvane: cannot open the 800x600 window: %s\n", SDL_GetError());
    return 1;
  }
  FPS::Init(60);

  Mouse* cursor = nullptr;
  try {
    Text::Init();  // registers TTF_Quit, so fonts shut down before SDL at exit
    RequireFonts();
    cursor = new Mouse();
    Background = Graphics::LoadOrThrow("images/background.png");
    // Balls load their image on every click; find out now if that cannot work.
    SDL_FreeSurface(Graphics::LoadOrThrow("images/ball.png"));
  } catch (const Graphics::AssetError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    delete cursor;
    return 1;
  }
  bool Running = true;

  //--------------------------------------------------------------------------
  // Main game loop
  //--------------------------------------------------------------------------
  while (Running) RunFrame(cursor, Running);

  //--------------------------------------------------------------------------
  // De-Initialization
  //--------------------------------------------------------------------------
  // Background, the open fonts and the last text surface are kept on purpose:
  // they go with the process.
  delete cursor;
  cursor = nullptr;
  Ball::Delete();
  Graphics::Quit();
  return 0;
}

#ifdef TOLVANE_PROCESS_MAIN
// SDL 1.2 has no main shim here: the process's main hands over to SDL_main,
// whose result becomes the exit status; exit() then runs the atexit handlers.
int main(int argc, char** argv) { return SDL_main(argc, argv); }
#endif
