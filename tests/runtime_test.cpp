// Which SDL 1.2 library a test run really uses. scripts/test.sh runs the
// suites once on the classic library and once on the compatibility layer over
// SDL2 (chosen with LD_LIBRARY_PATH), and names in TOLVANE_EXPECT_SDL the
// library file each pass is meant to run on. Without these checks a pass
// could quietly run on the wrong library and still pass.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* const kProgram = TOLVANE_PROGRAM;

bool IsSdlLibrary(const fs::path& file) { return file.filename().string().rfind("libSDL-1.2.so", 0) == 0; }

std::string Join(const std::set<fs::path>& paths) {
  std::string text;
  for (const fs::path& p : paths) text += (text.empty() ? "" : ", ") + p.string();
  return text.empty() ? "none" : text;
}

std::string Version(const SDL_version* v) {
  return std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch);
}

class SdlRuntime : public testing::Test {
 protected:
  void SetUp() override {
    const char* expected = std::getenv("TOLVANE_EXPECT_SDL");
    if (expected == nullptr || *expected == '\0') {
      GTEST_SKIP() << "TOLVANE_EXPECT_SDL is not set: scripts/test.sh sets it for each of its passes";
    }
    ASSERT_TRUE(fs::exists(expected)) << "TOLVANE_EXPECT_SDL names no file: " << expected;
    expected_ = fs::canonical(expected);
  }

  fs::path expected_;
};

TEST_F(SdlRuntime, ThisProcessMapsOneSdlAndItIsTheExpectedOne) {
  // SDL_image and SDL_ttf load SDL through their own dependency on it; they
  // must end up on the same library as the program's own calls.
  const std::string versions = "SDL " + Version(SDL_Linked_Version()) + ", SDL_image " +
                               Version(IMG_Linked_Version()) + ", SDL_ttf " + Version(TTF_Linked_Version());
  std::set<fs::path> mapped;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const fs::path file = line.substr(slash);
    if (IsSdlLibrary(file)) mapped.insert(fs::canonical(file));
  }
  ASSERT_EQ(mapped.size(), 1u) << "SDL libraries mapped: " << Join(mapped) << " (" << versions << ")";
  EXPECT_EQ(*mapped.begin(), expected_) << versions;
}

TEST_F(SdlRuntime, TheProgramIsLinkedToTheExpectedOneToo) {
  // ldd asks the dynamic loader, in this environment, which file it would map.
  const std::string command = std::string("ldd '") + kProgram + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;

  std::set<fs::path> resolved;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string soname, arrow, file;
    if (words >> soname >> arrow >> file && arrow == "=>" && IsSdlLibrary(soname) && fs::exists(file)) {
      resolved.insert(fs::canonical(file));
    }
  }
  ASSERT_EQ(resolved.size(), 1u) << output;
  EXPECT_EQ(*resolved.begin(), expected_) << output;
}

}  // namespace
