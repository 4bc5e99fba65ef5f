// The pointer image the program draws in place of the hidden system pointer.
#ifndef TOLVANE_MOUSE_H
#define TOLVANE_MOUSE_H

#include <SDL.h>

class Mouse {
public:
  // Loads "images/cursor.png"; throws Graphics::AssetError when it cannot.
  Mouse();
  ~Mouse();
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  void Draw();
  void UpdateCoor(int tempx, int tempy);
  int GetX();
  int GetY();

private:
  int x;
  int y;
  SDL_Surface* cursoricon;
};

#endif
