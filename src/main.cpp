// Tolvane: drop balls with the left button, clear them with the right; Escape quits.
#include "main.h"

#include "FPS.h"
#include "Graphics.h"
#include "Text.h"
#include "ball.h"
#include "frame.h"
#include "mouse.h"
#include "platform/platform.h"
#include "replay/player.h"
#include "replay/recorder.h"
#include "replay/replay_file.h"
#include "system/asset_file.h"
#include "system/command_line.h"
#include "system/window_icon.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every font size must be open before the first frame draws the counter.
void RequireFonts() {
  for (const auto& entry : Text::mFonts) {
    if (entry.second == nullptr) {
      throw Graphics::AssetError(Graphics::AssetFailure("Fonts/IMPACT.TTF", TTF_GetError()));
    }
  }
}

// Starts SDL's sound driver. The game plays no sound, so a driver that
// cannot start (SDL_AUDIODRIVER naming a sound server that is not running,
// a device that is not there, or no driver at all) costs nothing but a line
// on stderr. The SDL2-based layer fails to start it; classic SDL starts the
// subsystem with no driver in it, which is taken for the same failure.
void StartSound() {
  SDL_ClearError();
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  char name[32] = "";
  if (started && SDL_AudioDriverName(name, sizeof name) != nullptr) return;
  const char* reason = SDL_GetError();
  std::fprintf(stderr, "tolvane: cannot start the sound driver \"%s\", so the game plays silently: %s\n",
               std::getenv("SDL_AUDIODRIVER"), *reason != '\0' ? reason : "SDL gave no reason");
  if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The recording the request names: read and checked, for --verify and
// --replay, or created, for --record. Says the one line and returns false
// when the file cannot be used.
bool OpenRecording(const CommandLine::Request& request, std::optional<Replay::Recording>& recording,
                   std::unique_ptr<Replay::Recorder>& recorder) {
  if (request.mode == CommandLine::Mode::kVerify || request.mode == CommandLine::Mode::kReplay) {
    Replay::ReadError error;
    recording = Replay::Read(request.files[0], error);
    if (!recording) {
      Platform::ShowFatalMessage(Replay::Describe(request.files[0], error));
      return false;
    }
  }
  if (request.mode == CommandLine::Mode::kRecord) {
    const std::string& path = request.files[0];
    std::FILE* file = Platform::CreateNewFile(path);
    if (file == nullptr) {
      Platform::ShowFatalMessage("tolvane: cannot record to " + path + ": " +
                                 (errno == EEXIST ? std::string("it already exists, and a recording never writes over a file")
                                                  : std::string(std::strerror(errno))));
      return false;
    }
    recorder = std::make_unique<Replay::Recorder>(file, path, Platform::FullPath(path));
  }
  return true;
}

// Exit statuses from worst to best: a recording that could not be checked,
// one that differs, every checkpoint matched.
int Worse(int a, int b) {
  const auto rank = [](int status) { return status == 1 ? 2 : status == 2 ? 1 : 0; };
  return rank(a) >= rank(b) ? a : b;
}

// --verify: each of `files` checked in turn from a fresh start, a line for
// each; the first already read (`first`), the others read as they come.
// Returns the worst of their statuses; a request to quit stops it.
int VerifyEach(const std::vector<std::string>& files, const Replay::Recording& first, Mouse* cursor) {
  int status = Replay::Verify(first, files[0], cursor);
  for (std::size_t i = 1; i < files.size() && !Platform::QuitRequested(); ++i) {
    Ball::Delete();
    cursor->UpdateCoor(0, 0);
    Replay::ReadError error;
    const std::optional<Replay::Recording> next = Replay::Read(files[i], error);
    if (!next) {
      std::fprintf(stderr, "%s\n", Replay::Describe(files[i], error).c_str());
      status = Worse(status, 1);
      continue;
    }
    status = Worse(status, Replay::Verify(*next, files[i], cursor));
  }
  return status;
}

// The main loop for what was asked: a recording checked or played back, or
// a game, recorded or not. Returns the exit status.
int Play(const CommandLine::Request& request, const std::optional<Replay::Recording>& recording,
         Replay::Recorder* recorder, Mouse* cursor) {
  if (request.mode == CommandLine::Mode::kReplay) return Replay::PlayBack(*recording, request.files[0], cursor);
  if (request.mode == CommandLine::Mode::kVerify) return VerifyEach(request.files, *recording, cursor);
  QueuedInputs queue;
  if (recorder == nullptr) {
    MainLoop(queue, cursor);
    return 0;
  }
  // Where the platform lets a person take the game so far while it runs.
  Platform::OfferRecording([recorder] { return recorder->SoFar(); });
  MainLoop(queue, cursor, ProgramBallWork(), recorder);
  Platform::OfferRecording(nullptr);
  const std::string failure = recorder->Finish();
  if (failure.empty()) return 0;
  Platform::ShowFatalMessage(failure);
  return 1;
}

}  // namespace

extern "C" int SDL_main(int argc, char** args) {
  //--------------------------------------------------------------------------
  // Initialization
  //--------------------------------------------------------------------------
  Platform::Prepare();
  // `--help` and `--version` need no display, nor does a command line that
  // is not understood.
  if (const std::optional<int> answered = CommandLine::Answer(argc, args)) return *answered;
  const CommandLine::Request request = CommandLine::ReadRequest(argc, args);
  if (!request.error.empty()) {
    Platform::ShowFatalMessage(request.error);
    return CommandLine::kMisuse;
  }
  // A recording to play is read and checked whole, and a recording to make
  // is created, before SDL starts: a bad file opens no window.
  std::optional<Replay::Recording> recording;
  std::unique_ptr<Replay::Recorder> recorder;
  if (!OpenRecording(request, recording, recorder)) return 1;
  // A start that fails from here on leaves no recording behind, so that the
  // next --record to the same name finds it free.
  const auto failStart = [&recorder](const std::string& message) {
    if (recorder) recorder->Discard();
    Platform::ShowFatalMessage(message);
    return 1;
  };
  // Where the game's files are not in the working directory, they are
  // looked for beside the program: a recording named relative to where the
  // game was started has been read, or created, by now.
  if (SDL_RWops* found = AssetFile::Open("images/background.png")) {
    SDL_RWclose(found);
  } else {
    Platform::UseProgramDirectory();
  }
  // A verification shows nothing: SDL's dummy video driver, whatever the
  // environment says.
  const bool verifying = request.mode == CommandLine::Mode::kVerify;
  if (verifying) Platform::SetEnvironment("SDL_VIDEODRIVER", "dummy", true);
  // The game makes no sound, but every subsystem is started; a machine
  // without a sound card would have ALSA complain on stderr at every start.
  Platform::SetEnvironment("SDL_AUDIODRIVER", "dummy", false);  // a driver the user chose stays
  // Sound is started on its own, below: its failure must not stop the game.
  Platform::HoldQuitSignals();
  if (SDL_Init(SDL_INIT_EVERYTHING & ~SDL_INIT_AUDIO) < 0) {
    return failStart(std::string("tolvane: cannot start SDL: ") + SDL_GetError());
  }
  std::atexit(SDL_Quit);
  const std::string no_display = verifying ? std::string() : Platform::NoDisplayMessage();
  if (!no_display.empty()) {
    return failStart(no_display);
  }
  StartSound();
  Platform::StartQuitWatch();
  Platform::ReleaseQuitSignals();
  SDL_ShowCursor(SDL_DISABLE);  // our own pointer image takes its place
  WindowIcon::Set();
  Graphics::Init();
  if (Graphics::screen == nullptr) {
    return failStart(std::string("tolvane: cannot open the 800x600 window: ") + SDL_GetError());
  }
  Platform::ExitOnLostDisplay();
  FPS::Init(60);

  Mouse* cursor = nullptr;
  try {
    Text::Init();  // registers TTF_Quit, so fonts shut down before SDL at exit
    RequireFonts();
    cursor = new Mouse();
    Background = Graphics::LoadOrThrow("images/background.png");
    // Balls load their image on every click; find out now if that cannot work.
    SDL_FreeSurface(Graphics::LoadOrThrow("images/ball.png"));
  } catch (const Graphics::AssetError& error) {
    delete cursor;
    return failStart(error.what());
  }
  //--------------------------------------------------------------------------
  // Main game loop
  //--------------------------------------------------------------------------
  const int status = Play(request, recording, recorder.get(), cursor);

  //--------------------------------------------------------------------------
  // De-Initialization
  //--------------------------------------------------------------------------
  // Background, the open fonts and the last text surface are kept on purpose:
  // they go with the process.
  delete cursor;
  cursor = nullptr;
  Ball::Delete();
  Graphics::Quit();
  return status;
}
