// The window: opens the 800x600 display, loads images in its format and blits them.
#include "Graphics.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace Graphics {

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

// Whether the file starts as a PNG image of a size we are willing to decode;
// sets the SDL error when not. The file is left at its start.
bool AcceptablePngHeader(SDL_RWops* file) {
  static const Uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Uint8 head[24];  // signature, then the IHDR chunk's length, type, width, height
  errno = 0;
  const int got = SDL_RWread(file, head, 1, sizeof head);
  const int read_error = errno;  // e.g. an I/O error of the disk
  SDL_RWseek(file, 0, RW_SEEK_SET);
  char reason[128];
  if (got != static_cast<int>(sizeof head) || std::memcmp(head, kSignature, 8) != 0 ||
      std::memcmp(head + 12, "IHDR", 4) != 0) {
    std::snprintf(reason, sizeof reason, "%s",
                  got <= 0 && read_error != 0 ? std::strerror(read_error) : "not a PNG image");
    SDL_SetError("%s", reason);
    return false;
  }
  const unsigned long width = BigEndian32(head + 16), height = BigEndian32(head + 20);
  if (width > kMaxSide || height > kMaxSide) {
    std::snprintf(reason, sizeof reason, "the image claims %lux%lu pixels, more than the %lux%lu we accept",
                  width, height, kMaxSide, kMaxSide);
    SDL_SetError("%s", reason);
    return false;
  }
  return true;
}

// libpng tells stderr what went wrong before SDL_image sums it up as "Error
// reading the PNG file.", which would make two lines of one failure. Its
// words are caught in a scratch file for the duration of the decode and go
// into the SDL error instead; on success anything it said (a warning) is
// passed on to stderr unchanged.
SDL_Surface* DecodePng(SDL_RWops* file) {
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

#ifndef __EMSCRIPTEN__
// What a file is when it is not a regular file, for the one-line message.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}
#endif

}  // namespace

SDL_RWops* OpenAsset(const std::string& filename) {
#ifdef __EMSCRIPTEN__
  // The web build's files are preloaded into memory: no open can block there.
  errno = 0;
  std::FILE* stream = std::fopen(filename.c_str(), "rb");
  if (stream == nullptr) {
    SDL_SetError("%s", std::strerror(errno != 0 ? errno : ENOENT));
    return nullptr;
  }
  return SDL_RWFromFP(stream, 1);
#else
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may
  // never come, and the window would hang black with Escape unheard. The
  // flag makes every open return at once; fstat then tells what was opened,
  // and only a regular file is read, so no later read can block either.
  const int fd = open(filename.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    SDL_SetError("%s", std::strerror(errno));
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    SDL_SetError("%s", std::strerror(errno));
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    SDL_SetError("%s, not a regular file", KindOf(info.st_mode));
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  std::FILE* stream = flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : fdopen(fd, "rb");
  if (stream == nullptr) {
    SDL_SetError("%s", std::strerror(errno));
    close(fd);
    return nullptr;
  }
  SDL_RWops* file = SDL_RWFromFP(stream, 1);
  if (file == nullptr) std::fclose(stream);
  return file;
#endif
}

SDL_Surface* screen = nullptr;
int win_width = 0;
int win_height = 0;

void Init() {
  win_width = 800;
  win_height = 600;
  // Must be set before the video mode, which is when SDL places the window.
  setenv("SDL_VIDEO_CENTERED", "1", 1);
  screen = SDL_SetVideoMode(win_width, win_height, 32, SDL_DOUBLEBUF);
  SDL_WM_SetCaption("Tolvane", nullptr);
}

void Resize(int width, int height) {
  win_width = width;
  win_height = height;
  // SDL replaces the old display surface itself.
  screen = SDL_SetVideoMode(win_width, win_height, 32, SDL_DOUBLEBUF);
}

// Our images are PNG files and only the PNG decoder reads them. IMG_Load
// picks a decoder by content whatever the name or a type string says, so a
// file swapped for something else would reach decoders we never meant to use.
SDL_Surface* Load(std::string filename) {
  SDL_RWops* source = OpenAsset(filename);
  if (source == nullptr) return nullptr;  // SDL_GetError says why
  SDL_Surface* file = AcceptablePngHeader(source) ? DecodePng(source) : nullptr;
  SDL_RWclose(source);
  if (file == nullptr) return nullptr;
  // Converted once here so that every frame's blit is a plain copy with alpha.
  SDL_Surface* converted = SDL_DisplayFormatAlpha(file);
  SDL_FreeSurface(file);
  return converted;
}

SDL_Surface* LoadOrThrow(const std::string& filename) {
  SDL_Surface* image = Load(filename);
  if (image == nullptr) throw AssetError(AssetFailure(filename, SDL_GetError()));
  return image;
}

std::string AssetFailure(const std::string& filename, const std::string& reason) {
  char cwd[4096];
  const char* where = getcwd(cwd, sizeof cwd) ? cwd : "(unknown)";
  return "tolvane: cannot load " + filename + " (working directory " + where + "): " + reason;
}

void DrawImage(SDL_Surface* image, int x, int y) {
  DrawImage(image, x, y, nullptr);
}

void DrawImage(SDL_Surface* image, int dx, int dy, int sx, int sy, int sw, int sh) {
  SDL_Rect src;
  src.x = static_cast<Sint16>(sx);
  src.y = static_cast<Sint16>(sy);
  src.w = static_cast<Uint16>(sw);
  src.h = static_cast<Uint16>(sh);
  DrawImage(image, dx, dy, &src);
}

void DrawImage(SDL_Surface* image, int dx, int dy, SDL_Rect* src) {
  if (image == nullptr) return;  // e.g. an empty text renders to nothing
  // Only x and y of the destination count: SDL takes the size from the source.
  SDL_Rect dst;
  dst.x = static_cast<Sint16>(dx);
  dst.y = static_cast<Sint16>(dy);
  dst.w = 0;
  dst.h = 0;
  SDL_UpperBlit(image, src, screen, &dst);
}

void Quit() {
  // Nothing to release: the display surface belongs to SDL and goes with SDL_Quit.
}

}  // namespace Graphics
