// What the asset loaders' fuzz targets share: the game's display on SDL's
// dummy driver, a scratch directory for the input, and failing loudly.
#include "fuzz_support.h"

#include "Graphics.h"
#include "support/scratch.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

void StartDisplay() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "fuzz: cannot start SDL: %s\n", SDL_GetError());
    std::abort();
  }
  std::atexit(SDL_Quit);
  Graphics::Init();
  if (Graphics::screen == nullptr) {
    std::fprintf(stderr, "fuzz: cannot open the 800x600 display: %s\n", SDL_GetError());
    std::abort();
  }
}

const std::filesystem::path& Scratch() {
  // Static, so that the directory goes at exit with whatever is left in it.
  static const support::ScratchDir dir("tolvane-fuzz");
  return dir.path();
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::filesystem::path path = Scratch() / name;
  std::filesystem::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Require(file != nullptr, "cannot write " + path.string());
  const bool written = std::fwrite(data, 1, size, file) == size;
  Require(std::fclose(file) == 0 && written, "cannot write " + path.string());
  return path.string();
}

bool IsOneLine(const std::string& message) {
  for (const unsigned char c : message) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return !message.empty();
}

void Require(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz

// The sanitizer tree's leak suppressions are for the game, which keeps its
// fonts open until it exits. Every target here closes what it opens, so a
// leak of anything is a finding: none of them applies.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
