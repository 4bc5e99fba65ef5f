// Running the program's frames in a test: input events as SDL delivers them,
// and a fixture with what start-up gives the frame (pacing, fonts, the
// background, a pointer).
#ifndef TOLVANE_TEST_FRAMES_H
#define TOLVANE_TEST_FRAMES_H

#include "FPS.h"
#include "Graphics.h"
#include "Text.h"
#include "ball.h"
#include "frame.h"
#include "input/event_queue.h"
#include "mouse.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace frames {

inline SDL_Event Key(Uint8 type, SDLKey sym) {
  SDL_Event e{};
  e.type = type;
  e.key.type = type;
  e.key.keysym.sym = sym;
  return e;
}

inline SDL_Event Button(Uint8 type, Uint8 button, int x = 0, int y = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.type = type;
  e.button.button = button;
  e.button.x = static_cast<Uint16>(x);
  e.button.y = static_cast<Uint16>(y);
  return e;
}

inline SDL_Event Press(Uint8 button) { return Button(SDL_MOUSEBUTTONDOWN, button); }

inline SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Uint16>(x);
  e.motion.y = static_cast<Uint16>(y);
  return e;
}

inline SDL_Event Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

// Each test starts with an empty queue, no balls and a fresh pointer at (0, 0).
class FrameTest : public ::testing::Test {
protected:
  // Once per process, as the program does it: a second Text::Init would drop
  // the first one's fonts.
  static void SetUpTestSuite() {
    if (Background != nullptr) return;
    // A target above 1000 frames per second leaves a budget of 0 ms: the
    // frames run unpaced, which is all these tests need of the pacing.
    FPS::Init(1001);
    Text::Init();
    Background = Graphics::LoadOrThrow("images/background.png");
  }

  void SetUp() override {
    SDL_Event stale;
    while (SDL_PollEvent(&stale)) {
    }
    cursor = new Mouse();
  }
  void TearDown() override {
    delete cursor;
    Ball::Delete();
  }

  static bool Push(SDL_Event e) { return SDL_PushEvent(&e) == 0; }
  // An event acted on as a frame acts on it, through SDL's queue (empty
  // but for it).
  void Handle(SDL_Event e) {
    ASSERT_TRUE(Push(e));
    Drain();
  }
  // Every queued event acted on, as at the start of a frame.
  void Drain() {
    Inputs inputs;
    EventQueue::Take(inputs);
    for (const Input& input : inputs) Act(input, cursor, Running);
  }
  // One turn of the main loop with nobody at the controls.
  void Frame() {
    Inputs inputs;
    EventQueue::Take(inputs);
    RunFrame(inputs, cursor, Running);
    FPS::FPS_Cap();
  }

  Mouse* cursor = nullptr;
  bool Running = true;
};

}  // namespace frames

#endif
