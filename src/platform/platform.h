// What differs between the platforms the game runs on: everything the game
// asks of the machine beyond SDL's portable calls.
//
// Each platform fills in every entry below in a folder of its own:
//   desktop/  Linux with X11 (or Wayland through the SDL2-based layer)
//   browser/  WebAssembly in a web page, on SDL's dummy video driver
//   windows/  64-bit Windows, cross-built with mingw-w64
//   posix/    what the desktop and the browser share (main, files, the
//             environment, the fatal message), and the desktop's clock
//   native/   what the desktop and Windows share, where SDL has a window
//             of its own (the frame, the quit watch)
//   addons/   SDL_image's PNG loading and SDL_ttf's blended text, for
//             platforms that build SDL but have neither add-on
// Each entry is filled in a file of the same name in whichever folder fills
// it, so that two platforms can be read side by side:
//   start.cpp          Prepare
//   environment.cpp    SetEnvironment, ShowFatalMessage
//   display_check.cpp  NoDisplayMessage, ExitOnLostDisplay
//   window_icon.cpp    SetWindowIcon, PublishWindowIcon
//   open_file.cpp      OpenFile, CreateNewFile, FullPath, UseProgramDirectory
//   quit_signals.cpp   HoldQuitSignals, ReleaseQuitSignals
//   quit_watch.cpp     StartQuitWatch, QuitRequested
//   frame.cpp          Present, EndFrame, Sleep
//   clock.cpp          Milliseconds
//   processors.cpp     Processors
//   recording.cpp      OfferRecording
//   replay_status.cpp  ShowReplayState, ShowReplayVerdict
// src/platform/CMakeLists.txt picks the folders; nothing outside
// src/platform/ asks which platform it is on.
//
// Three things are not functions, and are made where they must be:
// - The process's entry. Each platform's `main` (posix/entry.cpp,
//   windows/entry.cpp) hands over to SDL_main (main.cpp), whose result is
//   the exit status.
// - Image and text loading. SDL_image's IMG_Load and SDL_ttf's TTF_*
//   calls are linked from the add-ons themselves where the platform has
//   them, and from addons/ elsewhere, whose include/ folder then stands in
//   for their headers.
// - The browser's main loop keeps running as written because the link
//   unwinds the pacing sleep to the page (ASYNCIFY, in web/CMakeLists.txt);
//   Sleep and EndFrame below are where it does so.
#ifndef TOLVANE_PLATFORM_H
#define TOLVANE_PLATFORM_H

#include <SDL.h>

#include <cstdio>
#include <functional>
#include <string>

namespace Platform {

//----------------------------------------------------------------------------
// Start-up
//----------------------------------------------------------------------------
// First thing in SDL_main, before any file is opened or SDL is started:
// whatever the platform needs of the process before then.
void Prepare();

// Sets an environment variable SDL reads its settings from, before SDL
// reads it; an existing value is kept unless `overwrite`.
void SetEnvironment(const char* name, const char* value, bool overwrite);

// Says the one line that ends the game (no window, a missing file): on
// stderr, and wherever else the platform shows a person such news. The
// caller then ends with status 1.
void ShowFatalMessage(const std::string& line);

// Empty when the video driver SDL started can show a window to a person, or
// was chosen by the user with SDL_VIDEODRIVER; otherwise the one line to
// print. Called after SDL_Init and before the window is opened.
std::string NoDisplayMessage();

// Called once the window is open: when the display goes away while the game
// runs, say so in one line and end the process with status 1 at once.
void ExitOnLostDisplay();

// Called before the window opens, with the window's icon (the caller frees
// it afterwards), and once it is open: the platform gives the icon to SDL
// and to whatever else shows it.
void SetWindowIcon(SDL_Surface* icon);
void PublishWindowIcon();

//----------------------------------------------------------------------------
// Files
//----------------------------------------------------------------------------
// A file opened for reading, owned by the caller; null, with the system's
// reason in SDL_GetError, when it cannot be opened or is anything but a
// regular file (a directory, a named pipe, a device). Never blocks.
SDL_RWops* OpenFile(const std::string& path);
// A new file for writing, owned by the caller, created only if nothing of
// that name exists yet: an existing file is never written over. Null, with
// errno set (EEXIST when the name is taken), when it cannot be made.
std::FILE* CreateNewFile(const std::string& path);
// Where `path` is, named from the root, so that a file named relative to the
// working directory can still be found once UseProgramDirectory has changed
// it; `path` itself when the working directory cannot be read.
std::string FullPath(const std::string& path);
// Makes the folder the program's file is in the working directory, for a
// game whose files are not in the one it was started in; true when it did.
// Only where the system starts programs in a folder of its own choosing
// (Windows, for a file dropped onto the program, a shortcut, a console
// elsewhere); elsewhere false, and the launcher chooses the folder.
bool UseProgramDirectory();

//----------------------------------------------------------------------------
// Quit requests
//----------------------------------------------------------------------------
// Just before SDL starts, and once the quit watch has: the signals that ask
// the program to quit (SIGINT, SIGTERM), sent while SDL starts, are held
// and then handled as any other quit request. SDL takes them over as it
// starts, and one that comes before its queue is ready would be lost.
void HoldQuitSignals();
void ReleaseQuitSignals();
// Starts noting every quit request (Escape, the window's close request, a
// signal) as SDL receives it, so that none is lost to a full event queue.
void StartQuitWatch();
// Whether one has arrived since StartQuitWatch.
bool QuitRequested();

//----------------------------------------------------------------------------
// The frame
//----------------------------------------------------------------------------
// Shows the finished frame: flips the double-buffered display, and puts the
// frame wherever else the platform shows it.
void Present(SDL_Surface* screen);
// Called after every frame, for a platform that must get its turn then.
void EndFrame();
// The pacing's sleep, between two frames: where a platform that must get
// its turn between frames gets it when the frame is early.
void Sleep(Uint32 milliseconds);

//----------------------------------------------------------------------------
// Time
//----------------------------------------------------------------------------
// Milliseconds of elapsed wall time, counted from the process's first call.
// Usable during static initialisation.
int Milliseconds();

//----------------------------------------------------------------------------
// Processors
//----------------------------------------------------------------------------
// How many threads this process may run at once; 0 when the platform does
// not say.
unsigned Processors();

//----------------------------------------------------------------------------
// Recordings
//----------------------------------------------------------------------------
// Called when a game starts being recorded, with what gives the recording
// so far: it writes out every line the recorder keeps and returns the lines
// that would end the recording after the last frame played. Called with
// nothing when the recording has ended. Where a person can take the game
// so far while it runs (the page's Save replay and Copy link buttons), the
// platform keeps it for them; elsewhere it is ignored.
void OfferRecording(std::function<std::string()> soFar);

// A replay played in the window, while it plays: at the game's pace (or
// unpaced, at F), or paused. The platform shows which, where it shows such
// news (the window's title, the page's controls).
enum class ReplayState { kPlaying, kPaused };
void ShowReplayState(ReplayState state);

// How a replay played in the window went, once its last frame is on show:
// every checkpoint matched; matched, but the recording was cut short (it has
// no end line); or a checkpoint differed, the first after frame `frame`.
enum class ReplayOutcome { kMatched, kCutShort, kDiverged };
// Shows a person how it went: `line` is the program's line that says it in
// full, which goes to stdout; the platform words and shows the outcome
// wherever it shows such news (the window's title, the page).
void ShowReplayVerdict(ReplayOutcome outcome, int frame, const std::string& line);

}  // namespace Platform

#endif
