// What a person asks of the game, whichever way it reaches a frame: from
// SDL's event queue (input/event_queue.h) or from a recording played back.
// The frame acts on these, the recorder writes them, the player reads them.
#ifndef TOLVANE_INPUT_H
#define TOLVANE_INPUT_H

#include <cstdint>
#include <vector>

struct Input {
  enum class Kind : std::uint8_t {
    kMove,   // the pointer went to the pixel (x, y)
    kLeft,   // the left button went down: a ball where the pointer is
    kRight,  // the right button went down: every ball cleared
    kEnd,    // Escape, the window closed, the page's End button
    // What steers a replay being watched, which a game ignores: Space
    // pauses and resumes, the right arrow steps a frame, F plays on unpaced.
    kPause,
    kStep,
    kFast,
  };
  Kind kind;
  std::uint16_t x = 0, y = 0;  // kMove

  bool operator==(const Input& other) const { return kind == other.kind && x == other.x && y == other.y; }
};

// One frame's inputs, in the order they came.
using Inputs = std::vector<Input>;

#endif
