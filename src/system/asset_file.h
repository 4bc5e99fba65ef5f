// Opening the files the program reads, safely: never blocking, regular files only.
#ifndef TOLVANE_ASSET_FILE_H
#define TOLVANE_ASSET_FILE_H

#include <SDL.h>

#include <string>

namespace AssetFile {

// An asset file opened for reading, owned by the caller; null, with the
// system's reason in SDL_GetError, when it cannot be opened or is anything
// but a regular file (a directory, a named pipe, a device). Never blocks.
SDL_RWops* Open(const std::string& filename);

}  // namespace AssetFile

#endif
