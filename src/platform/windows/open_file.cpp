// On Windows: opening a file, regular files only, with the C runtime's
// reasons, which read as the desktop's do ("No such file or directory");
// making a new one; and the program's own folder.
#include "platform/platform.h"

#include <fcntl.h>
#include <windows.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace Platform {

namespace {

// What a file is when it is not a regular file, for the one-line message.
const char* KindOf(unsigned short mode) {
  if ((mode & _S_IFMT) == _S_IFDIR) return "a directory";
  if ((mode & _S_IFMT) == _S_IFCHR) return "a device";
  if ((mode & _S_IFMT) == _S_IFIFO) return "a named pipe";
  return "not a plain file";
}

bool Regular(const struct _stat64& info) { return (info.st_mode & _S_IFMT) == _S_IFREG; }

}  // namespace

// Opening a regular file never blocks on Windows; a directory fails to open
// with "Permission denied", so the kind is asked first, and asked again of
// what was opened (a device name such as NUL opens as a device).
SDL_RWops* OpenFile(const std::string& filename) {
  struct _stat64 info;
  if (_stat64(filename.c_str(), &info) != 0) {
    SDL_SetError("%s", std::strerror(errno));
    return nullptr;
  }
  if (!Regular(info)) {
    SDL_SetError("%s, not a regular file", KindOf(info.st_mode));
    return nullptr;
  }
  const int fd = _open(filename.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    SDL_SetError("%s", std::strerror(errno));
    return nullptr;
  }
  if (_fstat64(fd, &info) != 0 || !Regular(info)) {
    SDL_SetError("%s, not a regular file", KindOf(info.st_mode));
    _close(fd);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "rb");
  if (stream == nullptr) {
    SDL_SetError("%s", std::strerror(errno));
    _close(fd);
    return nullptr;
  }
  SDL_RWops* file = SDL_RWFromFP(stream, 1);
  if (file == nullptr) std::fclose(stream);
  return file;
}

std::FILE* CreateNewFile(const std::string& path) {
  // _O_EXCL: the C runtime's test for an existing file and its creation in
  // one step, as on the desktop.
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) {
    const int reason = errno;
    _close(fd);
    errno = reason;
  }
  return stream;
}

std::string FullPath(const std::string& path) {
  // The C runtime's own reading of a name, as _open takes it.
  char* full = _fullpath(nullptr, path.c_str(), 0);
  if (full == nullptr) return path;
  std::string named(full);
  std::free(full);
  return named;
}

// Windows starts a program from a dropped file, a shortcut or a console in
// whatever folder it likes; the game's images and font are beside it.
bool UseProgramDirectory() {
  std::vector<wchar_t> path(32768);  // the longest path Windows has
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return false;
  wchar_t* last = std::wcsrchr(path.data(), L'\\');
  if (last == nullptr) return false;
  *last = L'\0';
  return SetCurrentDirectoryW(path.data()) != 0;
}

}  // namespace Platform
