// A ball: its motion, its bounces off the floor and side walls, its collisions
// with other balls, and the list of live balls.
#ifndef TOLVANE_BALL_H
#define TOLVANE_BALL_H

#include <SDL.h>

#include <cstddef>
#include <vector>

// Where a ball is, as far as contact goes: the top-left corner of its image
// and half the image's height, rounded down.
struct BallSpot {
  float x;
  float y;
  int half;
};

// The widest reach r (the sum of two half heights) for which the contact test
// may compare squares of whole numbers instead of taking a float length: up
// to here both give the same answer for every offset.
constexpr int kSquareTestReach = 2048;

// The contact rule on plain values: the offsets between the two corners,
// each truncated to whole pixels straight from double, against the sum of
// the two half heights.
bool Touch(const BallSpot& one, const BallSpot& other);

// What a frame changes of a ball: where it is and how fast it goes.
struct BallMotion {
  float x;
  float y;
  float xspeed;
  float yspeed;
};

// The rules of motion on plain values, for passes that keep the balls' motions
// side by side; Ball's members below apply the same rules to a ball.
// Gravity, drag and one step (Update).
void MoveBall(BallMotion& ball);
// The floor and the side walls (CheckWallCollision).
void BounceOffWalls(BallMotion& ball);
// Whether `other` moves towards `one` along the line between them: only such
// a pair responds (BallCollision).
bool Approaching(const BallMotion& one, const BallMotion& other);
// The response of an approaching pair, given the two masses (BallCollision).
void Collide(BallMotion& one, float mass, BallMotion& other, float otherMass);

class Ball final {
public:
  // Loads the ball's own copy of "images/ball.png"; throws
  // Graphics::AssetError when it cannot.
  Ball(int tx, int ty);
  ~Ball();
  Ball(const Ball&) = delete;
  Ball& operator=(const Ball&) = delete;

  void Draw();
  void Update();
  void CheckWallCollision();
  int Getx();
  int Gety();
  void BallCollision(Ball* b2);
  bool CheckBallCollision(Ball* b2);
  // What the contact test reads of this ball.
  BallSpot Spot() const;
  BallMotion Motion() const;
  void SetMotion(const BallMotion& motion);
  float Mass() const;

  // Balls come from blocks of their own (ball_store.h). Nothing may derive
  // from Ball: these hand out exactly one ball's worth.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory);

  // Appends a new ball at (mx, my); if it cannot be built the exception
  // passes on and the list is unchanged.
  static void CreateOnClick(int mx, int my);
  // Every live ball, oldest first; owns the balls.
  static std::vector<Ball*> vBall;
  // Destroys every ball and empties the list.
  static void Delete();

private:
  // Tests read and set the fields directly, on purpose: the physics is
  // specified to the bit and is checked field by field.
  friend struct BallProbe;

  float x;
  float y;
  float xspeed;
  float yspeed;
  float mass;
  SDL_Surface* BallIMG;
};

#endif
