// The collisions of the ball pass.
#include "pass/collision_turns.h"

#include "broad_phase/approach_kernel.h"

#include <algorithm>
#include <limits>

// The next response of ball i among the balls [next, last) below `limit`,
// if there is one.
void CollisionChains::Respond(int i, const int*& next, const int* last, int limit) {
  std::vector<BallMotion>& motions = balls.motions;
  next = NextApproaching(motions[i], motions.data(), next, last, limit);
  if (next == last || *next >= limit) return;
  Collide(motions[i], balls.masses[i], motions[*next], balls.masses[*next]);
  ++next;
}

namespace {

constexpr int kNone = std::numeric_limits<int>::max();

// The ball a chain visits next, or kNone once it is done.
int Front(const int* next, const int* last) { return next != last ? *next : kNone; }

}  // namespace

void CollisionChains::Collisions(int i, BallGrid::Indices touching) {
  const int* next = touching.begin();
  while (next != touching.end()) {
    Respond(i, next, touching.end(), kNone);
    Report(i + 1, Front(next, touching.end()));
  }
}

void CollisionChains::Interleaved(int i, BallGrid::Indices first, BallGrid::Indices second) {
  const int* a = first.begin();
  const int* b = second.begin();
  while (a != first.end()) {
    Respond(i, a, first.end(), kNone);
    Respond(i + 1, b, second.end(), Front(a, first.end()));
    Report(i + 2, std::min(Front(a, first.end()), Front(b, second.end())));
  }
  Collisions(i + 1, BallGrid::Indices{b, second.end()});
}
