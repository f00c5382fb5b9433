// The virtual-key codes that input and scripts speak (0..255), their names
// in event files, and the keys the engine tests by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quoril::platform {

namespace Vk {
inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kAlt = 0x12;
inline constexpr int kPause = 0x13;
inline constexpr int kCapsLock = 0x14;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kPageUp = 0x21;
inline constexpr int kPageDown = 0x22;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kInsert = 0x2D;
inline constexpr int kDelete = 0x2E;
inline constexpr int k0 = 0x30; // '0'..'9' are 0x30..0x39
inline constexpr int kA = 0x41; // 'A'..'Z' are 0x41..0x5A
inline constexpr int kNumpad0 = 0x60; // numeric keypad 0..9 are 0x60..0x69
inline constexpr int kF1 = 0x70; // F1..F24 are 0x70..0x87
inline constexpr int kF16 = 0x7F;
inline constexpr int kF19 = 0x82; // shares its code with the left button
inline constexpr int kF20 = 0x83; // shares its code with the right button
inline constexpr int kMiddleAlias = 0x88; // shares its code with the middle button
inline constexpr int kCount = 256;
constexpr int f(int n) { return kF1 + n - 1; }
constexpr int letter(char c) { return kA + (c - 'A'); }
constexpr int numpad(int n) { return kNumpad0 + n; }
} // namespace Vk

// The name of a code in event files ("Return", "A", "Digit1", "F5", "Numpad8");
// codes without a name are written as decimal numbers.
std::string keyName(int code);
// A name as keyName writes it, or a decimal or 0x-hexadecimal number
// 0..255; nullopt for anything else.
std::optional<int> parseKeyName(std::string_view text);

} // namespace quoril::platform
