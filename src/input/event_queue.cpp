// SDL's event queue as a source of inputs.
#include "input/event_queue.h"

#include <SDL.h>

#include <optional>

namespace EventQueue {

namespace {

Input Of(Input::Kind kind) {
  // Only a move fills in x and y; elsewhere they stay 0, so operator==, which compares them too,
  // finds two left presses equal.
  Input input{};
  input.kind = kind;
  return input;
}

std::optional<Input> KeyInput(SDLKey sym) {
  // Modifiers are not looked at: Shift+F still counts as F.
  switch (sym) {
    case SDLK_ESCAPE:
      return Of(Input::Kind::kEnd);
    case SDLK_SPACE:
      return Of(Input::Kind::kPause);
    case SDLK_RIGHT:
      return Of(Input::Kind::kStep);
    case SDLK_f:
      return Of(Input::Kind::kFast);
    default:
      return std::nullopt;
  }
}

// The input an event is, if it is one.
std::optional<Input> InputOf(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return KeyInput(event.key.keysym.sym);
    case SDL_MOUSEMOTION: {
      Input move = Of(Input::Kind::kMove);
      move.x = event.motion.x;
      move.y = event.motion.y;
      return move;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) return Of(Input::Kind::kLeft);
      if (event.button.button == SDL_BUTTON_RIGHT) return Of(Input::Kind::kRight);
      // Other buttons give no input, nor does the wheel where SDL reports it as buttons 4 and 5.
      return std::nullopt;
    case SDL_QUIT:
      return Of(Input::Kind::kEnd);
    default:
      return std::nullopt;
  }
}

}  // namespace

void Take(Inputs& inputs) {
  SDL_Event event;
  // Polling removes each event, so those that give no input are lost here; `inputs` is not emptied
  // first.
  while (SDL_PollEvent(&event)) {
    if (const std::optional<Input> input = InputOf(event)) inputs.push_back(*input);
  }
}

// Sees SDL_QUIT alone: a waiting Escape does not count, though Take makes kEnd of both.
bool QuitWaiting() { return SDL_QuitRequested() != 0; }

}  // namespace EventQueue
