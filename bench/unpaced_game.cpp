// The game started for the benchmarks.
#include "unpaced_game.h"

#include "FPS.h"
#include "Graphics.h"
#include "Text.h"
#include "frame.h"
#include "input/event_queue.h"
#include "mouse.h"

#include <cstdio>
#include <cstdlib>

// Brings up SDL and the game's assets, then runs single frames on them: StartUnpacedGame must
// succeed before the first GameFrame, and its caller deletes the cursor.
Mouse* StartUnpacedGame(const char* name) {
  // The final 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    std::fprintf(stderr, "%s: cannot start SDL: %s\n", name, SDL_GetError());
    return nullptr;
  }
  Graphics::Init();
  // FPS_Cap's integer 1000 / 1001 gives 0 and caps Delay there, so it never turns positive.
  FPS::Init(1001);  // a budget of 0 ms: never sleeps
  Text::Init();
  try {
    Mouse* cursor = new Mouse();
    Background = Graphics::LoadOrThrow("images/background.png");
    return cursor;
  } catch (const Graphics::AssetError& error) {
    std::fprintf(stderr, "%s: %s (run it from the repository root)\n", name, error.what());
    return nullptr;
  }
}

void GameFrame(Mouse* cursor, BallWork work) {
  Inputs inputs;
  EventQueue::Take(inputs);
  // Dropped on return: the caller's loop alone decides how many frames run.
  bool running = true;
  RunFrame(inputs, cursor, running, work);
  FPS::FPS_Cap();
}
