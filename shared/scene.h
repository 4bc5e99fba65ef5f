// A scripted scene of clicks, shared by the determinism test and the benchmark.
#ifndef TOLVANE_TEST_SCENE_H
#define TOLVANE_TEST_SCENE_H

#include <functional>
#include <vector>

namespace scene {

// A left click handled in the event drain of frame `frame` (counted from 0),
// with the pointer at (x, y).
struct Click {
  int frame;
  int x;
  int y;
};

// Long enough for the last ball to settle among the others.
constexpr int kFrames = 3000;

// Every click of the scene, in frame order.
const std::vector<Click>& Clicks();

// Plays the scene against any simulation: in each frame the clicks of that
// frame go to `click` first, as the event drain would hand them over, then
// `frame` runs that frame's ball pass.
void Play(int frames, const std::function<void(int x, int y)>& click,
          const std::function<void(int frame)>& frame);

}  // namespace scene

#endif
