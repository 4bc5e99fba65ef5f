// End-to-end support: a private Xvfb, child processes, xdotool and pixel reads.
#include "support/xsession.h"

#include <X11/Xlib.h>
#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace xsession {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace {

using Clock = std::chrono::steady_clock;

// How long a wait for the X server or for xdotool may last: ended at once by
// what it waits for, so reached only by a hang, not by a busy machine.
constexpr std::chrono::seconds kHangLimit{60};

std::system_error SystemError(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

// Xlib's default handler ends the process on any error. A window that goes
// away between two requests is an expected event here, so errors are only
// remembered and each caller checks for them.
int last_x_error = 0;
int RememberXError(Display*, XErrorEvent* event) {
  last_x_error = event->error_code;
  return 0;
}

// Mesa, which the SDL2-based layer draws through, writes compiled shaders
// to a disk cache from a thread of the lowest priority. On a machine whose
// processors are all busy, as during a test run, that thread is scarcely
// ever scheduled, and a program that ends must wait for it to go: a second
// or more after the game has said why it ends. Left out, the end is as
// prompt as on classic SDL.
const char* const kNoShaderCache = "MESA_SHADER_CACHE_DISABLE=true";

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  if (std::getenv("MESA_SHADER_CACHE_DISABLE") == nullptr) env.emplace_back(kNoShaderCache);
  for (const std::string& change : changes) {
    const std::string prefix = change.substr(0, change.find('=')) + "=";
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; }),
              env.end());
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// fork and exec, with the child's stdio on the given descriptors (-1: /dev/null)
// and `keep_fd` left open across the exec; `closed_fd`, one of 0, 1 and 2,
// is then closed. The child dies with this process,
// so a test binary killed by a timeout leaves nothing running behind it.
// `by_mode_bits` takes from a child of root the capabilities that let root
// read and search whatever the mode bits say, so that they hold for it too.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& cwd,
            int out_fd, int err_fd, int keep_fd = -1, bool by_mode_bits = false, int closed_fd = -1) {
  std::vector<char*> args = CStrings(argv);
  std::vector<char*> envp = CStrings(env);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw SystemError("fork");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (by_mode_bits && geteuid() == 0 &&
        (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0 || prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH) != 0)) {
      _exit(125);
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(out_fd >= 0 ? out_fd : devnull, 1);
    dup2(err_fd >= 0 ? err_fd : devnull, 2);
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    if (closed_fd >= 0 && closed_fd <= 2) close(closed_fd);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

std::optional<Ending> Reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      const auto micros = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
      return Ending{status, micros(usage.ru_utime) + micros(usage.ru_stime)};
    }
    if (done < 0) throw SystemError("wait4");
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A file in /tmp for a child's output, removed when done with.
struct TempFile {
  std::string path = "/tmp/tolvane-e2e-XXXXXX";
  int fd = -1;
  TempFile() {
    fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) throw SystemError("mkostemp");
  }
  ~TempFile() {
    close(fd);
    unlink(path.c_str());
  }
  std::string Contents() const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

int Shift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  const unsigned long max = mask >> Shift(mask);
  return static_cast<std::uint8_t>(((pixel & mask) >> Shift(mask)) * 255 / (max ? max : 1));
}

}  // namespace

std::string Describe(Rgba p) {
  std::ostringstream out;
  out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ")";
  return out.str();
}

Picture LoadImage(const std::string& path) {
  SDL_Surface* surface = IMG_Load(path.c_str());
  if (surface == nullptr) throw std::runtime_error("cannot read " + path + ": " + IMG_GetError());
  Picture picture;
  picture.width = surface->w;
  picture.height = surface->h;
  SDL_LockSurface(surface);
  const SDL_PixelFormat* format = surface->format;
  const bool keyed = (surface->flags & SDL_SRCCOLORKEY) != 0;
  for (int y = 0; y < surface->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      const Uint8* at = row + x * format->BytesPerPixel;
      Uint32 pixel = 0;
      std::memcpy(&pixel, at, format->BytesPerPixel);  // little-endian host
      Rgba p{};
      SDL_GetRGBA(pixel, const_cast<SDL_PixelFormat*>(format), &p.r, &p.g, &p.b, &p.a);
      if (keyed && pixel == format->colorkey) p.a = 0;
      picture.pixels.push_back(p);
    }
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return picture;
}

XServer* server_instance = nullptr;
// The displays of the servers this process runs, while they run.
std::set<std::string> live_servers;

XServer& XServer::Get() {
  if (server_instance == nullptr) server_instance = new XServer();
  return *server_instance;
}

void XServer::Shutdown() {
  delete server_instance;
  server_instance = nullptr;
}

XServer::XServer() {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw SystemError("pipe2");
  // Xvfb picks a free display itself and writes its number down the pipe once
  // it accepts connections: no guessing, no race with other servers.
  const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(report[1]), "-screen", "0", screen, "-nolisten", "tcp",
                "-noreset"},
               ChildEnvironment({}), "", -1, -1, report[1]);
  close(report[1]);
  std::string number;
  const auto deadline = Clock::now() + kHangLimit;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd wait{report[0], POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t got = read(report[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(report[0]);
  if (number.find('\n') == std::string::npos) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not report a display (is the xvfb package installed?)");
  }
  name_ = ":" + number.substr(0, number.find('\n'));
  XSetErrorHandler(RememberXError);
  // The server is ready, yet a connection is now and then refused (EAGAIN,
  // or reset by the server): try again, up to the hang limit.
  std::string reason;
  const auto connect_deadline = Clock::now() + kHangLimit;
  for (int attempt = 0; display_ == nullptr && (attempt == 0 || Clock::now() < connect_deadline); ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20 * std::min(attempt, 10)));
    errno = 0;
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) reason = errno != 0 ? std::strerror(errno) : "no reason given";
  }
  if (display_ == nullptr) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("cannot open Xvfb display " + name_ + ": " + reason);
  }
  live_servers.insert(name_);
}

XServer::~XServer() {
  if (pid_ < 0) return;  // killed
  live_servers.erase(name_);
  if (display_ != nullptr) XCloseDisplay(display_);
  kill(pid_, SIGTERM);
  if (!Reap(pid_, std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void XServer::Kill() {
  if (pid_ < 0) return;
  live_servers.erase(name_);
  // Our own connection first: Xlib would end this process when it broke.
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool Ending::Exited() const { return WIFEXITED(raw); }
int Ending::Code() const { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }
bool Ending::Signalled() const { return WIFSIGNALED(raw); }

std::string Ending::Describe() const {
  if (Exited()) return "exit status " + std::to_string(Code());
  if (Signalled()) {
    return std::string("killed by signal ") + strsignal(WTERMSIG(raw)) + (WCOREDUMP(raw) ? " (core dumped)" : "");
  }
  return "wait status " + std::to_string(raw);
}

Program::Program(const std::string& path, const std::string& cwd, const std::vector<std::string>& env,
                 Files files, int closed, const std::vector<std::string>& args)
    : argv_{path}, cwd_(cwd), files_(files), closed_(closed) {
  argv_.insert(argv_.end(), args.begin(), args.end());
  stderr_path_ = "/tmp/tolvane-e2e-stderr-XXXXXX";
  const int errors = mkostemp(stderr_path_.data(), O_CLOEXEC);
  if (errors < 0) throw SystemError("mkostemp");
  close(errors);
  std::vector<std::string> changes{"DISPLAY=" + XServer::Get().name()};
  changes.insert(changes.end(), env.begin(), env.end());
  env_ = ChildEnvironment(changes);
  try {
    Launch();
  } catch (...) {
    unlink(stderr_path_.c_str());
    throw;
  }
}

void Program::Launch() {
  const int errors = open(stderr_path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (errors < 0) throw SystemError("open " + stderr_path_);
  try {
    pid_ = Spawn(argv_, env_, cwd_, -1, errors, -1, files_ == Files::ByModeBits, closed_);
  } catch (...) {
    close(errors);
    throw;
  }
  close(errors);
}

Program::~Program() {
  if (!ending_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(stderr_path_.c_str());
}

bool Program::Running() { return !WaitForExit(std::chrono::milliseconds(0)); }

void Program::Signal(int signal) {
  if (!ending_ && kill(pid_, signal) != 0) throw SystemError("kill");
}

std::optional<Ending> Program::WaitForExit(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!ending_) {
    const auto left = std::max(std::chrono::milliseconds(0),
                               std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    std::optional<Ending> ending = Reap(pid_, left);
    if (!ending) break;
    // Which server the child was sent to, and whether it said that it could
    // not connect to it (classic SDL, or the SDL2 layer falling back on a
    // driver without a window): a refused connection, not the run under test.
    std::string display;
    for (const std::string& entry : env_) {
      if (entry.compare(0, 8, "DISPLAY=") == 0) display = entry.substr(8);
    }
    const std::string errors = Stderr();
    const bool refused = ending->Exited() && ending->Code() == 1 && live_servers.count(display) != 0 &&
                         (errors.rfind("tolvane: cannot start SDL: Couldn't open X11 display", 0) == 0 ||
                          errors.rfind("tolvane: no display to open the window on", 0) == 0);
    if (refused && restarts_ < 3) {
      ++restarts_;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      Launch();
      continue;
    }
    ending_ = ending;
  }
  return ending_;
}

std::chrono::microseconds Program::CpuTime() {
  if (WaitForExit(std::chrono::milliseconds(0))) return ending_->cpu;
  // utime and stime, the 14th and 15th fields, in clock ticks; the command
  // name, the 2nd, is in parentheses and may hold spaces.
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  const std::string stat(std::istreambuf_iterator<char>(in), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skip;
  for (int field = 3; field < 14; ++field) fields >> skip;
  long long utime = 0, stime = 0;
  fields >> utime >> stime;
  return std::chrono::microseconds((utime + stime) * 1000000 / sysconf(_SC_CLK_TCK));
}

std::string Program::Stderr() const {
  std::ifstream in(stderr_path_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

namespace {

std::optional<Window> FindUnder(Display* display, Window parent, const std::string& title) {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return std::nullopt;
  std::vector<Window> windows(children, children + count);
  if (children != nullptr) XFree(children);
  for (Window window : windows) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) continue;
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name != nullptr;
    const bool match = named && title == name;
    if (name != nullptr) XFree(name);
    if (match) return window;
    if (std::optional<Window> inner = FindUnder(display, window, title)) return inner;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Window> FindWindow(Display* display, const std::string& title) {
  last_x_error = 0;
  std::optional<Window> found = FindUnder(display, DefaultRootWindow(display), title);
  XSync(display, False);
  return last_x_error == 0 ? found : std::nullopt;
}

Geometry WindowGeometry(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) throw std::runtime_error("window is gone");
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

Picture Capture(Display* display, Window window) {
  last_x_error = 0;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) throw std::runtime_error("window is gone");
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("XGetImage failed, X error " + std::to_string(last_x_error));
  Picture picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.pixels.push_back({Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                                Channel(pixel, image->blue_mask), 255});
    }
  }
  XDestroyImage(image);
  return picture;
}

bool AcceptsCloseRequest(Display* display, Window window) {
  const Atom wanted = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* protocols = nullptr;
  int count = 0;
  if (!XGetWMProtocols(display, window, &protocols, &count)) return false;
  const bool found = std::find(protocols, protocols + count, wanted) != protocols + count;
  XFree(protocols);
  return found;
}

std::optional<Picture> WindowIcon(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success) {
    return std::nullopt;
  }
  std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
  // Format 32 comes as one long an item, whatever the size of a long.
  const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
  if (type != XA_CARDINAL || format != 32 || count < 2 || items[0] * items[1] > count - 2) return std::nullopt;
  Picture icon;
  icon.width = static_cast<int>(items[0]);
  icon.height = static_cast<int>(items[1]);
  for (unsigned long i = 0; i < items[0] * items[1]; ++i) {
    const unsigned long argb = items[2 + i];
    icon.pixels.push_back(Rgba{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                               static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
  }
  return icon;
}

void SendCloseRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  last_x_error = 0;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  if (!sent || last_x_error != 0) throw std::runtime_error("could not send WM_DELETE_WINDOW");
}

std::pair<int, int> PointerPosition(Display* display) {
  Window root, child;
  int x = 0, y = 0, window_x = 0, window_y = 0;
  unsigned int buttons = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &window_x, &window_y, &buttons);
  return {x, y};
}

Picture PointerImage(Display* display) {
  XFixesCursorImage* cursor = XFixesGetCursorImage(display);
  if (cursor == nullptr) throw std::runtime_error("XFixes cannot read the pointer image");
  Picture picture;
  picture.width = cursor->width;
  picture.height = cursor->height;
  for (int i = 0; i < cursor->width * cursor->height; ++i) {
    const unsigned long argb = cursor->pixels[i];
    picture.pixels.push_back({static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                              static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
  }
  XFree(cursor);
  return picture;
}

void Xdotool(const std::vector<std::string>& args) {
  TempFile errors;
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::optional<Ending> ending;
  // A refused connection did nothing yet: xdotool may simply try again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ftruncate(errors.fd, 0) != 0 || lseek(errors.fd, 0, SEEK_SET) != 0) throw SystemError("ftruncate");
    const pid_t pid = Spawn(argv, ChildEnvironment({"DISPLAY=" + XServer::Get().name()}), "", -1, errors.fd);
    ending = Reap(pid, kHangLimit);
    if (!ending) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!ending || ending->Code() == 0 || errors.Contents().find("Can't open display") == std::string::npos) break;
  }
  if (!ending || ending->Code() != 0) {
    std::string command;
    for (const std::string& a : argv) command += a + " ";
    throw std::runtime_error(command + "failed: " + errors.Contents());
  }
}

}  // namespace xsession
