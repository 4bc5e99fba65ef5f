// PNG files: the header check made before any decoding, and the decode itself.
#include "system/png_file.h"

#include "system/asset_file.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace Png {

namespace {

// Far beyond any image a 800x600 window shows. SDL 1.2 itself refuses widths
// from 16384 on, but under the SDL2 compatibility layer a header claiming
// 16383x65535 has the decoder allocate 4 GB and grind for twenty seconds
// before it finds the pixels missing; refusing on the header takes no time.
constexpr unsigned long kMaxSide = 8192;

unsigned long BigEndian32(const Uint8* p) {
  return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
         (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

// libpng tells stderr what went wrong before SDL_image sums it up as "Error
// reading the PNG file.", which would make two lines of one failure. Its
// words are caught in a scratch file for the duration of the decode and go
// into the SDL error instead; on success anything it said (a warning) is
// passed on to stderr unchanged.
SDL_Surface* Decode(SDL_RWops* file) {
  std::fflush(stderr);
  std::FILE* caught = std::tmpfile();
  const int saved = caught != nullptr ? dup(STDERR_FILENO) : -1;
  const bool catching = saved >= 0 && dup2(fileno(caught), STDERR_FILENO) >= 0;
  SDL_Surface* image = IMG_LoadPNG_RW(file);
  std::string said;
  if (catching) {
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    std::rewind(caught);
    char chunk[256];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, caught)) > 0 && said.size() < 1024;) said.append(chunk, n);
  }
  if (saved >= 0) close(saved);
  if (caught != nullptr) std::fclose(caught);
  if (image != nullptr) {
    if (!said.empty()) std::fputs(said.c_str(), stderr);
    return image;
  }
  // "libpng error: IDAT: CRC error\n" -> "IDAT: CRC error", lines joined by "; ".
  std::string detail;
  for (size_t start = 0; start < said.size();) {
    size_t end = said.find('\n', start);
    if (end == std::string::npos) end = said.size();
    std::string line = said.substr(start, end - start);
    for (const char* prefix : {"libpng error: ", "libpng warning: "}) {
      if (line.compare(0, std::strlen(prefix), prefix) == 0) line.erase(0, std::strlen(prefix));
    }
    if (!line.empty()) detail += (detail.empty() ? "" : "; ") + line;
    start = end + 1;
  }
  if (!detail.empty()) {
    const std::string summary = SDL_GetError();
    SDL_SetError("%s", (summary + " (libpng: " + detail + ")").substr(0, 127).c_str());
  }
  return nullptr;
}

}  // namespace

// Whether the first `got` bytes of a file (`read_error`: errno after reading
// them) start a PNG image of a size we are willing to decode; when not, says
// why in `reason`.
bool AcceptableHeader(const Uint8* head, int got, int read_error, char (&reason)[128]) {
  static const Uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got != kHeaderSize || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
    std::snprintf(reason, sizeof reason, "%s",
                  got <= 0 && read_error != 0 ? std::strerror(read_error) : "not a PNG image");
    return false;
  }
  const unsigned long width = BigEndian32(head + 16), height = BigEndian32(head + 20);
  if (width > kMaxSide || height > kMaxSide) {
    std::snprintf(reason, sizeof reason, "the image claims %lux%lu pixels, more than the %lux%lu we accept",
                  width, height, kMaxSide, kMaxSide);
    return false;
  }
  return true;
}

// The same for an open file, which is left at its start; sets the SDL error
// when the file will not do.
bool AcceptableHeader(SDL_RWops* file) {
  Uint8 head[kHeaderSize];
  errno = 0;
  const int got = SDL_RWread(file, head, 1, sizeof head);
  const int read_error = errno;  // a directory opens, but reading it fails
  SDL_RWseek(file, 0, RW_SEEK_SET);
  char reason[128];
  if (AcceptableHeader(head, got, read_error, reason)) return true;
  SDL_SetError("%s", reason);
  return false;
}

// The image in a PNG file as it is, or null (SDL_GetError says why).
SDL_Surface* Read(const std::string& filename) {
  SDL_RWops* source = AssetFile::Open(filename);
  if (source == nullptr) return nullptr;
  SDL_Surface* image = AcceptableHeader(source) ? Decode(source) : nullptr;
  SDL_RWclose(source);
  return image;
}

}  // namespace Png
