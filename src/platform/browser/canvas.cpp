// In the browser: puts a flipped frame on the page's canvas.
//
// SDL runs on its dummy video driver here, so the screen is a plain 32-bit
// buffer in our memory (bytes B, G, R and an unused fourth in each pixel)
// and SDL_Flip shows nothing. So after SDL's own flip, the finished frame
// is copied once into R, G, B, A
// order, opaque, and handed to the canvas whole with putImageData, which
// draws those bytes as they are. So the canvas holds exactly the pixels the
// desktop's window shows.
#include "platform/browser/canvas.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The canvas's bytes for the last frame; kept between frames so that no
// frame allocates.
std::vector<std::uint32_t> rgba;

// 0x00RRGGBB (B, G, R, X in memory) to R, G, B, 255 in memory.
void ToCanvasOrder(const SDL_Surface* screen) {
  rgba.resize(static_cast<std::size_t>(screen->w) * screen->h);
  std::uint32_t* out = rgba.data();
  for (int y = 0; y < screen->h; ++y) {
    const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(screen->pixels) + y * screen->pitch);
    for (int x = 0; x < screen->w; ++x) {
      const std::uint32_t p = row[x];
      *out++ = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
  }
}

EM_JS(void, PutOnCanvas, (const void* pixels, int width, int height), {
  const canvas = Module['canvas'];
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  if (!Module.frameContext) Module.frameContext = canvas.getContext('2d');
  // A view of our memory, read afresh each time: memory growth replaces it.
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
  Module.frameContext.putImageData(new ImageData(bytes, width, height), 0, 0);
});

}  // namespace

namespace Canvas {

void Show(SDL_Surface* screen) {
  if (screen != nullptr && screen->format->BytesPerPixel == 4 && SDL_LockSurface(screen) == 0) {
    ToCanvasOrder(screen);
    SDL_UnlockSurface(screen);
    PutOnCanvas(rgba.data(), screen->w, screen->h);
  }
}

}  // namespace Canvas
