// What a failed frame comparison leaves behind.
#include "support/evidence.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace support {

namespace {

// A variable that is set but empty counts as unset; otherwise the images would land in the current
// directory.
fs::path EvidenceDir() {
  const char* dir = std::getenv("TOLVANE_EVIDENCE_DIR");
  return dir != nullptr && *dir != '\0' ? fs::path(dir) : fs::path(TOLVANE_DEFAULT_EVIDENCE_DIR);
}

// Suite.Test, with every character a file name might trip on made '_'.
std::string TestName() {
  // Null when no test is running, for instance while a global environment is being set up.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test == nullptr ? "outside-a-test"
                                     : std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    // Parameterised tests have slashes in their names: "Sizes/Draw.Fits/0" becomes
    // "Sizes_Draw.Fits_0". The cast matters because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  }
  return name;
}

bool Save(const Frame& frame, const fs::path& file) {
  // These masks lay a pixel out as 0xRRGGBB, just as Frame stores it, so colours are copied
  // without conversion.
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, frame.width, frame.height, 32,
                                              0x00FF0000, 0x0000FF00, 0x000000FF, 0);
  if (surface == nullptr) return false;
  SDL_LockSurface(surface);
  for (int y = 0; y < frame.height; ++y) {
    // The pitch is in bytes and may exceed four times the width, so the row is found before the
    // cast.
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < frame.width; ++x) row[x] = frame.rgb[static_cast<std::size_t>(y) * frame.width + x];
  }
  SDL_UnlockSurface(surface);
  const bool saved = SDL_SaveBMP(surface, file.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

// Pixels are paired by index, so the picture lines up only when both frames have the same width.
// Pixels beyond the end of `expected` count as different.
Frame Difference(const Frame& expected, const Frame& actual) {
  Frame diff = actual;
  for (std::size_t i = 0; i < diff.rgb.size(); ++i) {
    // Shifting divides all three channels at once, and the mask drops bits that slid in from the
    // neighbouring channel: 0xFF8040 becomes 0x3FE010, then 0x3F2010.
    const std::uint32_t c = actual.rgb[i];
    const bool same = i < expected.rgb.size() && expected.rgb[i] == c;
    // Differences in full red; the rest a quarter as bright, for orientation.
    diff.rgb[i] = same ? (c >> 2) & 0x3F3F3F : 0xFF0000;
  }
  return diff;
}

}  // namespace

std::string SaveEvidence(const std::string& what, const Frame& expected, const Frame& actual) {
  const fs::path dir = EvidenceDir();
  std::error_code error;
  // A failure here is not reported by itself; the first Save then fails and the returned sentence
  // says so.
  fs::create_directories(dir, error);
  std::string stem = TestName() + "-" + what;
  // TestName is already clean, but `what` is free text, and a slash in it would name a
  // subdirectory.
  for (char& c : stem) {
    if (c == ' ' || c == '/') c = '_';
  }
  const fs::path files[] = {dir / (stem + "-expected.bmp"), dir / (stem + "-actual.bmp"),
                            dir / (stem + "-difference.bmp")};
  if (!Save(expected, files[0]) || !Save(actual, files[1]) ||
      !Save(Difference(expected, actual), files[2])) {
    return "the images could not be saved in " + dir.string() + ": " + SDL_GetError();
  }
  return "saved " + files[0].string() + ", " + files[1].string() + " and " + files[2].string();
}

}  // namespace support
