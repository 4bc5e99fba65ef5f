// A ball: its motion, its bounces off the floor and side walls, its collisions
// with other balls, and the list of live balls.
//
// Precision: every field is a float, but each formula is evaluated in double
// from its float inputs and rounded to float only where it is stored. C++
// would do float arithmetic on float operands, hence the explicit casts. All
// rates are per frame: there is no time step.
#include "ball.h"

#include "Graphics.h"
#include "exact_hypot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <system_error>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::vector<Ball*> Ball::vBall;

namespace {

constexpr double kGravity = 0.65;  // added to yspeed every frame
constexpr double kDrag = 0.9948;   // multiplies xspeed every frame

double D(float v) { return static_cast<double>(v); }

// Contact when the offset between the two images' corners, truncated to whole
// pixels, is no longer than the sum of the two half-heights. Both offsets are
// truncated straight from double, never via float. On plain values, so that
// the grid can apply it to its own copies of the positions.
bool Touch(float x1, float y1, int half1, float x2, float y2, int half2) {
  const int a = static_cast<int>(D(x1) - D(x2));
  const int b = static_cast<int>(D(y1) - D(y2));
  const int r = half1 + half2;
  // Up to r = 2048 the float length test below gives exactly the answer of
  // this integer one, which costs no square root.
  if (r <= 2048) {
    return std::int64_t{a} * a + std::int64_t{b} * b <= std::int64_t{r} * r;
  }
  // hypotf differs between C libraries; this is glibc's, everywhere.
  const float d = ExactHypot(static_cast<float>(a), static_cast<float>(b));
  return r >= d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Where balls live
//
// From the general heap every ball would sit next to its own 4 KB image, so
// that the balls lie 4 KB apart; the collision pass reads the fields of dozens
// of balls for every ball, and that spacing makes each read a cache miss. So
// balls are packed into blocks of their own. When the last ball goes, the
// blocks go too, and memory is back where it was before the first click.
// ---------------------------------------------------------------------------

namespace {

class BallStore {
public:
  void* Take() {
    if (free.empty()) Grow();
    void* slot = free.back();
    free.pop_back();
    ++live;
    Unpoison(slot);
    return slot;
  }

  void Give(void* memory) {
    Poison(memory);
    free.push_back(memory);
    if (--live == 0) {
      std::vector<void*>().swap(free);
      std::vector<std::unique_ptr<Slot[]>>().swap(blocks);
    }
  }

private:
  struct alignas(Ball) Slot {
    unsigned char bytes[sizeof(Ball)];
  };
  static constexpr std::size_t kBlock = 1024;

  void Grow() {
    free.reserve(free.size() + kBlock);
    blocks.emplace_back(new Slot[kBlock]);
    // Handed out from the front of the block, so that balls made one after
    // the other lie one after the other.
    for (std::size_t i = kBlock; i-- > 0;) {
      Poison(&blocks.back()[i]);
      free.push_back(&blocks.back()[i]);
    }
  }

  // Under AddressSanitizer a free slot stays unreadable, so a ball used after
  // it is deleted is still caught although its memory is not given back.
  static void Poison(void* slot) {
#ifdef __SANITIZE_ADDRESS__
    __asan_poison_memory_region(slot, sizeof(Slot));
#else
    (void)slot;
#endif
  }
  static void Unpoison(void* slot) {
#ifdef __SANITIZE_ADDRESS__
    __asan_unpoison_memory_region(slot, sizeof(Slot));
#else
    (void)slot;
#endif
  }

  std::vector<std::unique_ptr<Slot[]>> blocks;
  std::vector<void*> free;
  std::size_t live = 0;
};

BallStore& Store() {
  static BallStore store;
  return store;
}

}  // namespace

// Nothing derives from Ball, so every request is for one ball.
void* Ball::operator new(std::size_t) { return Store().Take(); }

void Ball::operator delete(void* memory) { Store().Give(memory); }

Ball::Ball(int tx, int ty)
    : x(static_cast<float>(tx)),
      y(static_cast<float>(ty)),
      xspeed(4),
      yspeed(-5),
      mass(5),
      BallIMG(Graphics::LoadOrThrow("images/ball.png")) {}

Ball::~Ball() {
  SDL_FreeSurface(BallIMG);
  BallIMG = nullptr;
}

void Ball::Draw() {
  Graphics::DrawImage(BallIMG, static_cast<int>(x), static_cast<int>(y));
}

// Semi-implicit Euler: each position step uses the speed just stored.
void Ball::Update() {
  yspeed = static_cast<float>(D(yspeed) + kGravity);
  y = static_cast<float>(D(y) + D(yspeed));
  xspeed = static_cast<float>(D(xspeed) * kDrag);
  x = static_cast<float>(D(x) + D(xspeed));
}

// The walls act on a 30x30 box whatever the image. Placement is strict and the
// bounce inclusive, so a ball exactly on a boundary is reversed but not moved;
// no test looks at the direction of motion.
void Ball::CheckWallCollision() {
  const float e = 0.65f;  // the floor's restitution, as a float
  if (D(y) + 30.0 > 600.0) y = 570;
  if (D(y) + 30.0 >= 600.0) yspeed = static_cast<float>(-(D(yspeed) * D(e)));
  if (D(x) + 30.0 >= 800.0) {
    if (D(x) + 30.0 > 800.0) x = 770;
    xspeed = -xspeed;
  }
  if (x <= 0) {
    if (x < 0) x = 0;
    xspeed = -xspeed;
  }
}

int Ball::Getx() { return static_cast<int>(x); }
int Ball::Gety() { return static_cast<int>(y); }

void Ball::CreateOnClick(int mx, int my) {
  std::unique_ptr<Ball> ball(new Ball(mx, my));
  vBall.push_back(ball.get());
  ball.release();
}

void Ball::Delete() {
  for (Ball* ball : vBall) delete ball;
  vBall.clear();
}

bool Ball::CheckBallCollision(Ball* b2) {
  return Touch(x, y, BallIMG->h / 2, b2->x, b2->y, b2->BallIMG->h / 2);
}

// Elastic collision of two smooth discs. In exact arithmetic ball 2's velocity
// changes by -(2 m1 / (m1 + m2)) w n and ball 1's by +(2 m2 / (m1 + m2)) w n,
// where n is the unit vector from ball 1 to ball 2 and w the relative speed
// along it: momentum and energy are kept and the pair leaves separating.
// The line is handled through its slope a = y21 / x21 instead of n.
void Ball::BallCollision(Ball* b2) {
  const float y21 = static_cast<float>(D(b2->y) - D(y));
  float x21 = static_cast<float>(D(b2->x) - D(x));
  const float vx21 = static_cast<float>(D(b2->xspeed) - D(xspeed));
  const float vy21 = static_cast<float>(D(b2->yspeed) - D(yspeed));

  // Only an approaching pair responds. This also returns for two balls at one
  // position (the sum is 0), so nothing below divides by a zero offset then.
  // Most touching pairs are resting or parting, so this test comes before
  // anything else is computed.
  if (D(vx21) * D(x21) + D(vy21) * D(y21) >= 0) return;

  const float R = 1;  // restitution: perfectly elastic
  const float m21 = static_cast<float>(D(b2->mass) / D(mass));
  const float vx_cm = static_cast<float>((D(mass) * D(xspeed) + D(b2->mass) * D(b2->xspeed)) /
                                         (D(mass) + D(b2->mass)));
  const float vy_cm = static_cast<float>((D(mass) * D(yspeed) + D(b2->mass) * D(b2->yspeed)) /
                                         (D(mass) + D(b2->mass)));

  // Keep |x21| at least 1e-12 |y21| so the slope stays finite when the balls
  // are aligned vertically; the horizontal change is then negligible.
  const float fy21 = static_cast<float>(1.0E-12 * std::fabs(D(y21)));
  if (std::fabs(x21) < fy21) {
    const float sign = x21 < 0 ? -1.0f : 1.0f;
    x21 = static_cast<float>(D(fy21) * D(sign));
  }
  if (x21 == 0) {
    // y21 is so tiny that 1e-12 |y21| is 0 in float and the slope would be
    // infinite. This is the vertical alignment in its limit: exchange the
    // vertical velocities as in a head-on collision, keep the horizontal ones.
    const float dvy2 = static_cast<float>(-2.0 * D(vy21) / (1.0 + D(m21)));
    b2->yspeed = static_cast<float>(D(b2->yspeed) + D(dvy2));
    yspeed = static_cast<float>(D(yspeed) - D(m21) * D(dvy2));
  } else {
    const float a = static_cast<float>(D(y21) / D(x21));
    const float dvx2 = static_cast<float>(-2.0 * (D(vx21) + D(a) * D(vy21)) /
                                          ((1.0 + D(a) * D(a)) * (1.0 + D(m21))));
    b2->xspeed = static_cast<float>(D(b2->xspeed) + D(dvx2));
    b2->yspeed = static_cast<float>(D(b2->yspeed) + D(a) * D(dvx2));
    xspeed = static_cast<float>(D(xspeed) - D(m21) * D(dvx2));
    yspeed = static_cast<float>(D(yspeed) - D(a) * D(m21) * D(dvx2));
  }

  // Velocities relative to the centre of mass, scaled by R: where an
  // inelastic R would act. With R = 1 this is the identity up to a last-bit
  // rounding of components far smaller than the centre-of-mass speed.
  xspeed = static_cast<float>((D(xspeed) - D(vx_cm)) * D(R) + D(vx_cm));
  yspeed = static_cast<float>((D(yspeed) - D(vy_cm)) * D(R) + D(vy_cm));
  b2->xspeed = static_cast<float>((D(b2->xspeed) - D(vx_cm)) * D(R) + D(vx_cm));
  b2->yspeed = static_cast<float>((D(b2->yspeed) - D(vy_cm)) * D(R) + D(vy_cm));
}

// ---------------------------------------------------------------------------
// BallGrid
//
// Contact needs |trunc(x1 - x2)| <= r and the same for y, with r the sum of
// the two half-heights, so every ball that can touch lies strictly within
// r + 1 of the other on both axes. Cells are a little larger than a ball;
// positions outside the grid are clamped to its border cells, which keeps
// the cell of a position monotonic in it, so a range query stays complete.
// ---------------------------------------------------------------------------

namespace {

constexpr double kCell = 32;
constexpr int kColumns = 28;  // x from -64 to 832
constexpr int kRows = 40;     // y from -640 to 640
constexpr double kFirstX = -64;
constexpr double kFirstY = -640;

#ifdef __SSE2__
// trunc(p - v) for each of the four floats of v, as Touch takes it.
__m128i TruncatedOffsets(__m128d p, __m128 v) {
  const __m128i low = _mm_cvttpd_epi32(_mm_sub_pd(p, _mm_cvtps_pd(v)));
  const __m128i high = _mm_cvttpd_epi32(_mm_sub_pd(p, _mm_cvtps_pd(_mm_movehl_ps(v, v))));
  return _mm_unpacklo_epi64(low, high);
}
#endif

int Clamped(double cell, int count) {
  if (!(cell > 0)) return 0;  // NaN goes to the first cell too
  if (cell > count - 1) return count - 1;
  return static_cast<int>(cell);
}

}  // namespace

int BallGrid::Column(double x) { return Clamped(std::floor((x - kFirstX) / kCell), kColumns); }
int BallGrid::Row(double y) { return Clamped(std::floor((y - kFirstY) / kCell), kRows); }
int BallGrid::CellOf(const Ball& ball) { return Row(ball.y) * kColumns + Column(ball.x); }

void BallGrid::Build(const std::vector<Ball*>& list) {
  balls = &list;
  cells.resize(kColumns * kRows);
  for (Cell& cell : cells) {
    cell.ids.clear();
    cell.xs.clear();
    cell.ys.clear();
    cell.halves.clear();
  }
  const std::size_t n = list.size();
  cellOf.resize(n);
  slotOf.resize(n);
  marks.assign(n / 64 + 1, 0);
  tallest = 0;
  for (int i = 0; i < static_cast<int>(n); ++i) {
    tallest = std::max(tallest, list[i]->BallIMG->h);
    File(i);
  }
}

// Adds ball `index` to the cell of its current position.
void BallGrid::File(int index) {
  const Ball& ball = *(*balls)[index];
  cellOf[index] = CellOf(ball);
  Cell& cell = cells[cellOf[index]];
  slotOf[index] = static_cast<int>(cell.ids.size());
  cell.ids.push_back(index);
  cell.xs.push_back(ball.x);
  cell.ys.push_back(ball.y);
  cell.halves.push_back(ball.BallIMG->h / 2);
}

// Takes ball `index` out of its cell; the cell's last ball fills the gap.
void BallGrid::Unfile(int index) {
  Cell& cell = cells[cellOf[index]];
  const int slot = slotOf[index];
  const int last = cell.ids.back();
  cell.ids[slot] = last;
  cell.xs[slot] = cell.xs.back();
  cell.ys[slot] = cell.ys.back();
  cell.halves[slot] = cell.halves.back();
  slotOf[last] = slot;
  cell.ids.pop_back();
  cell.xs.pop_back();
  cell.ys.pop_back();
  cell.halves.pop_back();
}

void BallGrid::Move(int index) {
  const Ball& ball = *(*balls)[index];
  if (CellOf(ball) == cellOf[index]) {
    Cell& cell = cells[cellOf[index]];
    cell.xs[slotOf[index]] = ball.x;
    cell.ys[slotOf[index]] = ball.y;
    return;
  }
  Unfile(index);
  File(index);
}

BallGrid::Indices BallGrid::Touching(int index) {
  const Cell& own = cells[cellOf[index]];
  const int slot = slotOf[index];
  const float x = own.xs[slot], y = own.ys[slot];
  const int half = own.halves[slot];
  // Contact needs both offsets strictly within r + 1.
  const double reach = half + tallest / 2 + 1;
  const int left = Column(x - reach), right = Column(x + reach);
  const int top = Row(y - reach), bottom = Row(y + reach);
  // Every ball lies in one cell, so at most every ball is found once, plus
  // the few slots Gather may write past its last find.
  if (found.size() < balls->size() + 4) found.resize(balls->size() + 4);
  int* last = found.data();
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      last = Gather(cells[row * kColumns + column], x, y, half, last);
    }
  }
  return InIndexOrder(index, last);
}

// The all-pairs loop responds to the touching balls by increasing index, so
// they have to come out in that order: they are marked in a bitmap of the
// list and read back, cheaper than sorting a few hundred indices.
BallGrid::Indices BallGrid::InIndexOrder(int index, const int* last) {
  int lowest = static_cast<int>(marks.size()), highest = -1;
  for (const int* other = found.data(); other != last; ++other) {
    if (*other == index) continue;
    marks[*other >> 6] |= std::uint64_t{1} << (*other & 63);
    lowest = std::min(lowest, *other >> 6);
    highest = std::max(highest, *other >> 6);
  }
  if (near.size() < marks.size() * 64 + 4) near.resize(marks.size() * 64 + 4);
  int* out = near.data();
  for (int word = lowest; word <= highest; ++word) {
    std::uint64_t bits = marks[word];
    marks[word] = 0;
    const int base = word * 64;
    // Most words hold a bit or two: four are written unconditionally, and
    // the end advanced only past those that were there, so that the loop
    // does not branch on every bit.
    for (int k = 0; k < 4; ++k) {
      *out = base + __builtin_ctzll(bits | (std::uint64_t{1} << 63));
      out += bits != 0;
      bits &= bits - 1;
    }
    for (; bits != 0; bits &= bits - 1) *out++ = base + __builtin_ctzll(bits);
  }
  return {near.data(), out};
}

// Writes from `out` on the index of every ball of `cell` that passes the
// contact test against a ball at (x, y) with half height `half`; returns the
// new end. It may write up to three slots past that end.
int* BallGrid::Gather(const Cell& cell, float x, float y, int half, int* out) const {
  const int count = static_cast<int>(cell.ids.size());
  const int* ids = cell.ids.data();
  int k = 0;
#ifdef __SSE2__
  // Four balls at a time, with the very operations of Touch: each offset is
  // taken in double and truncated to int, then a*a + b*b <= r*r in integers.
  // The squares are summed from 16-bit magnitudes, which is exact while every
  // r fits in 2048: a magnitude past 32767 saturates and still fails the test.
  if (half + tallest / 2 <= 2048) {
    const __m128d px = _mm_set1_pd(D(x)), py = _mm_set1_pd(D(y));
    const __m128i ph = _mm_set1_epi32(half);
    const __m128i zero = _mm_setzero_si128();
    for (; k + 4 <= count; k += 4) {
      const __m128i a = TruncatedOffsets(px, _mm_loadu_ps(&cell.xs[k]));
      const __m128i b = TruncatedOffsets(py, _mm_loadu_ps(&cell.ys[k]));
      __m128i ab = _mm_packs_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
      ab = _mm_max_epi16(ab, _mm_subs_epi16(zero, ab));  // |a|, |b|
      const __m128i d2 = _mm_madd_epi16(ab, ab);
      // r is below 32768, so as 16-bit pairs it reads (r, 0): madd gives r*r.
      const __m128i r = _mm_add_epi32(
          ph, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&cell.halves[k])));
      const int miss = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(d2, _mm_madd_epi16(r, r))));
      // Each index is written, and kept by moving on past it only if it hit:
      // whether a ball touches is a coin toss in a heap, too dear to branch on.
      for (int lane = 0; lane < 4; ++lane) {
        *out = ids[k + lane];
        out += ((miss >> lane) & 1) ^ 1;
      }
    }
  }
#endif
  for (; k < count; ++k) {
    *out = ids[k];
    out += Touch(x, y, half, cell.xs[k], cell.ys[k], cell.halves[k]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// BallPainter
// ---------------------------------------------------------------------------

namespace {

// Below this many balls drawing costs less than starting a thread.
constexpr std::size_t kPaintedApart = 512;
// Balls are handed over this many at a time: waking the painter for every
// ball would cost more than drawing it.
constexpr int kPaintBatch = 256;

}  // namespace

BallPainter::BallPainter(const std::vector<Ball*>& list) : balls(list) {
  // Asked once: the answer is read from the system on every call.
  static const bool spareCore = std::thread::hardware_concurrency() >= 2;
  if (balls.size() < kPaintedApart || !spareCore) return;
  try {
    painter = std::thread(&BallPainter::Paint, this);
  } catch (const std::system_error&) {
    // No thread to be had: every ball is drawn in its turn instead.
  }
}

BallPainter::~BallPainter() {
  if (painter.joinable()) {
    Publish(static_cast<int>(balls.size()), true);
    painter.join();
  }
}

void BallPainter::Ready(int index) {
  if (!painter.joinable()) {
    balls[index]->Draw();
  } else if ((index + 1) % kPaintBatch == 0) {
    Publish(index + 1, false);
  }
}

void BallPainter::Publish(int count, bool last) {
  {
    std::lock_guard<std::mutex> guard(lock);
    ready = count;
    closing = last;
  }
  moved.notify_one();
}

void BallPainter::Paint() {
  int drawn = 0;
  for (;;) {
    std::unique_lock<std::mutex> guard(lock);
    moved.wait(guard, [&] { return ready > drawn || closing; });
    const int upto = ready;
    const bool last = closing;
    guard.unlock();
    while (drawn < upto) balls[drawn++]->Draw();
    if (last) return;
  }
}
