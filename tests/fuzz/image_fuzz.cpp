// Fuzz target: a PNG file loaded as the game loads its three images, through Graphics::LoadOrThrow.
//
// The input is written to a scratch file and goes the whole way the game's
// images go: the non-blocking open and the regular-file test, the header
// check, the decode with libpng's words caught into the message, the
// conversion to the display's format, and a blit as the background's.
// A failure must be the game's one-line message naming the file; a success
// must be a 32-bit surface with alpha no larger than the header check allows.
#include "Graphics.h"
#include "fuzz_support.h"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> made{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[n] = c;
    }
    return made;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// libpng rejects a chunk whose checksum is wrong before it looks inside, so
// nearly every mutation would end at the first CRC. Rewriting each whole
// chunk's CRC after mutating lets the fuzzer reach the decode and the
// conversion with odd sizes, colour types, palettes and bit depths.
void MendChunkChecksums(uint8_t* data, size_t size) {
  size_t at = 8;  // past the signature
  while (at + 12 <= size) {
    const uint32_t length = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                            (uint32_t{data[at + 2]} << 8) | data[at + 3];
    if (length > size - at - 12) break;
    const uint32_t crc = Crc32(data + at + 4, 4 + size_t{length});
    uint8_t* out = data + at + 8 + length;
    out[0] = static_cast<uint8_t>(crc >> 24);
    out[1] = static_cast<uint8_t>(crc >> 16);
    out[2] = static_cast<uint8_t>(crc >> 8);
    out[3] = static_cast<uint8_t>(crc);
    at += 12 + size_t{length};
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartDisplay();
  return 0;
}

// One mutation in four keeps its checksums as they came out, so that the
// CRC errors and their message are fuzzed too.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 4 != 0) MendChunkChecksums(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile("image.png", data, size);
  SDL_Surface* image = nullptr;
  try {
    image = Graphics::LoadOrThrow(path);
  } catch (const Graphics::AssetError& error) {
    const std::string message = error.what();
    const std::string start = "tolvane: cannot load " + path + " (working directory ";
    fuzz::Require(message.compare(0, start.size(), start) == 0, "message does not name the file: " + message);
    fuzz::Require(fuzz::IsOneLine(message), "message is not one line: " + message);
    const size_t reason = message.find("): ", start.size());
    fuzz::Require(reason != std::string::npos && reason + 3 < message.size(), "message gives no reason: " + message);
    return 0;
  }
  fuzz::Require(image != nullptr, "LoadOrThrow returned null");
  const SDL_PixelFormat* format = image->format;
  fuzz::Require(format->BitsPerPixel == 32 && format->Amask != 0, "loaded image is not 32-bit with alpha");
  fuzz::Require(image->w >= 1 && image->h >= 1 && image->w <= 8192 && image->h <= 8192,
                "loaded image is " + std::to_string(image->w) + "x" + std::to_string(image->h));
  Graphics::DrawImage(image, 0, 0);
  SDL_FreeSurface(image);
  return 0;
}
