// Times the grid's contact search alone in the browser build, without any
// drawing: n balls heaped low in the window, every ball's touching balls
// found once per pass, the best of many passes printed. The build's widest
// kernel runs: WebAssembly SIMD as the page is built, the SSE2 kernel as
// emscripten emulates it in a tree configured with -DCMAKE_CXX_FLAGS=-msse2
// (tests/web/kernel-bench.mjs).
#include "Graphics.h"
#include "ball.h"
#include "broad_phase/ball_grid.h"
#include "shared/ball_probe.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // the screen in memory, as in the page
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
  Graphics::Init();
#ifdef __SSE2__
  const char* kernel = "sse2";
#elif defined(__wasm_simd128__)
  const char* kernel = "wasm-simd";
#else
  const char* kernel = "scalar";
#endif
  for (int n : {500, 1000, 2000, 5000}) {
    std::mt19937 random(n);
    std::uniform_real_distribution<float> x(0.0f, 770.0f), y(420.0f, 570.0f);
    for (int i = 0; i < n; ++i) {
      Ball::CreateOnClick(0, 0);
      BallProbe::x(*Ball::vBall.back()) = x(random);
      BallProbe::y(*Ball::vBall.back()) = y(random);
    }
    std::vector<BallSpot> spots;
    for (Ball* ball : Ball::vBall) spots.push_back(ball->Spot());
    BallGrid grid;
    long touching = 0;
    double best = 1e9;
    for (int pass = 0; pass < 40; ++pass) {
      const double start = emscripten_get_now();
      grid.Build(spots);
      for (int i = 0; i < n; ++i) {
        grid.Move(i, spots[i].x, spots[i].y);
        touching += static_cast<long>(grid.Touching(i).size());
      }
      best = std::min(best, emscripten_get_now() - start);
    }
    std::printf("kernel-bench %s n=%d best %.3f ms per pass (%ld contacts)\n", kernel, n, best, touching / 40);
    Ball::Delete();
  }
  std::printf("kernel-bench done\n");
  return 0;
}
