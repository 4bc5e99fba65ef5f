// Files for tests: a scratch directory that goes with everything in it, a
// working directory that is always restored, and a file moved out of the way
// for a while.
#ifndef TOLVANE_TEST_SCRATCH_H
#define TOLVANE_TEST_SCRATCH_H

#include <filesystem>
#include <string>

namespace support {

// A fresh directory under the system's temporary directory, removed with
// everything in it when this goes. Its path is resolved, as the program
// reports its working directory.
class ScratchDir {
public:
  explicit ScratchDir(const std::string& prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// Makes `dir` the working directory until this goes, then goes back, also
// when a fatal assertion leaves the test early. Throws if it cannot change.
class WorkingDirectory {
public:
  explicit WorkingDirectory(const std::filesystem::path& dir);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
  std::filesystem::path before_;
};

// Moves `file` aside (to the same name with ".away" added) until Restore or
// until this goes: how a test makes an image the program needs vanish while
// it runs, and come back. Throws if the file cannot be moved.
class FileAside {
public:
  explicit FileAside(std::filesystem::path file);
  ~FileAside();
  FileAside(const FileAside&) = delete;
  FileAside& operator=(const FileAside&) = delete;
  void Restore();

private:
  std::filesystem::path file_;
  bool away_ = false;
};

}  // namespace support

#endif
