// Frame work against the number of balls, for the all-pairs pass and the
// program's grid pass side by side, on SDL's dummy video driver.
//
//   build/bench/frame_bench [--grid-only] [n ...]
//
// --grid-only leaves the all-pairs columns out (0), e.g. to profile the grid.
//
// Two scenes: "rain", n balls dropped at spread points in the upper two
// thirds of the window and measured over their first frames, and "pile", the
// same balls once they have fallen and lie heaped on the floor. Each row
// gives milliseconds per frame for the physics alone (the ball pass without
// drawing), the drawing alone (on one thread, one ball after the other), and
// the whole frame (events, background, ball pass, pointer, counter, flip; no
// pacing sleep), in which the game draws its balls while it works out their
// collisions. Each figure is the median of five timings of 60 frames; the
// all-pairs pass past 2,000 balls is timed once, over 8 frames.
#include "FPS.h"
#include "Graphics.h"
#include "Text.h"
#include "all_pairs.h"
#include "ball.h"
#include "ball_grid.h"
#include "ball_painter.h"
#include "frame.h"
#include "mouse.h"
#include "support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct State {
  float x, y, xspeed, yspeed;
};

std::vector<State> Save() {
  std::vector<State> states;
  for (Ball* b : Ball::vBall) {
    states.push_back({BallProbe::x(*b), BallProbe::y(*b), BallProbe::xspeed(*b), BallProbe::yspeed(*b)});
  }
  return states;
}

void Restore(const std::vector<State>& states) {
  for (std::size_t i = 0; i < states.size(); ++i) {
    Ball& b = *Ball::vBall[i];
    BallProbe::x(b) = states[i].x;
    BallProbe::y(b) = states[i].y;
    BallProbe::xspeed(b) = states[i].xspeed;
    BallProbe::yspeed(b) = states[i].yspeed;
  }
}

// Milliseconds per frame of `frames` runs of `work`, each from `start`: the
// median of `repeats` such timings, since other work on the machine comes
// and goes.
double Time(const std::vector<State>& start, int frames, const std::function<void()>& work,
            int repeats = 5) {
  if (frames == 0) return 0;
  std::vector<double> timings;
  for (int r = 0; r < repeats; ++r) {
    Restore(start);
    const auto begin = Clock::now();
    for (int f = 0; f < frames; ++f) work();
    const std::chrono::duration<double, std::milli> spent = Clock::now() - begin;
    timings.push_back(spent.count() / frames);
  }
  std::sort(timings.begin(), timings.end());
  return timings[timings.size() / 2];
}

// Touching ordered pairs per ball where the balls are now: how much work the
// scene itself asks for, whatever finds the pairs.
double ContactsPerBall() {
  std::vector<BallSpot> spots;
  for (Ball* ball : Ball::vBall) spots.push_back(ball->Spot());
  BallGrid grid;
  grid.Build(spots);
  long contacts = 0;
  for (int i = 0; i < static_cast<int>(Ball::vBall.size()); ++i) {
    contacts += static_cast<long>(grid.Touching(i).size());
  }
  return Ball::vBall.empty() ? 0.0 : static_cast<double>(contacts) / Ball::vBall.size();
}

void Drawing(Mouse* cursor) {
  Graphics::DrawImage(Background, 0, 0);
  for (Ball* ball : Ball::vBall) ball->Draw();
  cursor->Draw();
  Text::Draw(static_cast<int>(Ball::vBall.size()), 24, 0, 0, 255, 0, 0, 0);
  SDL_Flip(Graphics::screen);
}

// Hands every ball on to nothing: the ball passes with it are physics alone.
class DrawNothing final : public BallDrawer {
public:
  void Begin(const std::vector<Ball*>&) override {}
  void Ready(int) override {}
  void End() override {}
};

DrawNothing nothing;
DrawInTurn inTurn;

// The program's frame with the all-pairs pass in place of the grid pass,
// each ball drawn in its turn.
void AllPairsFrame(Mouse* cursor, bool& running) { RunFrame(cursor, running, AllPairsPass, inTurn); }

void GridPhysics() { BallPass(nothing); }

void AllPairsPhysics() { AllPairsPass(nothing); }

void Drop(int n) {
  for (int k = 0; k < n; ++k) Ball::CreateOnClick((k * 37) % 771, (k * 53) % 400);
}

bool gridOnly = false;

void Row(const char* scene, int n, Mouse* cursor) {
  bool running = true;
  const std::vector<State> start = Save();
  const double contacts = ContactsPerBall();
  const int frames = 60;
  // The all-pairs pass grows as n squared: past 2,000 balls it runs fewer
  // frames, timed once, to keep big rows short.
  const int plainFrames = gridOnly ? 0 : n <= 2000 ? frames : 8;
  const int plainRepeats = n <= 2000 ? 5 : 1;
  const double drawing = Time(start, frames, [&] { Drawing(cursor); });
  const double physicsPlain = Time(start, plainFrames, AllPairsPhysics, plainRepeats);
  const double physicsOurs = Time(start, frames, GridPhysics);
  const double wholePlain = Time(start, plainFrames, [&] { AllPairsFrame(cursor, running); }, plainRepeats);
  const double wholeOurs = Time(start, frames, [&] { RunFrame(cursor, running); });
  std::printf("| %-4s | %6d | %8.1f | %9.2f | %9.2f | %7.2f | %9.2f | %9.2f | %6.1fx |\n", scene, n,
              contacts, physicsPlain, physicsOurs, drawing, wholePlain, wholeOurs,
              wholePlain / wholeOurs);
  std::fflush(stdout);
  Restore(start);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    std::fprintf(stderr, "frame_bench: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  Graphics::Init();
  FPS::Init(1001);  // a budget of 0 ms: never sleeps
  Text::Init();
  Mouse* cursor = nullptr;
  try {
    cursor = new Mouse();
    Background = Graphics::LoadOrThrow("images/background.png");
  } catch (const Graphics::AssetError& error) {
    std::fprintf(stderr, "frame_bench: %s (run it from the repository root)\n", error.what());
    return 1;
  }

  std::vector<int> sizes = {500, 1000, 2000, 5000, 10000};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) {
      if (std::string(argv[i]) == "--grid-only") {
        gridOnly = true;
      } else {
        sizes.push_back(std::atoi(argv[i]));
      }
    }
    if (sizes.empty()) sizes = {500, 1000, 2000, 5000, 10000};
  }
  std::printf("Milliseconds per frame; all = all-pairs pass, grid = the program's pass.\n\n");
  std::printf("| scene |      n | contacts | physics all | physics grid | drawing | frame all | frame grid | speed-up |\n");
  std::printf("|------|-------:|--------:|----------:|----------:|--------:|----------:|----------:|-------:|\n");
  for (const char* scene : {"rain", "pile"}) {
    for (int n : sizes) {
      Drop(n);
      if (scene[0] == 'p') {
        for (int f = 0; f < 600; ++f) BallPass();  // let them fall and heap up
      }
      Row(scene, n, cursor);
      Ball::Delete();
    }
  }
  delete cursor;
  SDL_Quit();
  return 0;
}
