// SDL clipboard text; SDL hands out a copy that we must free.
#include "platform/sdl/sdl_clipboard.h"

#include <SDL.h>

namespace quoril::platform {

std::optional<std::string> SdlClipboard::text()
{
    if (!SDL_HasClipboardText())
        return std::nullopt;
    char* raw = SDL_GetClipboardText();
    if (!raw)
        return std::nullopt;
    std::string out = raw;
    SDL_free(raw);
    return out;
}

bool SdlClipboard::setText(const std::string& utf8) { return SDL_SetClipboardText(utf8.c_str()) == 0; }

} // namespace quoril::platform
