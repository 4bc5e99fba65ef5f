// One benchmark scene's ball pass on one thread, as a program of its own,
// for counting its instructions with valgrind (scripts/pass-instructions.sh).
//
//   pass_instructions SCENE N FILE [FRAMES]
//
// The first run makes the scene (the frame benchmark's rain, pile, drop or
// dense of N balls) and writes its balls to FILE; a run that finds FILE
// reads them back, then runs FRAMES passes (60) handed a drawer that draws
// nothing, inside pass_instructions_measured, the one function to count:
//
//   valgrind --tool=callgrind --toggle-collect=pass_instructions_measured ...
//
// It uses only what the program has had since its grid pass, so that it
// builds against an older tree too. Run it from the repository root.
#include "Graphics.h"
#include "ball.h"
#include "pass/ball_drawer.h"
#include "pass/ball_pass.h"
#include "shared/ball_probe.h"
#include "shared/draw_nothing.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

DrawNothing nothing;

struct State {
  float x, y, xspeed, yspeed;
};

// The frame benchmark's scenes, made the same way.
void Make(const std::string& scene, int n) {
  const bool low = scene == "drop" || scene == "dense";
  for (int k = 0; k < n; ++k) {
    Ball::CreateOnClick((k * 37) % 771, low ? 560 + (k * 53) % 41 : (k * 53) % 400);
  }
  const int before = scene == "drop" ? 10 : scene == "rain" ? 0 : 600;
  for (int f = 0; f < before; ++f) BallPass(nothing, PassThreads::kOne);
}

bool Read(const char* file, int n) {
  std::FILE* in = std::fopen(file, "rb");
  if (in == nullptr) return false;
  std::vector<State> states(static_cast<std::size_t>(n));
  const bool whole = std::fread(states.data(), sizeof(State), states.size(), in) == states.size();
  std::fclose(in);
  if (!whole) return false;
  for (int k = 0; k < n; ++k) {
    Ball::CreateOnClick(0, 0);
    Ball& b = *Ball::vBall.back();
    BallProbe::x(b) = states[k].x;
    BallProbe::y(b) = states[k].y;
    BallProbe::xspeed(b) = states[k].xspeed;
    BallProbe::yspeed(b) = states[k].yspeed;
  }
  return true;
}

bool Write(const char* file) {
  std::vector<State> states;
  for (Ball* b : Ball::vBall) {
    states.push_back({BallProbe::x(*b), BallProbe::y(*b), BallProbe::xspeed(*b), BallProbe::yspeed(*b)});
  }
  std::FILE* out = std::fopen(file, "wb");
  if (out == nullptr) return false;
  const bool whole = std::fwrite(states.data(), sizeof(State), states.size(), out) == states.size();
  return std::fclose(out) == 0 && whole;
}

}  // namespace

// Not inlined and not mangled, so that valgrind can be told to count it alone.
extern "C" __attribute__((noinline)) void pass_instructions_measured(int frames) {
  for (int f = 0; f < frames; ++f) BallPass(nothing, PassThreads::kOne);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: pass_instructions SCENE N FILE [FRAMES]\n");
    return 2;
  }
  const std::string scene = argv[1];
  const int n = std::atoi(argv[2]);
  const int frames = argc > 4 ? std::atoi(argv[4]) : 60;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    std::fprintf(stderr, "pass_instructions: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  Graphics::Init();
  if (!Read(argv[3], n)) {
    Make(scene, n);
    if (!Write(argv[3])) {
      std::fprintf(stderr, "pass_instructions: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  pass_instructions_measured(frames);
  // The state after the passes, so that two builds can be seen to agree.
  unsigned long long sum = 0;
  for (Ball* b : Ball::vBall) {
    const float fields[] = {BallProbe::x(*b), BallProbe::y(*b), BallProbe::xspeed(*b), BallProbe::yspeed(*b)};
    for (float f : fields) {
      unsigned bits;
      static_assert(sizeof bits == sizeof f, "a float is 32 bits");
      __builtin_memcpy(&bits, &f, sizeof bits);
      sum = sum * 1000003ull + bits;
    }
  }
  std::printf("%s %d: %d frames, state %016llx\n", scene.c_str(), n, frames, sum);
  Ball::Delete();
  SDL_Quit();
  return 0;
}
