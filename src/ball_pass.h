// The ball pass of a frame: every ball moved, bounced, drawn and collided,
// in list order.
#ifndef TOLVANE_BALL_PASS_H
#define TOLVANE_BALL_PASS_H

class BallDrawer;

// Moves, bounces, draws and collides every ball, in list order, handing each
// ball to `drawer` once it is in its place.
void BallPass(BallDrawer& drawer);
// How the last pass went: how many balls had their collisions worked out
// alongside the next or the last ball's, and how many on their own.
struct BallPassShape {
  int paired;
  int alone;
};
BallPassShape LastBallPass();

#endif
