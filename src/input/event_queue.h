// SDL's event queue as a source of inputs: the one place that turns SDL's
// events into the game's.
#ifndef TOLVANE_EVENT_QUEUE_H
#define TOLVANE_EVENT_QUEUE_H

#include "input/input.h"

namespace EventQueue {

// Takes every event waiting in the queue and appends the inputs among them
// to `inputs`, in order: the pointer's moves, presses of the left and right
// buttons (the ball goes where the last move left the pointer, not where the
// press says), Escape and requests to quit, and a replay's keys.
void Take(Inputs& inputs);

// Whether a request to quit waits in the queue, looked at without taking
// anything from it: for a loop that does not take from the queue, such as
// a check of a recording, which still ends on Ctrl+C.
bool QuitWaiting();

}  // namespace EventQueue

#endif
