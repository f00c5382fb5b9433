// SDL's keys as the engine's virtual-key codes.
#pragma once

#include <SDL.h>

namespace quoril::platform {

// The virtual key of a physical key, 0 for keys the engine has no code for.
int virtualKeyFor(SDL_Scancode code, SDL_Keycode key);
// The first physical key that gives `vk` (for the key-state query).
SDL_Scancode scancodeFor(int vk);

} // namespace quoril::platform
