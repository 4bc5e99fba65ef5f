// Installing the game: `cmake --install` into a scratch prefix, and the .deb
// made by cpack. Each is checked for its files and then started the way a
// user starts it, from some other directory, in a private Xvfb.
#include "support/command.h"
#include "support/scratch.h"
#include "support/xsession.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xsession::Picture;
using xsession::Program;
using xsession::Rgba;
using xsession::XServer;
using support::Contents;
using support::ExpectHelp;
using support::Outcome;

// Every wait ends when what it waits for happens; a minute is reached only
// by a hang, never by a machine busy with other builds.
constexpr auto kHangLimit = 60s;
using support::Quote;
using support::Shell;
using support::Streams;
using support::WithoutDisplay;

const std::string kSourceDir = TOLVANE_SOURCE_DIR;
const std::string kBuildDir = TOLVANE_BUILD_DIR;
const std::string kProgram = TOLVANE_PROGRAM;
const std::string kCmake = TOLVANE_CMAKE;
const std::string kCpack = TOLVANE_CPACK;
const std::string kVersion = TOLVANE_VERSION;
const std::string kAppId = TOLVANE_APP_ID;
const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

class XServerEnvironment : public testing::Environment {
 public:
  void TearDown() override { XServer::Shutdown(); }
};
[[maybe_unused]] const testing::Environment* const kServer =
    testing::AddGlobalTestEnvironment(new XServerEnvironment);

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Each scratch directory is named for this suite.
struct ScratchDir : support::ScratchDir {
  ScratchDir() : support::ScratchDir("tolvane-install") {}
};

// What an install puts under its prefix, and where each file comes from in
// the source tree ("" for those that are built).
struct InstalledFile {
  std::string path;
  std::string source;
  bool executable;
};

std::vector<InstalledFile> Installed() {
  std::vector<InstalledFile> files = {
      {"bin/tolvane", "", true},
      {"libexec/tolvane/tolvane", "", true},
      {"share/games/tolvane/images/background.png", "images/background.png", false},
      {"share/games/tolvane/images/ball.png", "images/ball.png", false},
      {"share/games/tolvane/images/cursor.png", "images/cursor.png", false},
      {"share/games/tolvane/images/icon-64.png", "images/icon-64.png", false},
      {"share/games/tolvane/Fonts/IMPACT.TTF", "Fonts/IMPACT.TTF", false},
      {"share/applications/" + kAppId + ".desktop", "packaging/" + kAppId + ".desktop", false},
      {"share/metainfo/" + kAppId + ".metainfo.xml", "", false},
      {"share/icons/hicolor/scalable/apps/tolvane.svg", "images/icon.svg", false},
      {"share/man/man6/tolvane.6.gz", "", false},
      {"share/doc/tolvane/copyright", "", false},
      {"share/doc/tolvane/changelog.gz", "", false},
  };
  for (int size : kIconSizes) {
    const std::string n = std::to_string(size);
    files.push_back({"share/icons/hicolor/" + n + "x" + n + "/apps/tolvane.png", "images/icon-" + n + ".png", false});
  }
  return files;
}

// The package has the command where Debian keeps those of games.
std::string PackagePath(const std::string& path) {
  return path.rfind("bin/", 0) == 0 ? "games/" + path.substr(4) : path;
}

std::set<std::string> InstalledPaths(const std::string& prefix, bool package = false) {
  std::set<std::string> paths;
  for (const InstalledFile& file : Installed()) paths.insert(prefix + (package ? PackagePath(file.path) : file.path));
  return paths;
}

// ---------------------------------------------------------------------------
// One short game through the launcher: the window comes up, a left click
// makes a ball, Escape ends the run with status 0.

constexpr int kCountBoxSize = 64;  // the ball count's corner, which changes with the click

bool CursorShownAt(const Picture& shot, const Picture& cursor, int x, int y) {
  for (int cy = 0; cy < cursor.height; ++cy)
    for (int cx = 0; cx < cursor.width; ++cx)
      if (cursor.At(cx, cy).a == 255 && !xsession::SameColour(shot.At(x + cx, y + cy), cursor.At(cx, cy)))
        return false;
  return true;
}

void PlayOnce(const std::string& launcher, const fs::path& cwd, const fs::path& data_dir) {
  xsession::Display* display = XServer::Get().display();
  const Picture cursor = xsession::LoadImage((data_dir / "images/cursor.png").string());
  const Picture ball = xsession::LoadImage((data_dir / "images/ball.png").string());
  const Rgba ball_centre = ball.At(ball.width / 2, ball.height / 2);
  ASSERT_EQ(ball_centre.a, 255) << "the ball image is expected to be opaque in the middle";

  Program program(launcher, cwd.string(), {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER"});
  xsession::Window window = 0;
  xsession::WaitUntil(
      [&] {
        window = xsession::FindWindow(display, "Tolvane").value_or(0);
        return window != 0 || !program.Running();
      },
      kHangLimit);
  ASSERT_NE(window, 0u) << "no Tolvane window from " << launcher << " started in " << cwd << "\nstderr: "
                        << program.Stderr();

  // The pointer image drawn at the spot shows that frames are coming.
  const int x = 400, y = 200;
  const xsession::Geometry g = xsession::WindowGeometry(display, window);
  xsession::Xdotool({"mousemove", std::to_string(g.x + x), std::to_string(g.y + y)});
  Picture before;
  ASSERT_TRUE(xsession::WaitUntil([&] { return CursorShownAt(before = xsession::Capture(display, window), cursor, x, y); }, kHangLimit))
      << "the game's pointer image never showed at the pointer\nstderr: " << program.Stderr();
  // The window's icon comes from the data directory too. The game sets it
  // just after the window appears, so it is looked for once frames come.
  EXPECT_TRUE(xsession::WindowIcon(display, window).has_value()) << "the window has no icon";

  // Nothing but the new ball can change what lies outside the pointer image
  // and the count: the ball leaves the pointer's spot within a few frames.
  xsession::Xdotool({"click", "1"});
  const auto ball_drawn = [&] {
    const Picture now = xsession::Capture(display, window);
    for (int py = 0; py < now.height; ++py) {
      for (int px = 0; px < now.width; ++px) {
        const bool in_count = px < kCountBoxSize && py < kCountBoxSize;
        const bool in_cursor = px >= x && px < x + cursor.width && py >= y && py < y + cursor.height;
        if (in_count || in_cursor) continue;
        if (xsession::SameColour(now.At(px, py), ball_centre) && !xsession::SameColour(before.At(px, py), ball_centre))
          return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(xsession::WaitUntil(ball_drawn, kHangLimit)) << "no ball appeared after a left click";

  xsession::Xdotool({"key", "Escape"});
  const std::optional<xsession::Ending> ending = program.WaitForExit(kHangLimit);
  ASSERT_TRUE(ending.has_value()) << "still running a minute after Escape";
  EXPECT_TRUE(ending->Exited() && ending->Code() == 0) << ending->Describe() << "\nstderr: " << program.Stderr();
  EXPECT_EQ(program.Stderr(), "");
}

// ---------------------------------------------------------------------------
// cmake --install

class InstalledTree : public testing::Test {
 protected:
  void SetUp() override {
    prefix_ = scratch_.path() / "prefix";
    const Outcome install = Shell(Quote(kCmake) + " --install " + Quote(kBuildDir) + " --prefix " + Quote(prefix_.string()));
    ASSERT_EQ(install.status, 0) << install.output;
  }

  ScratchDir scratch_;
  fs::path prefix_;
};

TEST_F(InstalledTree, HoldsTheGameItsAssetsMenuEntryMetadataIconsManualAndLicencesAndNothingElse) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(prefix_))
    if (!entry.is_directory()) found.insert(fs::relative(entry.path(), prefix_).string());
  EXPECT_EQ(found, InstalledPaths(""));

  for (const InstalledFile& file : Installed()) {
    SCOPED_TRACE(file.path);
    const fs::path installed = prefix_ / file.path;
    ASSERT_TRUE(fs::is_regular_file(installed));
    const fs::perms others = fs::status(installed).permissions() & fs::perms::others_all;
    EXPECT_EQ(others, file.executable ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read);
    EXPECT_EQ(access(installed.c_str(), X_OK) == 0, file.executable);
    if (!file.source.empty()) {
      EXPECT_TRUE(Contents(installed) == Contents(fs::path(kSourceDir) / file.source)) << "not a copy of " << file.source;
    }
  }
  EXPECT_TRUE(Contents(prefix_ / "libexec/tolvane/tolvane") == Contents(kProgram)) << "not the game that was built";
  EXPECT_EQ(Contents(prefix_ / "bin/tolvane").rfind("#!/bin/sh\n", 0), 0u) << "the launcher is a shell script";

  // The icon theme looks for each icon by its size directory.
  for (int size : kIconSizes) {
    const std::string n = std::to_string(size);
    const Picture icon = xsession::LoadImage((prefix_ / ("share/icons/hicolor/" + n + "x" + n + "/apps/tolvane.png")).string());
    EXPECT_EQ(icon.width, size);
    EXPECT_EQ(icon.height, size);
  }
  // The licences: ours and the font's, in Debian's machine-readable format.
  const std::string copyright = Contents(prefix_ / "share/doc/tolvane/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  for (const char* text : {"License: Expat", "Files: Fonts/IMPACT.TTF", "License: bitstream-vera"}) {
    EXPECT_NE(copyright.find(text), std::string::npos) << text;
  }
}

// Reads a gzipped file through zcat.
std::string Unzipped(const fs::path& file) {
  const Outcome unzip = Shell("zcat " + Quote(file.string()));
  if (unzip.status != 0) throw std::runtime_error("zcat " + file.string() + ": " + unzip.output);
  return unzip.output;
}

TEST_F(InstalledTree, MenuEntryMetadataAndManualPassTheirValidators) {
  const fs::path entry = prefix_ / ("share/applications/" + kAppId + ".desktop");
  const fs::path metainfo = prefix_ / ("share/metainfo/" + kAppId + ".metainfo.xml");
  const fs::path manual = prefix_ / "share/man/man6/tolvane.6.gz";

  const Outcome desktop = Shell("desktop-file-validate " + Quote(entry.string()));
  ASSERT_NE(desktop.status, 127) << "desktop-file-validate is missing: apt-get install desktop-file-utils";
  EXPECT_EQ(desktop.status, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "");

  // Not even a pedantic remark: the only line is the verdict, in a locale
  // that has its check mark (the C locale prints a "?").
  const Outcome appstream =
      Shell("LC_ALL=C.UTF-8 appstreamcli validate --pedantic --no-net --no-color " + Quote(metainfo.string()));
  ASSERT_NE(appstream.status, 127) << "appstreamcli is missing: apt-get install appstream";
  EXPECT_EQ(appstream.status, 0) << appstream.output;
  EXPECT_EQ(Trimmed(appstream.output), "\u2714 Validation was successful.");

  // groff -ww turns on every warning; -z checks without printing.
  const fs::path page = scratch_.path() / "tolvane.6";
  std::ofstream(page) << Unzipped(manual);
  const Outcome groff = Shell("groff -ww -z -man " + Quote(page.string()));
  ASSERT_NE(groff.status, 127) << "groff is missing: apt-get install groff";
  EXPECT_EQ(groff.status, 0) << groff.output;
  EXPECT_EQ(groff.output, "");
  const Outcome man = Shell("MANWIDTH=80 man --warnings -l " + Quote(manual.string()) + " >/dev/null");
  EXPECT_EQ(man.status, 0) << man.output;
  EXPECT_EQ(man.output, "");

  // What the three say of the game agrees: the menu entry the metadata
  // launches, the version, the command and the icon.
  const std::string xml = Contents(metainfo);
  EXPECT_NE(xml.find("<id>" + kAppId + "</id>"), std::string::npos);
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"), std::string::npos);
  EXPECT_NE(xml.find("<release version=\"" + kVersion + "\""), std::string::npos);
  EXPECT_NE(Unzipped(manual).find("\"tolvane " + kVersion + "\""), std::string::npos) << "the manual's version";
  std::string exec, icon;
  std::istringstream lines(Contents(entry));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    if (line.rfind("Icon=", 0) == 0) icon = line.substr(5);
  }
  // Menus run Exec through PATH, where bin/ of the prefix is.
  EXPECT_EQ(exec, "tolvane");
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "bin" / exec));
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/icons/hicolor/scalable/apps" / (icon + ".svg"))) << icon;
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/icons/hicolor/64x64/apps" / (icon + ".png"))) << icon;
}

TEST_F(InstalledTree, LauncherStartsTheGameFromAnotherDirectoryAfterTheTreeIsMoved) {
  // Moved as a whole and started through a symlink from a directory without
  // any of the game's files: only the launcher's own location can lead to them.
  const fs::path moved = scratch_.path() / "moved elsewhere";
  fs::rename(prefix_, moved);
  const fs::path home = scratch_.path() / "home";
  fs::create_directory(home);
  fs::create_symlink(moved / "bin/tolvane", home / "tolvane");
  PlayOnce((home / "tolvane").string(), home, moved / "share/games/tolvane");
}

// The documented way back: every file the install wrote is in the manifest,
// and removing what it lists leaves no file behind.
TEST_F(InstalledTree, ManifestListsEveryFileSoThatRemovingThemUninstalls) {
  const fs::path manifest = fs::path(kBuildDir) / "install_manifest.txt";
  std::set<std::string> listed;
  std::istringstream lines(Contents(manifest));
  for (std::string line; std::getline(lines, line);) listed.insert(line);
  EXPECT_EQ(listed, InstalledPaths(prefix_.string() + "/"));

  const Outcome remove = Shell("xargs -d '\\n' rm -f < " + Quote(manifest.string()));
  ASSERT_EQ(remove.status, 0) << remove.output;
  for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
    EXPECT_TRUE(entry.is_directory()) << entry.path() << " is left behind";
  }
}

TEST_F(InstalledTree, LauncherPassesItsArgumentsToTheGame) {
  const std::string launcher = Quote((prefix_ / "bin/tolvane").string());
  const Streams version = WithoutDisplay(launcher + " --version", scratch_.path());
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "tolvane " + kVersion + "\n");
  EXPECT_EQ(version.err, "");
  const Streams help = WithoutDisplay(launcher + " 'two words' --help", scratch_.path());
  EXPECT_EQ(help.status, 0) << help.err;
  ExpectHelp(help.out);
  EXPECT_EQ(help.err, "");
}

// Recordings named relative to where the launcher is started, as a user
// names them: found there, though the game runs in its data directory, every
// one of several given to --verify.
TEST_F(InstalledTree, LauncherFindsRecordingsNamedFromWhereItIsStarted) {
  const std::string launcher = Quote((prefix_ / "bin/tolvane").string());
  fs::create_directories(scratch_.path() / "games");
  std::ofstream(scratch_.path() / "first.tolvane") << "tolvane-replay 1\n59 check 0 cbf29ce484222325\n59 end\n";
  std::ofstream(scratch_.path() / "games/second.tolvane") << "tolvane-replay 1\n59 check 0 cbf29ce484222325\n"
                                                      "119 check 0 cbf29ce484222325\n119 end\n";
  const Streams verified = WithoutDisplay(launcher + " --verify first.tolvane games/second.tolvane", scratch_.path(),
                                          "SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(verified.status, 0) << verified.err;
  const std::string dir = scratch_.path().string();
  EXPECT_EQ(verified.out, "tolvane: " + dir + "/first.tolvane: every checkpoint matched (1 checkpoint over 60 frames)\n"
                          "tolvane: " + dir + "/games/second.tolvane: every checkpoint matched (2 checkpoints over 120 frames)\n");
  EXPECT_EQ(verified.err, "");
}

// ---------------------------------------------------------------------------
// The Debian package

// Builds the .deb into `dir` and returns its path. LD_LIBRARY_PATH is cleared
// for cpack: dpkg-shlibdeps follows it, and a pass on another SDL would make
// the package depend on that library's package.
fs::path BuildPackage(const fs::path& dir) {
  const Outcome cpack = Shell("env -u LD_LIBRARY_PATH " + Quote(kCpack) + " -G DEB --config " +
                              Quote(kBuildDir + "/CPackConfig.cmake") + " -B " + Quote(dir.string()));
  if (cpack.status != 0) throw std::runtime_error("cpack failed:\n" + cpack.output);
  const std::string arch = Trimmed(Shell("dpkg --print-architecture").output);
  const fs::path deb = dir / ("tolvane_" + kVersion + "_" + arch + ".deb");
  if (!fs::is_regular_file(deb)) throw std::runtime_error("cpack made no " + deb.string() + ":\n" + cpack.output);
  return deb;
}

std::string Field(const fs::path& deb, const std::string& name) {
  return Trimmed(Shell("dpkg-deb -f " + Quote(deb.string()) + " " + name).output);
}

// "a (>= 1) | b, c" -> {{"a", "b"}, {"c"}}: package names only.
std::vector<std::vector<std::string>> Clauses(const std::string& depends) {
  std::vector<std::vector<std::string>> clauses;
  std::istringstream in(depends);
  for (std::string clause; std::getline(in, clause, ',');) {
    std::vector<std::string> names;
    std::istringstream alternatives(clause);
    for (std::string alternative; std::getline(alternatives, alternative, '|');) {
      std::istringstream words(alternative);
      std::string name;
      words >> name;
      names.push_back(name);
    }
    clauses.push_back(names);
  }
  return clauses;
}

TEST(DebianPackage, ShipsTheInstalledTreeUnderUsrAndDeclaresTheLibrariesItRunsOn) {
  ScratchDir scratch;
  const fs::path deb = BuildPackage(scratch.path());

  const Outcome listing = Shell("dpkg-deb -c " + Quote(deb.string()));
  ASSERT_EQ(listing.status, 0) << listing.output;
  std::set<std::string> files;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string mode, owner, size, date, time, path;
    words >> mode >> owner >> size >> date >> time >> path;
    if (mode.empty() || mode[0] == 'd') continue;
    SCOPED_TRACE(line);
    EXPECT_EQ(owner, "root/root");
    const std::vector<InstalledFile> installed = Installed();
    const auto listed = std::find_if(installed.begin(), installed.end(),
                                     [&](const InstalledFile& f) { return path == "./usr/" + PackagePath(f.path); });
    if (listed != installed.end()) {
      EXPECT_EQ(mode, listed->executable ? "-rwxr-xr-x" : "-rw-r--r--");
    }
    files.insert(path);
  }
  EXPECT_EQ(files, InstalledPaths("./usr/", true));

  EXPECT_EQ(Field(deb, "Package"), "tolvane");
  EXPECT_EQ(Field(deb, "Version"), kVersion);
  EXPECT_EQ(Field(deb, "Section"), "games");
  EXPECT_NE(Field(deb, "Maintainer").find('<'), std::string::npos) << "a maintainer with an address";
  EXPECT_NE(Field(deb, "Description"), "");

  // SDL 1.2 with its image and font libraries, and the C and C++ runtimes.
  const std::string depends = Field(deb, "Depends");
  const auto clauses = Clauses(depends);
  for (const char* package : {"libsdl1.2debian", "libsdl-image1.2", "libsdl-ttf2.0-0", "libc6", "libstdc++6"}) {
    const bool named = std::any_of(clauses.begin(), clauses.end(), [&](const std::vector<std::string>& names) {
      return std::find(names.begin(), names.end(), package) != names.end();
    });
    EXPECT_TRUE(named) << package << " is missing from Depends: " << depends;
  }
  // Never the layer's own package: it keeps its library out of the loader's
  // path, so it cannot stand in for SDL 1.2 (its shim package can, by
  // providing libsdl1.2debian).
  for (const auto& names : clauses) {
    EXPECT_EQ(std::find(names.begin(), names.end(), "libsdl1.2-compat"), names.end()) << depends;
  }
}

// Debian's own checks, with the pedantic and the informational tags too:
// no error, no warning, and no tag but those the package keeps on purpose.
TEST(DebianPackage, LintianFindsNoErrorNoWarningAndOnlyTheTagsKeptOnPurpose) {
  ScratchDir scratch;
  const fs::path deb = BuildPackage(scratch.path());
  const Outcome lintian = Shell("lintian --pedantic --display-info " + Quote(deb.string()));
  ASSERT_NE(lintian.status, 127) << "lintian is missing: apt-get install lintian";
  std::set<std::string> tags;
  std::istringstream lines(lintian.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 3 || line[1] != ':' || line[2] != ' ') continue;  // e.g. its note on running as root
    SCOPED_TRACE(line);
    EXPECT_NE(line[0], 'E');
    EXPECT_NE(line[0], 'W');
    std::istringstream words(line);
    std::string severity, package, tag;
    words >> severity >> package >> tag;
    tags.insert(severity + " " + tag);
  }
  // The font is shipped with the game and opened from the game's data
  // directory (the copyright file says why), which lintian notes twice.
  const std::set<std::string> kept = {"I: font-in-non-font-package", "I: font-outside-font-dir"};
  EXPECT_EQ(tags, kept) << lintian.output;
}

// The real thing, on CI only: this installs into the system and removes again.
TEST(DebianPackage, InstallsWithAptRunsFromAnotherDirectoryAndRemovesCleanly) {
  const char* ci = std::getenv("CI");
  if (ci == nullptr || std::string(ci) != "true" || geteuid() != 0) {
    GTEST_SKIP() << "installs into the system: runs only as root with CI=true";
  }
  const auto installed = [] {
    return Shell("dpkg-query -W -f='${Status}' tolvane").output == "install ok installed";
  };
  if (installed()) GTEST_SKIP() << "a tolvane package is installed already; leaving it alone";

  ScratchDir scratch;
  // apt reads the file as its unprivileged _apt user where it can.
  fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  const fs::path deb = BuildPackage(scratch.path());

  struct Remover {
    std::function<bool()> installed;
    ~Remover() {
      if (installed()) Shell("DEBIAN_FRONTEND=noninteractive apt-get remove -y tolvane");
    }
  } remover{installed};

  const Outcome install = Shell("cd " + Quote(scratch.path().string()) +
                                " && DEBIAN_FRONTEND=noninteractive apt-get install -y ./" +
                                Quote(deb.filename().string()));
  ASSERT_EQ(install.status, 0) << install.output;
  ASSERT_TRUE(installed()) << install.output;

  const fs::path home = scratch.path() / "home";
  fs::create_directory(home);
  PlayOnce("/usr/games/tolvane", home, "/usr/share/games/tolvane");
  // A recording named from the user's own folder.
  std::ofstream(home / "game.tolvane") << "tolvane-replay 1\n59 check 0 cbf29ce484222325\n59 end\n";
  const Streams verified = WithoutDisplay("/usr/games/tolvane --verify game.tolvane", home, "SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.out, "tolvane: " + (home / "game.tolvane").string() +
                              ": every checkpoint matched (1 checkpoint over 60 frames)\n");
  // man finds the page by the command's name, unless dpkg is told to leave
  // manual pages out (as minimal container images are).
  if (Shell("grep -rqs 'path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d").status != 0) {
    const Outcome manual = Shell("man -w tolvane");
    EXPECT_EQ(Trimmed(manual.output), "/usr/share/man/man6/tolvane.6.gz");
  }

  const Outcome remove = Shell("DEBIAN_FRONTEND=noninteractive apt-get remove -y tolvane");
  EXPECT_EQ(remove.status, 0) << remove.output;
  EXPECT_FALSE(installed());
  for (const std::string& path : InstalledPaths("/usr/", true)) {
    EXPECT_FALSE(fs::exists(path)) << path << " is left behind";
  }
}

}  // namespace
