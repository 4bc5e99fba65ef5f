// A scripted scene of clicks, shared by the determinism test and the benchmark.
//
// Three dozen balls over the first 1250 frames: two dropped at one point in
// the same frame, some thrown in against the right wall (a click at x 767 or
// more lands on it) or next to the left one, columns dropped onto balls that
// already lie on the floor so that they pile up, and the rest spread out so
// that the floor fills from wall to wall and pushes balls into both walls.
#include "shared/scene.h"

#include <cstddef>

namespace scene {

const std::vector<Click>& Clicks() {
  static const std::vector<Click> clicks = {
      {0, 400, 300},     {0, 400, 300},     {30, 120, 450},    {45, 780, 200},
      {60, 200, 100},    {75, 600, 560},    {90, 10, 520},     {100, 760, 540},
      {120, 300, 50},    {140, 330, 60},    {160, 500, 0},     {180, 700, 250},
      {200, 250, 400},   {220, 785, 580},   {240, 450, 200},   {260, 455, 150},
      {280, 460, 100},   {300, 50, 300},    {330, 640, 420},   {360, 350, 350},
      {390, 380, 320},   {420, 0, 0},       {450, 790, 10},    {480, 150, 250},
      {520, 560, 480},   {560, 420, 260},   {600, 420, 200},   {640, 420, 140},
      {700, 90, 400},    {760, 720, 360},   {820, 270, 500},   {900, 500, 300},
      {980, 610, 120},   {1060, 330, 200},  {1150, 180, 80},   {1250, 400, 300},
  };
  return clicks;
}

void Play(int frames, const std::function<void(int x, int y)>& click,
          const std::function<void(int frame)>& frame) {
  const std::vector<Click>& clicks = Clicks();
  std::size_t next = 0;
  for (int f = 0; f < frames; ++f) {
    for (; next < clicks.size() && clicks[next].frame == f; ++next) click(clicks[next].x, clicks[next].y);
    frame(f);
  }
}

}  // namespace scene
