// What the asset loaders' fuzz targets share: the game's display on SDL's
// dummy driver, a scratch directory for the input, and failing loudly.
#ifndef TOLVANE_FUZZ_SUPPORT_H
#define TOLVANE_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

// SDL on the dummy video driver with the game's own 800x600 32-bit display
// open (Graphics::Init), so that loaded images go through the same display
// conversion as in the game. Once, before the first input.
void StartDisplay();

// The directory the inputs are written into, removed at exit.
const std::filesystem::path& Scratch();

// Writes `size` bytes to `name` under Scratch() (creating its directory) and
// returns the file's full path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

// Whether `message` is one line of printable text: every failure the game
// reports goes to stderr as exactly one line.
bool IsOneLine(const std::string& message);

// Ends the run as a crash, which libFuzzer saves with its input, when `holds`
// is false.
void Require(bool holds, const std::string& what);

}  // namespace fuzz

#endif
