// SDL start-up probe.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

namespace quoril::platform {

bool SdlPlatform::displayAvailable()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    bool ok = SDL_GetNumVideoDisplays() > 0;
    // Balances the successful start above; SDL counts these, so video already in use elsewhere
    // stays up.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

} // namespace quoril::platform
