// A ball: its motion, its bounces off the floor and side walls, its collisions
// with other balls, and the list of live balls.
#ifndef TOLVANE_BALL_H
#define TOLVANE_BALL_H

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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

  // Balls come from blocks of their own; see ball.cpp. Nothing may derive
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
  friend class BallGrid;

  float x;
  float y;
  float xspeed;
  float yspeed;
  float mass;
  SDL_Surface* BallIMG;
};

// Files balls by position, so that a ball's collision pass asks only the few
// balls near it instead of every ball. It finds every ball the contact test
// could accept, so it changes no result.
class BallGrid {
public:
  // Files every ball of the list where it is now.
  void Build(const std::vector<Ball*>& balls);
  // Files ball `index` again after it has moved.
  void Move(int index);
  // Every other ball that CheckBallCollision accepts for ball `index`, by
  // increasing index.
  const std::vector<int>& Touching(int index);

private:
  static int Column(double x);
  static int Row(double y);
  void File(int index);

  const std::vector<Ball*>* balls = nullptr;
  std::vector<std::vector<int>> cells;
  // Per ball: its cell, a copy of its position and half its image height.
  std::vector<int> cellOf;
  std::vector<float> xs, ys;
  std::vector<int> halves;
  std::vector<int> near;
  std::vector<std::uint64_t> marks;  // one bit per ball, for Touching
  int tallest = 0;  // the tallest ball image in the list
};

#endif
