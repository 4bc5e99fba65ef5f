// Frame work against the number of balls, for the all-pairs pass and the
// program's grid pass side by side, on SDL's dummy video driver, timed with
// Google Benchmark.
//
//   build/bench/frame_bench [--grid-only] [n ...] [--benchmark_... options]
//
// Run it from the repository root, so that the images and the font are
// found. --grid-only leaves the all-pairs benchmarks out. With
// --benchmark_format=json (or --benchmark_out=FILE) the results go to
// scripts/bench-table.py, which turns them into the table of docs/performance.md.
//
// Four scenes: "rain", n balls dropped at spread points in the upper two
// thirds of the window and measured over their first frames; "pile", the
// same balls once they have fallen and lie heaped on the floor; "drop", n
// balls released all at once just above the floor (heights 560 to 600),
// measured from their tenth frame, as the fresh layer settles; and "dense",
// those balls once they have settled for 600 frames, a heap more tightly
// packed than the pile. Each
// benchmark times 60 frames from the scene's start (`frames` in its
// counters), five times, and reports the median: physics alone (the ball
// pass handed a drawer that draws nothing), drawing alone (on one thread, one
// ball after the other), and the whole frame (events, background, ball pass,
// pointer, counter, flip; no pacing sleep), in which the game draws its balls
// while it works out their collisions. The all-pairs pass past 2,000 balls
// times 8 frames, once. `contacts` is the touching pairs per ball at the
// start, what the scene asks of any pass.
#include "Graphics.h"
#include "Text.h"
#include "ball.h"
#include "broad_phase/ball_grid.h"
#include "frame.h"
#include "mouse.h"
#include "pass/ball_painter.h"
#include "pass/pass_worker.h"
#include "shared/all_pairs.h"
#include "shared/ball_probe.h"
#include "shared/draw_nothing.h"
#include "unpaced_game.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct State {
  float x, y, xspeed, yspeed;
};

DrawNothing nothing;
DrawInTurn inTurn;
Mouse* cursor = nullptr;

void Restore(const std::vector<State>& states) {
  for (std::size_t i = 0; i < states.size(); ++i) {
    Ball& b = *Ball::vBall[i];
    BallProbe::x(b) = states[i].x;
    BallProbe::y(b) = states[i].y;
    BallProbe::xspeed(b) = states[i].xspeed;
    BallProbe::yspeed(b) = states[i].yspeed;
  }
}

// The balls of one scene at its start, made once and put back before every
// timing.
struct Scene {
  std::string name;
  int n = -1;
  std::vector<State> start;
  double contacts = 0;  // touching ordered pairs per ball
};

Scene current;

// Touching ordered pairs per ball where the balls are now: how much work the
// scene itself asks for, whatever finds the pairs.
double ContactsPerBall() {
  std::vector<BallSpot> spots;
  for (Ball* ball : Ball::vBall) spots.push_back(ball->Spot());
  BallGrid grid;
  grid.Build(spots);
  long contacts = 0;
  for (int i = 0; i < static_cast<int>(spots.size()); ++i) {
    contacts += static_cast<long>(grid.Touching(i).size());
  }
  return spots.empty() ? 0.0 : static_cast<double>(contacts) / spots.size();
}

const Scene& Prepare(const std::string& name, int n) {
  if (current.name == name && current.n == n) return current;
  Ball::Delete();
  // A pass over no balls, as after a right click: the frame forgets which
  // way of running the last scene's passes paid.
  ProgramBallPass();
  const bool low = name == "drop" || name == "dense";
  for (int k = 0; k < n; ++k) {
    Ball::CreateOnClick((k * 37) % 771, low ? 560 + (k * 53) % 41 : (k * 53) % 400);
  }
  // Let them fall and heap up, or settle.
  const int before = name == "drop" ? 10 : name == "rain" ? 0 : 600;
  for (int f = 0; f < before; ++f) ProgramBallPass();
  current.name = name;
  current.n = n;
  current.start.clear();
  for (Ball* b : Ball::vBall) {
    current.start.push_back({BallProbe::x(*b), BallProbe::y(*b), BallProbe::xspeed(*b), BallProbe::yspeed(*b)});
  }
  current.contacts = ContactsPerBall();
  return current;
}

void Drawing() {
  Graphics::DrawImage(Background, 0, 0);
  for (Ball* ball : Ball::vBall) ball->Draw();
  cursor->Draw();
  Text::Draw(static_cast<int>(Ball::vBall.size()), 24, 0, 0, 255, 0, 0, 0);
  SDL_Flip(Graphics::screen);
}

struct Column {
  const char* name;
  bool allPairs;
  std::function<void()> frame;
};

void OneThreadPass(BallDrawer& drawer) { BallPass(drawer, PassThreads::kOne); }
void TwoThreadPass(BallDrawer& drawer) { BallPass(drawer, PassThreads::kTwo); }

const Column kColumns[] = {
    {"physics_all", true, [] { AllPairsPass(nothing); }},
    {"physics_one", false, [] { OneThreadPass(nothing); }},
    {"physics_two", false, [] { TwoThreadPass(nothing); }},
    {"drawing", false, Drawing},
    // The program's frame, given the all-pairs pass with each ball drawn in
    // its turn in place of its own.
    {"frame_all", true, [] { GameFrame(cursor, BallWork{AllPairsPass, inTurn}); }},
    // The program's frame with its pass on one thread or on two, whatever
    // the number of balls; then as the program runs it, choosing by the
    // number and by the times of its last passes.
    {"frame_one", false, [] { GameFrame(cursor, BallWork{OneThreadPass, ProgramDrawer()}); }},
    {"frame_two", false, [] { GameFrame(cursor, BallWork{TwoThreadPass, ProgramDrawer()}); }},
    {"frame_grid", false, [] { GameFrame(cursor); }},
};

void Register(const std::string& scene, int n, const Column& column) {
  // The all-pairs pass grows as n squared: past 2,000 balls it runs fewer
  // frames, timed once, to keep big rows short.
  const bool shortened = column.allPairs && n > 2000;
  const int frames = shortened ? 8 : 60;
  auto* b = benchmark::RegisterBenchmark(
      (scene + "/" + column.name + "/" + std::to_string(n)).c_str(),
      [scene, n, frames, &column](benchmark::State& state) {
        const Scene& s = Prepare(scene, n);
        for (auto _ : state) {
          state.PauseTiming();
          Restore(s.start);
          state.ResumeTiming();
          for (int f = 0; f < frames; ++f) column.frame();
        }
        state.counters["frames"] = frames;
        state.counters["contacts"] = s.contacts;
        state.counters["n"] = n;
      });
  // Wall-clock time: the drawing thread's work is part of the frame.
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  if (!shortened) b->Repetitions(5)->ReportAggregatesOnly(true);
}

// What handing a pass to a second thread costs a frame, with nothing to do
// there: waking the pass's long-lived worker, or starting a thread for the
// frame and joining it, as the drawing thread of a pass on one thread does.
void NoJob(void*) {}

void RegisterHandovers() {
  benchmark::RegisterBenchmark("handover/worker_wake", [](benchmark::State& state) {
    PassWorker worker;
    for (auto _ : state) {
      if (!worker.Start(NoJob, nullptr)) state.SkipWithError("no thread to be had");
      worker.Wait();
    }
  })->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("handover/thread_start", [](benchmark::State& state) {
    for (auto _ : state) std::thread([] {}).join();
  })->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bool gridOnly = false;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--grid-only") {
      gridOnly = true;
    } else {
      sizes.push_back(std::atoi(argv[i]));
    }
  }
  if (sizes.empty()) sizes = {500, 1000, 2000, 5000, 10000};

  cursor = StartUnpacedGame("frame_bench");
  if (cursor == nullptr) return 1;

  for (const char* scene : {"rain", "pile", "drop", "dense"}) {
    for (int n : sizes) {
      for (const Column& column : kColumns) {
        if (!(gridOnly && column.allPairs)) Register(scene, n, column);
      }
    }
  }
  RegisterHandovers();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Ball::Delete();
  delete cursor;
  SDL_Quit();
  return 0;
}
