// The distribution of frame times as a fresh layer of balls settles: the
// program's frame, its ways of running chosen as the program chooses them,
// timed one frame at a time, on SDL's dummy video driver, without the
// pacing's sleep.
//
//   build/bench/frame_times [--busy] [--frames N] [--from N] [n ...]
//
// Run it from the repository root, so that the images and the font are
// found. For each n (default 2000 and 5000), n balls are released at once
// just above the floor, as the benchmark's "drop" scene does, and frames 0
// to N - 1 (default 1200) are run; the frames from --from on (default 300)
// are reported: the median, the 90th and 99th percentiles, the slowest,
// how many took more than twice the median, and where those fell in the
// pass chooser's rounds of 32 passes. --busy keeps one processor busy with a
// spinning child process for the run, as a browser or a build beside the
// game would.
//
// A median hides a frame that stutters now and then; a frame late by twice
// its fellows is what a player sees.
#include "ball.h"
#include "frame.h"
#include "mouse.h"
#include "unpaced_game.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Options {
  bool busy = false;
  int frames = 1200;
  int from = 300;
  std::vector<int> sizes;
};

// A child that spins until the benchmark ends (or dies).
pid_t StartBusyLoop() {
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (volatile unsigned long spin = 0;; spin = spin + 1) {
    }
  }
  return child;
}

double Percentile(const std::vector<double>& sorted, double p) {
  const std::size_t at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(at, sorted.size() - 1)];
}

void Measure(Mouse* cursor, int n, const Options& options) {
  Ball::Delete();
  // A pass over no balls, as after a right click: the frame forgets which
  // way of running the last scene's passes paid.
  ProgramBallPass();
  for (int k = 0; k < n; ++k) Ball::CreateOnClick((k * 37) % 771, 560 + (k * 53) % 41);
  std::vector<double> times;
  for (int f = 0; f < options.frames; ++f) {
    const auto start = std::chrono::steady_clock::now();
    GameFrame(cursor);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (f >= options.from) times.push_back(ms);
  }
  if (times.empty()) return;
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  const double median = Percentile(sorted, 0.5);
  int slow = 0;
  std::map<int, int> slowAt;  // frame number modulo 32 -> slow frames there
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (times[i] > 2 * median) {
      ++slow;
      ++slowAt[static_cast<int>((options.from + i) % 32)];
    }
  }
  std::printf("%d balls%s, frames %d-%d: median %.2f ms, p90 %.2f, p99 %.2f (%.2fx median), max %.2f; "
              "%d of %zu over twice the median (%.1f%%)",
              n, options.busy ? ", one processor kept busy" : "", options.from, options.frames - 1, median,
              Percentile(sorted, 0.9), Percentile(sorted, 0.99), Percentile(sorted, 0.99) / median, sorted.back(),
              slow, times.size(), 100.0 * slow / static_cast<double>(times.size()));
  if (!slowAt.empty()) {
    std::printf("; at frame mod 32:");
    for (const auto& [at, count] : slowAt) std::printf(" %d(x%d)", at, count);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--busy") {
      options.busy = true;
    } else if (arg == "--frames" && i + 1 < argc) {
      options.frames = std::atoi(argv[++i]);
    } else if (arg == "--from" && i + 1 < argc) {
      options.from = std::atoi(argv[++i]);
    } else if (std::atoi(arg.c_str()) > 0) {
      options.sizes.push_back(std::atoi(arg.c_str()));
    } else {
      std::fprintf(stderr, "usage: frame_times [--busy] [--frames N] [--from N] [n ...]\n");
      return 2;
    }
  }
  if (options.sizes.empty()) options.sizes = {2000, 5000};

  Mouse* cursor = StartUnpacedGame("frame_times");
  if (cursor == nullptr) return 1;

  const pid_t busy = options.busy ? StartBusyLoop() : -1;
  for (int n : options.sizes) Measure(cursor, n, options);
  if (busy > 0) {
    kill(busy, SIGKILL);
    waitpid(busy, nullptr, 0);
  }
  Ball::Delete();
  delete cursor;
  SDL_Quit();
  return 0;
}
