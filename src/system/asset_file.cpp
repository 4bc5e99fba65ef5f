// Opening the files the program reads, safely: never blocking, regular files only.
#include "system/asset_file.h"

#include "platform/platform.h"

namespace AssetFile {

// How a file is opened safely differs between systems: the platform says.
SDL_RWops* Open(const std::string& filename) { return Platform::OpenFile(filename); }

}  // namespace AssetFile
