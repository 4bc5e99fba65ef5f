// PNG files: the header check made before any decoding, and the decode itself.
#ifndef TOLVANE_PNG_FILE_H
#define TOLVANE_PNG_FILE_H

#include <SDL.h>

#include <string>

namespace Png {

// The signature, then the IHDR chunk's length, type, width and height.
constexpr int kHeaderSize = 24;

// Whether the first `got` bytes of a file (`read_error`: errno after reading
// them) start a PNG image of a size we are willing to decode; when not, says
// why in `reason`.
bool AcceptableHeader(const Uint8* head, int got, int read_error, char (&reason)[128]);

// The same for an open file, which is left at its start; sets the SDL error
// when the file will not do.
bool AcceptableHeader(SDL_RWops* file);
// The image in a PNG file as it is, not yet in display format, owned by the
// caller; null when the file cannot be opened, does not pass the header
// check or cannot be decoded (SDL_GetError says why).
SDL_Surface* Read(const std::string& filename);

}  // namespace Png

#endif
