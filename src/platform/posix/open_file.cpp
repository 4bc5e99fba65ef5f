// Opening a file where the C library has POSIX descriptors: never blocking,
// regular files only.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Platform {

namespace {

// What a file is when it is not a regular file, for the one-line message.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

}  // namespace

SDL_RWops* OpenFile(const std::string& filename) {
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

std::FILE* CreateNewFile(const std::string& path) {
  // O_EXCL makes the test for an existing file and the creation one step,
  // so nothing that appears between the two is ever written over.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    const int reason = errno;
    close(fd);
    errno = reason;
  }
  return stream;
}

std::string FullPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> folder(4096);
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE || folder.size() > (1u << 20)) return path;
    folder.resize(folder.size() * 2);
  }
  return std::string(folder.data()) + "/" + path;
}

// The desktop's launcher and the page choose the folder themselves.
bool UseProgramDirectory() { return false; }

}  // namespace Platform
