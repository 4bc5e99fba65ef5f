// The determinism of a whole scripted scene: the program and the reference
// model, frame by frame, to the bit, and both to the stored hash. Run from
// the optimised and the unoptimised tree alike.
#include "ball.h"
#include "frame.h"
#include "shared/scene.h"
#include "shared/scene_hash.h"
#include "support/bodies.h"
#include "support/reference.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace model = reference;
using model::Body;
using support::Read;
using support::SameBits;

void Add(scene::Hash& hash, const Body& b) { hash.Add(b.x, b.y, b.xspeed, b.yspeed); }

class Determinism : public ::testing::Test {
protected:
  void TearDown() override { Ball::Delete(); }
};

TEST_F(Determinism, ScriptedSceneMatchesTheModelAndTheGoldenHash) {
  std::vector<Body> bodies;
  scene::Hash program, reference;
  int firstMismatch = -1;
  int leftWallFrames = 0, rightWallFrames = 0, stackedFrames = 0;

  scene::Play(
      scene::kFrames,
      [&bodies](int x, int y) {
        Ball::CreateOnClick(x, y);
        bodies.push_back(model::NewBody(x, y, BallProbe::image(*Ball::vBall.back())->h));
      },
      [&](int frame) {
        ProgramBallPass();
        model::Frame(bodies);
        ASSERT_EQ(Ball::vBall.size(), bodies.size());
        std::vector<Body> balls;
        for (Ball* ball : Ball::vBall) balls.push_back(Read(*ball));
        bool left = false, right = false, stacked = false;
        for (std::size_t i = 0; i < balls.size(); ++i) {
          Add(program, balls[i]);
          Add(reference, bodies[i]);
          if (firstMismatch < 0 && !SameBits(balls[i], bodies[i])) {
            firstMismatch = frame;
            ADD_FAILURE() << "frame " << frame << ", ball " << i << ": model " << bodies[i]
                          << ", program " << balls[i];
          }
          left = left || balls[i].x == 0.0f;
          right = right || balls[i].x == 770.0f;
          // Resting on a ball that lies on the floor.
          for (const Body& below : balls)
            stacked = stacked || (below.y == 570.0f && balls[i].y <= 555.0f &&
                                  model::Touch(balls[i], below));
        }
        leftWallFrames += left;
        rightWallFrames += right;
        stackedFrames += stacked;
      });

  EXPECT_EQ(firstMismatch, -1);
  EXPECT_EQ(program.Value(), reference.Value());
  EXPECT_EQ(reference.Value(), scene::kGoldenHash) << std::hex << "model gives 0x" << reference.Value();
  EXPECT_EQ(program.Value(), scene::kGoldenHash) << std::hex << "program gives 0x" << program.Value();

  // The scene does what it is for: balls reach both walls and rest on others.
  EXPECT_GT(leftWallFrames, 0);
  EXPECT_GT(rightWallFrames, 0);
  EXPECT_GT(stackedFrames, 0);
}

}  // namespace
