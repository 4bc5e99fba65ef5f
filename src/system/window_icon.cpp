// The window's icon, read from its file and handed to the platform.
#include "system/window_icon.h"

#include "platform/platform.h"
#include "system/png_file.h"

namespace WindowIcon {

void Set() {
  SDL_Surface* icon = Png::Read(kFile);
  if (icon == nullptr) {
    SDL_ClearError();  // nothing anyone needs to hear about
    return;
  }
  Platform::SetWindowIcon(icon);
  SDL_FreeSurface(icon);  // SDL keeps what it needs of it
}

}  // namespace WindowIcon
