// Files for tests: scratch directories, working directories, files moved aside.
#include "support/scratch.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace support {

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so afterwards `pattern` holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = fs::canonical(pattern);
}

ScratchDir::~ScratchDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

WorkingDirectory::WorkingDirectory(const fs::path& dir) : before_(fs::current_path()) {
  fs::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  fs::current_path(before_, ignored);
}

FileAside::FileAside(fs::path file) : file_(std::move(file)) {
  fs::rename(file_, file_.string() + ".away");
  // Set only once the rename has succeeded.
  away_ = true;
}

FileAside::~FileAside() {
  if (!away_) return;
  std::error_code ignored;
  fs::rename(file_.string() + ".away", file_, ignored);
}

void FileAside::Restore() {
  if (!away_) return;
  // Unlike the destructor, this throws on failure; `away_` then stays true, so the destructor
  // tries again.
  fs::rename(file_.string() + ".away", file_);
  away_ = false;
}

}  // namespace support
