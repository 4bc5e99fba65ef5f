// Fuzz target: a TrueType file opened as the game opens its font, through Text::Init, and the count drawn.
//
// The input is written to Fonts/IMPACT.TTF in a scratch directory, which is
// the working directory while Text::Init opens it at every size, as the game
// does at start-up (the non-blocking open and the regular-file test, then
// SDL_ttf). Where every size opened, the game goes on to draw the count every
// frame: the first frame's 0, then every digit, in red at size 24. Where one
// did not, it stops with a one-line message giving SDL_ttf's reason. Text::Quit
// closes the fonts again, so that each input starts from nothing.
#include "Graphics.h"
#include "Text.h"
#include "fuzz_support.h"
#include "support/scratch.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartDisplay();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteScratchFile("Fonts/IMPACT.TTF", data, size);
  {
    // Back to where libFuzzer started before anything can crash outside Init.
    const support::WorkingDirectory in_scratch(fuzz::Scratch());
    Text::Init();
  }
  bool every_size_open = true;
  for (const auto& entry : Text::mFonts) every_size_open = every_size_open && entry.second != nullptr;
  if (every_size_open) {
    Text::Draw(0, 24, 0, 0, 255, 0, 0, 0);
    Text::Draw(1234567890, 24, 0, 0, 255, 0, 0, 0);
    fuzz::Require(Text::surf == nullptr || Text::surf->format->BitsPerPixel == 32,
                  "the count rendered to a surface that is not 32-bit");
  } else {
    const std::string message = Graphics::AssetFailure("Fonts/IMPACT.TTF", TTF_GetError());
    fuzz::Require(fuzz::IsOneLine(message), "message is not one line: " + message);
  }
  Text::Quit();
  return 0;
}
