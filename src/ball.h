// A ball: its motion, its bounces off the floor and side walls, its collisions
// with other balls, and the list of live balls.
#ifndef TOLVANE_BALL_H
#define TOLVANE_BALL_H

#include <SDL.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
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
  // increasing index; good until the next call.
  struct Indices {
    const int* first;
    const int* last;
    const int* begin() const { return first; }
    const int* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
  };
  Indices Touching(int index);

private:
  // The balls filed in one cell, in no particular order, with copies of
  // their positions and half image heights laid out side by side so that
  // several can be tested at once.
  struct Cell {
    std::vector<int> ids;
    std::vector<float> xs, ys;
    std::vector<int> halves;
  };

  static int Column(double x);
  static int Row(double y);
  static int CellOf(const Ball& ball);
  void File(int index);
  void Unfile(int index);
  int* Gather(const Cell& cell, float x, float y, int half, int* out) const;
  Indices InIndexOrder(int index, const int* last);

  const std::vector<Ball*>* balls = nullptr;
  std::vector<Cell> cells;
  std::vector<int> cellOf, slotOf;  // per ball: where it is filed
  // Scratch space for Touching: the balls found, one bit per ball, and the
  // balls found in index order.
  std::vector<int> found;
  std::vector<std::uint64_t> marks;
  std::vector<int> near;
  int tallest = 0;  // the tallest ball image in the list
};

// Draws the balls of one pass, in list order, on a second thread while the
// first works out collisions. A ball's place is final for the frame once it
// has moved and met the walls, since collisions change only speeds, so it
// can be drawn from then on: the blits are the very blits, in the very order,
// of drawing each ball in its own turn. Blitting onto the display surface
// touches only memory; the caller makes no other SDL call and draws nothing
// else until the painter is gone.
class BallPainter {
public:
  explicit BallPainter(const std::vector<Ball*>& balls);
  // Waits until every ball handed over has been drawn.
  ~BallPainter();
  BallPainter(const BallPainter&) = delete;
  BallPainter& operator=(const BallPainter&) = delete;

  // Ball `index` is in its place for this frame; indices come in list order.
  void Ready(int index);

private:
  void Paint();
  void Publish(int count, bool last);

  const std::vector<Ball*>& balls;
  std::mutex lock;
  std::condition_variable moved;
  int ready = 0;  // balls [0, ready) may be drawn
  bool closing = false;
  std::thread painter;  // not started for a few balls: they are drawn in turn
};

#endif
