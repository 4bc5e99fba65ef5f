// The pointer image the program draws in place of the hidden system pointer.
#include "mouse.h"

#include "Graphics.h"

Mouse::Mouse() : x(0), y(0), cursoricon(Graphics::LoadOrThrow("images/cursor.png")) {}

Mouse::~Mouse() {
  SDL_FreeSurface(cursoricon);
  cursoricon = nullptr;
}

// The image's top-left pixel is the hot spot, so it goes exactly on the pointer.
void Mouse::Draw() { Graphics::DrawImage(cursoricon, x, y); }

void Mouse::UpdateCoor(int tempx, int tempy) {
  x = tempx;
  y = tempy;
}

int Mouse::GetX() { return x; }
int Mouse::GetY() { return y; }
