// For platforms without SDL_image: PNG files decoded on libpng into the surfaces SDL_image makes.
//
// The page and the Windows build have no SDL_image (and the browser's own
// decoder premultiplies alpha). libpng is lossless, so reading a file with the transforms SDL_image
// 1.2 asks of it (and no gamma correction, which SDL_image never asks for)
// gives the file's exact pixels; the surface around them follows SDL_image's choices:
// a palette for palette images, a colour key where the file marks one colour
// transparent, grey, RGB or RGBA bytes otherwise.
#include "platform/addons/png_image_loader.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace PngImage {

namespace {

void ReadFromStream(png_structp png, png_bytep area, png_size_t size) {
  SDL_RWops* src = static_cast<SDL_RWops*>(png_get_io_ptr(png));
  SDL_RWread(src, area, size, 1);
}

// The colour key of a palette image: the one fully transparent entry when
// every other entry of the tRNS chunk is opaque; -1 when the image needs a
// real alpha channel instead.
int PaletteKey(const png_bytep trans, int num_trans) {
  int key = -1;
  for (int j = 0; j < num_trans; ++j) {
    if (trans[j] == 0) {
      if (key >= 0) return -1;
      key = j;
    } else if (trans[j] != 255) {
      return -1;
    }
  }
  return key;
}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reader() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

// Everything that may longjmp out of libpng, with no object that needs its
// destructor run on the way: the surface is returned through `out`.
const char* Decode(Reader& r, SDL_RWops* src, SDL_Surface*& out, std::vector<png_bytep>& rows) {
  png_structp png = r.png;
  png_infop info = r.info;
  if (setjmp(png_jmpbuf(png))) return "Error reading the PNG file.";
  png_set_read_fn(png, src, ReadFromStream);
  png_read_info(png, info);
  png_uint_32 width, height;
  int bit_depth, color_type, interlace;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, nullptr, nullptr);

  // 8 bits a channel, one byte a pixel at least, grey at full range.
  png_set_strip_16(png);
  png_set_packing(png);
  if (color_type == PNG_COLOR_TYPE_GRAY) png_set_expand(png);

  int key = -1;
  png_color_16p key_colour = nullptr;
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_bytep trans = nullptr;
    int num_trans = 0;
    png_get_tRNS(png, info, &trans, &num_trans, &key_colour);
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
      key = PaletteKey(trans, num_trans);
      if (key < 0) png_set_expand(png);  // several transparent entries, or translucent ones
    } else {
      key = 0;  // the colour is mapped once the surface exists
    }
  }
  if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, nullptr, nullptr);

  // Bytes in file order (R, G, B[, A]) on a little-endian machine; a palette
  // image gets a palette surface. A grey one gets the same masks, on one
  // byte a pixel, and 256 greys below.
  const int channels = png_get_channels(png, info);
  Uint32 rmask = 0, gmask = 0, bmask = 0, amask = 0;
  if (color_type != PNG_COLOR_TYPE_PALETTE) {
    rmask = 0x000000FF;
    gmask = 0x0000FF00;
    bmask = 0x00FF0000;
    amask = channels == 4 ? 0xFF000000 : 0;
  }
  out = SDL_AllocSurface(SDL_SWSURFACE, static_cast<int>(width), static_cast<int>(height), bit_depth * channels,
                         rmask, gmask, bmask, amask);
  if (out == nullptr) return "Out of memory";
  if (key != -1) {
    if (color_type != PNG_COLOR_TYPE_PALETTE) {
      key = static_cast<int>(SDL_MapRGB(out->format, static_cast<Uint8>(key_colour->red),
                                        static_cast<Uint8>(key_colour->green), static_cast<Uint8>(key_colour->blue)));
    }
    SDL_SetColorKey(out, SDL_SRCCOLORKEY, static_cast<Uint32>(key));
  }

  rows.resize(height);
  for (png_uint_32 row = 0; row < height; ++row) {
    rows[row] = static_cast<png_bytep>(out->pixels) + row * out->pitch;
  }
  png_read_image(png, rows.data());

  // The palette: the file's, or 256 greys for a grey image.
  SDL_Palette* palette = out->format->palette;
  if (palette != nullptr) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    if (color_type == PNG_COLOR_TYPE_GRAY) {
      palette->ncolors = 256;
      for (int i = 0; i < 256; ++i) {
        palette->colors[i].r = palette->colors[i].g = palette->colors[i].b = static_cast<Uint8>(i);
      }
    } else if (count > 0) {
      palette->ncolors = count;
      for (int i = 0; i < count; ++i) {
        palette->colors[i].r = colours[i].red;
        palette->colors[i].g = colours[i].green;
        palette->colors[i].b = colours[i].blue;
      }
    }
  }
  return nullptr;
}

}  // namespace

SDL_Surface* LoadPng(SDL_RWops* src) {
  if (src == nullptr) return nullptr;
  const int start = SDL_RWtell(src);
  Reader r;
  // libpng's own handlers: its errors and warnings go to stderr, as on the
  // desktop, where our caller collects them.
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  const char* error = nullptr;
  SDL_Surface* image = nullptr;
  std::vector<png_bytep> rows;
  if (r.png == nullptr) {
    error = "Couldn't allocate memory for PNG file or incompatible PNG dll";
  } else if ((r.info = png_create_info_struct(r.png)) == nullptr) {
    error = "Couldn't create image information for PNG file";
  } else {
    error = Decode(r, src, image, rows);
  }
  if (error != nullptr) {
    SDL_RWseek(src, start, RW_SEEK_SET);
    SDL_FreeSurface(image);
    SDL_SetError("%s", error);
    return nullptr;
  }
  return image;
}

}  // namespace PngImage
