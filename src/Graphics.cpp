// The window: opens the 800x600 display, loads images in its format and blits them.
#include "Graphics.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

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
// The signature, then the IHDR chunk's length, type, width and height.
constexpr int kPngHeaderSize = 24;

unsigned long BigEndian32(const Uint8* p) {
  return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
         (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

// Whether the first `got` bytes of a file (`read_error`: errno after reading
// them) start a PNG image of a size we are willing to decode; when not, says
// why in `reason`.
bool AcceptablePngHeader(const Uint8* head, int got, int read_error, char (&reason)[128]) {
  static const Uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got != kPngHeaderSize || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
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

#ifndef __EMSCRIPTEN__
// The same for an open file, which is left at its start; sets the SDL error
// when the file will not do.
bool AcceptablePngHeader(SDL_RWops* file) {
  Uint8 head[kPngHeaderSize];
  errno = 0;
  const int got = SDL_RWread(file, head, 1, sizeof head);
  const int read_error = errno;  // a directory opens, but reading it fails
  SDL_RWseek(file, 0, RW_SEEK_SET);
  char reason[128];
  if (AcceptablePngHeader(head, got, read_error, reason)) return true;
  SDL_SetError("%s", reason);
  return false;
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
#endif  // !__EMSCRIPTEN__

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

#ifndef __EMSCRIPTEN__
// The image in a PNG file as it is, or null (SDL_GetError says why).
SDL_Surface* ReadPng(const std::string& filename) {
  SDL_RWops* source = OpenAsset(filename);
  if (source == nullptr) return nullptr;
  SDL_Surface* image = AcceptablePngHeader(source) ? DecodePng(source) : nullptr;
  SDL_RWclose(source);
  return image;
}

// The window icon as _NET_WM_ICON wants it: width, height, then one ARGB
// pixel a long, row by row; empty when there is no icon or once it is set.
std::vector<unsigned long> icon_property;

std::vector<unsigned long> IconProperty(SDL_Surface* icon) {
  SDL_PixelFormat argb{};
  argb.BitsPerPixel = 32;
  argb.BytesPerPixel = 4;
  argb.Rmask = 0x00FF0000;
  argb.Gmask = 0x0000FF00;
  argb.Bmask = 0x000000FF;
  argb.Amask = 0xFF000000;
  argb.Rshift = 16;
  argb.Gshift = 8;
  argb.Bshift = 0;
  argb.Ashift = 24;
  argb.alpha = 255;
  SDL_Surface* pixels = SDL_ConvertSurface(icon, &argb, SDL_SWSURFACE);
  if (pixels == nullptr) return {};
  std::vector<unsigned long> property{static_cast<unsigned long>(pixels->w), static_cast<unsigned long>(pixels->h)};
  SDL_LockSurface(pixels);
  for (int y = 0; y < pixels->h; ++y) {
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch);
    property.insert(property.end(), row, row + pixels->w);
  }
  SDL_UnlockSurface(pixels);
  SDL_FreeSurface(pixels);
  return property;
}

// SDL 1.2 gives an X11 window its icon only as the old bitmap and mask of
// the WM hints, in two colours; task bars and window switchers look for
// _NET_WM_ICON, which it leaves unset (the SDL2-based layer sets it). So we
// set it ourselves once the window is open.
void PublishIcon() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (icon_property.empty()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) return;
  // The SDL2-based layer names no managed window here; it has set the icon.
  if (info.info.x11.wmwindow == None) return;
  if (info.info.x11.lock_func != nullptr) info.info.x11.lock_func();
  Display* display = info.info.x11.display;
  XChangeProperty(display, info.info.x11.wmwindow, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(icon_property.data()),
                  static_cast<int>(icon_property.size()));
  XFlush(display);
  if (info.info.x11.unlock_func != nullptr) info.info.x11.unlock_func();
  std::vector<unsigned long>().swap(icon_property);  // the server has its copy
#endif
}
#endif  // !__EMSCRIPTEN__

}  // namespace

#ifndef __EMSCRIPTEN__
SDL_RWops* OpenAsset(const std::string& filename) {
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
}
#endif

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
#ifndef __EMSCRIPTEN__
  if (screen != nullptr) PublishIcon();
#endif
}

void SetWindowIcon() {
#ifndef __EMSCRIPTEN__
  SDL_Surface* icon = ReadPng(kWindowIcon);
  if (icon == nullptr) {
    SDL_ClearError();  // nothing anyone needs to hear about
    return;
  }
  SDL_WM_SetIcon(icon, nullptr);  // the mask comes from the image's alpha
  icon_property = IconProperty(icon);
  SDL_FreeSurface(icon);  // SDL keeps what it needs of it
#endif  // the page has no window of its own to give an icon
}

void Resize(int width, int height) {
  win_width = width;
  win_height = height;
  // SDL replaces the old display surface itself.
  screen = SDL_SetVideoMode(win_width, win_height, 32, SDL_DOUBLEBUF);
}

#ifndef __EMSCRIPTEN__
// Our images are PNG files and only the PNG decoder reads them. IMG_Load
// picks a decoder by content whatever the name or a type string says, so a
// file swapped for something else would reach decoders we never meant to use.
SDL_Surface* Load(std::string filename) {
  SDL_Surface* file = ReadPng(filename);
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
#else
// In the browser SDL_RWFromFile hands out a number, not a stream, IMG_Load
// decodes a file by its name (with stb_image, from the page's in-memory
// files), and SDL_SetError does nothing. So the header is read with stdio,
// the image loaded by name, and the reason for a failure kept here.
namespace {
char loadFailure[128] = "";
}  // namespace

SDL_Surface* Load(std::string filename) {
  std::FILE* source = std::fopen(filename.c_str(), "rb");
  if (source == nullptr) {
    std::snprintf(loadFailure, sizeof loadFailure, "%s", std::strerror(errno));
    return nullptr;
  }
  Uint8 head[kPngHeaderSize];
  errno = 0;
  const int got = static_cast<int>(std::fread(head, 1, sizeof head, source));
  const int read_error = errno;
  std::fclose(source);
  if (!AcceptablePngHeader(head, got, read_error, loadFailure)) return nullptr;
  SDL_Surface* file = IMG_Load(filename.c_str());
  if (file == nullptr) {
    std::snprintf(loadFailure, sizeof loadFailure, "%s", "the PNG image cannot be decoded");
    return nullptr;
  }
  SDL_Surface* converted = SDL_DisplayFormatAlpha(file);
  SDL_FreeSurface(file);
  return converted;
}

SDL_Surface* LoadOrThrow(const std::string& filename) {
  SDL_Surface* image = Load(filename);
  if (image == nullptr) throw AssetError(AssetFailure(filename, loadFailure));
  return image;
}
#endif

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
