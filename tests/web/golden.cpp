// The determinism scene, played by the product code built for the browser or
// for Windows: prints the hash of every ball's position and speed after every
// frame, the same hash as the desktop's determinism test, for tests/web and
// tests/windows to compare.
#include "Graphics.h"
#include "ball.h"
#include "frame.h"
#include "platform/platform.h"
#include "shared/ball_probe.h"
#include "shared/scene.h"
#include "shared/scene_hash.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main() {
  scene::Hash hash;
  Platform::SetEnvironment("SDL_VIDEODRIVER", "dummy", true);  // the screen in memory, as in the page
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
  Graphics::Init();
  try {
    scene::Play(
        scene::kFrames, [](int x, int y) { Ball::CreateOnClick(x, y); },
        [&hash](int) {
          ProgramBallPass();
          for (Ball* ball : Ball::vBall)
            hash.Add(BallProbe::x(*ball), BallProbe::y(*ball), BallProbe::xspeed(*ball), BallProbe::yspeed(*ball));
        });
  } catch (const Graphics::AssetError& error) {
    std::printf("tolvane-golden failed: %s\n", error.what());
    return 1;
  }
  std::printf("tolvane-golden %zu balls, hash 0x%016llX\n", Ball::vBall.size(),
              static_cast<unsigned long long>(hash.Value()));
  Ball::Delete();
  return 0;
}
