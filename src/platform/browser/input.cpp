// In the browser: the page's pointer, touch and key input, fed into SDL's event queue.
//
// The page (web/page/input.js) turns its events into canvas pixels and SDL's
// buttons and calls these functions. They hand them to SDL through the same
// calls SDL's own video drivers make for a window's input, so SDL keeps its
// pointer state and its queue as on the desktop, and the game takes its
// inputs from that queue as ever (src/input/event_queue.cpp).
#include <SDL.h>
#include <emscripten.h>

// SDL's entry points for a driver's input (src/events/SDL_events_c.h in its
// source), in the library we link.
extern "C" {
int SDL_PrivateMouseMotion(Uint8 buttonstate, int relative, Sint16 x, Sint16 y);
int SDL_PrivateMouseButton(Uint8 state, Uint8 button, Sint16 x, Sint16 y);
int SDL_PrivateKeyboard(Uint8 state, SDL_keysym* key);
int SDL_PrivateQuit(void);
}

extern "C" {

// The pointer is at canvas pixel (x, y).
EMSCRIPTEN_KEEPALIVE void web_pointer_moved(int x, int y) {
  SDL_PrivateMouseMotion(SDL_GetMouseState(nullptr, nullptr), 0, static_cast<Sint16>(x), static_cast<Sint16>(y));
}

// SDL button `button` (1 left, 3 right) went down (`pressed` nonzero) or up,
// where the pointer is.
EMSCRIPTEN_KEEPALIVE void web_button(int button, int pressed) {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  SDL_PrivateMouseButton(pressed ? SDL_PRESSED : SDL_RELEASED, static_cast<Uint8>(button), static_cast<Sint16>(x),
                         static_cast<Sint16>(y));
}

// A key with SDL key symbol `sym` went down or up.
EMSCRIPTEN_KEEPALIVE void web_key(int sym, int pressed) {
  SDL_keysym key = {};
  key.sym = static_cast<SDLKey>(sym);
  SDL_PrivateKeyboard(pressed ? SDL_PRESSED : SDL_RELEASED, &key);
}

// The page's End button: a request to quit, as closing the window is.
EMSCRIPTEN_KEEPALIVE void web_quit() { SDL_PrivateQuit(); }

}  // extern "C"
