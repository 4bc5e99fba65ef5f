// Tolvane: drop balls with the left button, clear them with the right; Escape quits.
#include "main.h"

#include "FPS.h"
#include "Graphics.h"
#include "Text.h"
#include "ball.h"
#include "frame.h"
#include "mouse.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Every font size must be open before the first frame draws the counter.
void RequireFonts() {
  for (const auto& entry : Text::mFonts) {
    if (entry.second == nullptr) {
      throw Graphics::AssetError(Graphics::AssetFailure("Fonts/IMPACT.TTF", TTF_GetError()));
    }
  }
}

}  // namespace

extern "C" int SDL_main(int /*argc*/, char** /*args*/) {
  //--------------------------------------------------------------------------
  // Initialization
  //--------------------------------------------------------------------------
  if (SDL_Init(SDL_INIT_EVERYTHING) < 0) {
    std::fprintf(stderr, "tolvane: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  std::atexit(SDL_Quit);
  SDL_ShowCursor(SDL_DISABLE);  // our own pointer image takes its place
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

// SDL 1.2 has no main shim here: the process's main hands over to SDL_main,
// whose result becomes the exit status; exit() then runs the atexit handlers.
int main(int argc, char** argv) { return SDL_main(argc, argv); }
