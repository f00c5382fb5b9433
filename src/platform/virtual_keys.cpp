// Names of the virtual-key codes, for event files and their documentation.
#include "platform/virtual_keys.h"

#include <array>
#include <charconv>

namespace quoril::platform {

namespace {

struct NamedKey {
    int code;
    std::string_view name;
};

constexpr NamedKey kNamed[] = {
    {Vk::kBack, "Backspace"}, {Vk::kTab, "Tab"}, {Vk::kReturn, "Return"}, {Vk::kShift, "Shift"},
    {Vk::kControl, "Ctrl"}, {Vk::kAlt, "Alt"}, {Vk::kPause, "Pause"}, {Vk::kCapsLock, "CapsLock"},
    {Vk::kEscape, "Escape"}, {Vk::kSpace, "Space"}, {Vk::kPageUp, "PageUp"}, {Vk::kPageDown, "PageDown"},
    {Vk::kEnd, "End"}, {Vk::kHome, "Home"}, {Vk::kLeft, "Left"}, {Vk::kUp, "Up"}, {Vk::kRight, "Right"},
    {Vk::kDown, "Down"}, {Vk::kInsert, "Insert"}, {Vk::kDelete, "Delete"}, {0x6A, "NumpadMultiply"},
    {0x6B, "NumpadAdd"}, {0x6D, "NumpadSubtract"}, {0x6E, "NumpadDecimal"}, {0x6F, "NumpadDivide"},
    {0x90, "NumLock"}, {0x91, "ScrollLock"}, {0xBA, "Semicolon"}, {0xBB, "Equals"}, {0xBC, "Comma"},
    {0xBD, "Minus"}, {0xBE, "Period"}, {0xBF, "Slash"}, {0xC0, "Grave"}, {0xDB, "LeftBracket"},
    {0xDC, "Backslash"}, {0xDD, "RightBracket"}, {0xDE, "Apostrophe"},
};

} // namespace

std::string keyName(int code)
{
    for (const NamedKey& k : kNamed)
        if (k.code == code)
            return std::string(k.name);
    if (code >= Vk::k0 && code <= Vk::k0 + 9)
        return "Digit" + std::to_string(code - Vk::k0);
    if (code >= Vk::kA && code <= Vk::kA + 25)
        return std::string(1, static_cast<char>('A' + code - Vk::kA));
    if (code >= Vk::kNumpad0 && code <= Vk::kNumpad0 + 9)
        return "Numpad" + std::to_string(code - Vk::kNumpad0);
    if (code >= Vk::kF1 && code <= Vk::kF1 + 23)
        return "F" + std::to_string(code - Vk::kF1 + 1);
    return std::to_string(code);
}

std::optional<int> parseKeyName(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    for (const NamedKey& k : kNamed)
        if (k.name == text)
            return k.code;
    if (text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z')
        return Vk::kA + (text[0] - 'A');
    if (text.size() == 7 && text.substr(0, 6) == "Numpad" && text[6] >= '0' && text[6] <= '9')
        return Vk::kNumpad0 + (text[6] - '0');
    if (text.size() == 6 && text.substr(0, 5) == "Digit" && text[5] >= '0' && text[5] <= '9')
        return Vk::k0 + (text[5] - '0');
    if (text.size() >= 2 && text[0] == 'F' && text[1] >= '1' && text[1] <= '9') {
        int n = 0;
        auto [p, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
        if (ec == std::errc() && p == text.data() + text.size() && n >= 1 && n <= 24)
            return Vk::kF1 + n - 1;
        return std::nullopt;
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    int n = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n, base);
    if (ec != std::errc() || p != text.data() + text.size() || n < 0 || n > 255)
        return std::nullopt;
    return n;
}

} // namespace quoril::platform
