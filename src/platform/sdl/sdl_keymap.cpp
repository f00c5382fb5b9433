// SDL scancodes to the engine's virtual-key codes (the table is written
// out in docs/input.md).
#include "platform/sdl/sdl_keymap.h"

#include "platform/virtual_keys.h"

namespace quoril::platform {

// The tests run in order and the first match wins, so a key that types a plain letter or digit
// never reaches the tests by position. The result is 0 when nothing matches.
int virtualKeyFor(SDL_Scancode code, SDL_Keycode key)
{
    // Letters and digits follow the keyboard layout, as the player reads
    // them on the keys; everything else goes by position.
    if (key >= SDLK_a && key <= SDLK_z)
        return Vk::kA + static_cast<int>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return Vk::k0 + static_cast<int>(key - SDLK_0);
    // SDL numbers F1 to F12 and F13 to F24 in two separate runs, hence two tests; F13 gives
    // Vk::kF1 + 12 and F24 gives Vk::kF1 + 23.
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return Vk::kF1 + (code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24)
        return Vk::kF1 + 12 + (code - SDL_SCANCODE_F13);
    // SDL puts keypad 0 after keypad 9, so it has its own case below. Keypad 5 gives Vk::kNumpad0
    // + 1 + 4. Keypad keys have keycodes of their own, so the digit test above does not take them.
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return Vk::kNumpad0 + 1 + (code - SDL_SCANCODE_KP_1);
    switch (code) {
    case SDL_SCANCODE_BACKSPACE: return Vk::kBack;
    case SDL_SCANCODE_TAB: return Vk::kTab;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Vk::kReturn;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return Vk::kShift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return Vk::kControl;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return Vk::kAlt;
    case SDL_SCANCODE_PAUSE: return Vk::kPause;
    case SDL_SCANCODE_CAPSLOCK: return Vk::kCapsLock;
    case SDL_SCANCODE_ESCAPE: return Vk::kEscape;
    case SDL_SCANCODE_SPACE: return Vk::kSpace;
    case SDL_SCANCODE_PAGEUP: return Vk::kPageUp;
    case SDL_SCANCODE_PAGEDOWN: return Vk::kPageDown;
    case SDL_SCANCODE_END: return Vk::kEnd;
    case SDL_SCANCODE_HOME: return Vk::kHome;
    case SDL_SCANCODE_LEFT: return Vk::kLeft;
    case SDL_SCANCODE_UP: return Vk::kUp;
    case SDL_SCANCODE_RIGHT: return Vk::kRight;
    case SDL_SCANCODE_DOWN: return Vk::kDown;
    case SDL_SCANCODE_INSERT: return Vk::kInsert;
    case SDL_SCANCODE_DELETE: return Vk::kDelete;
    case SDL_SCANCODE_KP_0: return Vk::kNumpad0;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    // Punctuation goes by position, unless the layout has a letter there: on a French keyboard
    // this key types M and has already returned Vk::kA + 12.
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    default: return 0;
    }
}

// Searches upwards through the scancodes, so where several keys share a code the lowest wins:
// Vk::kShift gives the left Shift, Vk::kReturn the main Return key.
SDL_Scancode scancodeFor(int vk)
{
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        auto code = static_cast<SDL_Scancode>(s);
        // The keycode is asked for on every call, so the answer follows the keyboard layout in
        // force at that moment.
        if (virtualKeyFor(code, SDL_GetKeyFromScancode(code)) == vk)
            return code;
    }
    return SDL_SCANCODE_UNKNOWN;
}

} // namespace quoril::platform
