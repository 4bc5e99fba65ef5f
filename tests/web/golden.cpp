// The determinism scene, played by the product code built for the browser:
// prints the hash of every ball's position and speed after every frame, the
// same FNV-1a as the desktop's determinism suite, for tests/web to compare.
#include "ball.h"
#include "Graphics.h"
#include "frame.h"
#include "scene.h"
#include "support.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::uint64_t hash = 0xCBF29CE484222325ull;

void Add(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  for (int shift = 0; shift < 32; shift += 8) {
    hash ^= (u >> shift) & 0xFFu;
    hash *= 0x100000001B3ull;
  }
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // the screen in memory, as in the page
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
  Graphics::Init();
  try {
    scene::Play(
        scene::kFrames, [](int x, int y) { Ball::CreateOnClick(x, y); },
        [](int) {
          BallPass();
          for (Ball* ball : Ball::vBall) {
            Add(BallProbe::x(*ball));
            Add(BallProbe::y(*ball));
            Add(BallProbe::xspeed(*ball));
            Add(BallProbe::yspeed(*ball));
          }
        });
  } catch (const Graphics::AssetError& error) {
    std::printf("tolvane-golden failed: %s\n", error.what());
    return 1;
  }
  std::printf("tolvane-golden %zu balls, hash 0x%016llX\n", Ball::vBall.size(),
              static_cast<unsigned long long>(hash));
  Ball::Delete();
  return 0;
}
