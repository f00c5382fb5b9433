// The input model: 256 input codes with down flags and press times, the
// per-cycle snapshot the scripts test, the key map that folds keys into the
// shared button codes, the click debounce, the skip keys and Caps Lock.
#pragma once

#include "graphics/pointer_mapping.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quoril::shell {

// Shared input codes above the keyboard's.
namespace Code {
inline constexpr int kNext = 128;     // Tab when the key configuration asks for it
inline constexpr int kPrevious = 129; // Shift+Tab likewise
inline constexpr int kLeft = 130;     // left button (decide), shares its code with F19
inline constexpr int kRight = 131;    // right button (cancel / menu), shares its code with F20
inline constexpr int kMapped132 = 132;
inline constexpr int kMapped133 = 133;
inline constexpr int kMapped134 = 134;
inline constexpr int kMapped135 = 135; // Tab by default
inline constexpr int kMiddle = 136;    // middle button, shares its code with 0x88
inline constexpr int kErase = 147;     // the space key with "ERASEONSPACE"
} // namespace Code

// Bits of a key-map word.
namespace KeyBit {
inline constexpr uint16_t kOwn = 1 << 0;
inline constexpr uint16_t kLeft = 1 << 1;
inline constexpr uint16_t k131 = 1 << 2;
inline constexpr uint16_t k132 = 1 << 3;
inline constexpr uint16_t k133 = 1 << 4;
inline constexpr uint16_t k134 = 1 << 5;
inline constexpr uint16_t k135 = 1 << 6;
inline constexpr uint16_t kMiddle = 1 << 7;
inline constexpr uint16_t k147 = 1 << 8;
} // namespace KeyBit

// What input needs from the scheduling cycle and the requests.
class InputHost {
public:
    virtual ~InputHost() = default;
    // The game time presses are stamped with (the current cycle's).
    virtual int32_t pressTime() = 0;
    virtual bool choiceSkip() = 0;
    // Auto mode, or auto mode by Caps Lock, is on.
    virtual bool autoActive() = 0;
    virtual void setSkipMode(int mode) = 0;
    // Skip and auto modes off, as a button press does.
    virtual void skipModesOff() = 0;
    // The system-menu lock is in force (nothing is answered then).
    virtual bool blocked() = 0;
    // How client pixels map to game pixels; nullptr: they are the same, and
    // the game area is the one set with setGameArea.
    virtual const graphics::PointerMapping* pointerMapping() { return nullptr; }
};

class InputState {
public:
    static constexpr int kCodes = 256;
    static constexpr int32_t kTakeWindowMs = 60;
    static constexpr int32_t kDownWindowMs = 15;
    static constexpr int32_t kDebounceMs = 350;

    explicit InputState(InputHost& host);

    // Settings read at start-up: "CTRLKEYDEF", the key configuration word
    // (bit 0: Tab and Shift+Tab press 128/135 and 129/134) and the key map.
    void setCtrlKeyDefault(bool on) { m_ctrlKeyDefault = on; }
    void setKeyConfig(uint32_t word) { m_keyConfig = word; }
    void setKeyMap(int vk, uint16_t word);
    uint16_t keyMap(int vk) const { return vk >= 0 && vk < kCodes ? m_keyMap[static_cast<size_t>(vk)] : 0; }
    // The built-in map: Return and Space decide (130), Escape and Backspace
    // cancel (131), Tab is 135; every key registers its own code too.
    void setDefaultKeyMap(bool eraseOnSpace);
    // The size of the game area in client pixels (presses outside release
    // the buttons instead).
    void setGameArea(int width, int height);

    // Window events.
    void keyDown(int vk, bool repeat, bool shiftHeld);
    void keyUp(int vk);
    enum class Button { Left, Right, Middle };
    // Returns whether the window should capture the pointer.
    bool buttonDown(Button button, int x, int y);
    void buttonUp(Button button);
    void mouseMove(int x, int y);
    void mouseLeave() { m_mouseInside = false; }
    void wheel(int direction);
    void focusChanged();

    // The cycle's snapshot of the down flags, press times and position.
    void refreshSnapshot();
    // The pending press of `code` if it happened less than 60 ms before
    // `now`; taking it clears it in the snapshot and the live table.
    int32_t TakePress(int code, int32_t now);
    // The press if its time is after `since` (the cycle's form).
    int32_t takePressSince(int code, int64_t since);
    // Held in the snapshot, or pressed less than 15 ms before `now`.
    bool IsDown(int code, int32_t now) const;
    bool downOrPressedWithin(int code, int32_t now, int32_t withinMs) const;

    int32_t MouseX() const { return m_snapMouseX; }
    int32_t MouseY() const { return m_snapMouseY; }
    // Sets the stored position (game coordinates); x = -10000 takes the
    // position of the last real pointer event.
    void setMousePosition(int32_t x, int32_t y);
    int32_t clientMouseX() const { return m_mouseX; }
    int32_t clientMouseY() const { return m_mouseY; }
    bool mouseInGameArea() const;

    // Clears every table and switches keyboard processing on.
    void reset();
    // Returns whether it was on.
    bool keyboardOff();
    bool keyboardOn() const { return m_keyboardOn; }
    bool keyboardMode() const { return m_keyboardMode; }
    int lastKey() const { return m_lastKey; }
    // The area poll takes the last key; clearing the areas discards it.
    int takeLastKey() { return std::exchange(m_lastKey, 0); }
    void setKeyboardMode(bool on) { m_keyboardMode = on; }
    int32_t pressCount() const { return m_pressCount; }
    int32_t wheelUpTime() const { return m_wheelUp; }
    int32_t wheelDownTime() const { return m_wheelDown; }

    // Our own Caps Lock toggle: each Caps Lock press flips it; scripts and
    // the skip logic set it. Hidden (off) while input is blocked.
    bool capsLockToggle() const;
    void setCapsLockToggle(bool on) { m_caps = on; }
    void setCapsLockFromSystem(bool on) { m_caps = on; }

    // Arms the debounce: mask bits 1 left, 2 right, 4 middle; count presses.
    void armDebounce(uint32_t mask, int count);
    uint32_t debounceMask() const { return m_debounceMask; }

    bool downLive(int code) const { return valid(code) && m_down[static_cast<size_t>(code)]; }

private:
    static bool valid(int code) { return code >= 0 && code < kCodes; }
    void press(int code);
    void release(int code);
    // False when the press of a debounced button is to be dropped.
    bool passDebounce(uint32_t bit);
    void pressMapped(int vk, uint16_t word);
    void skipKeyDown(int vk, bool shiftHeld);

    InputHost& m_host;
    std::array<uint8_t, kCodes> m_down {};
    std::array<int32_t, kCodes> m_pressTime {};
    std::array<uint8_t, kCodes> m_snapDown {};
    std::array<int32_t, kCodes> m_snapPressTime {};
    std::array<uint16_t, kCodes> m_keyMap {};
    uint32_t m_keyConfig = 0;
    bool m_ctrlKeyDefault = false;
    int m_lastKey = 0;
    int32_t m_pressCount = 0;
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    int32_t m_gameX = 0;
    int32_t m_gameY = 0;
    int32_t m_snapMouseX = 0;
    int32_t m_snapMouseY = 0;
    bool m_mouseInside = false;
    bool m_keyboardMode = false;
    bool m_keyboardOn = true;
    bool m_caps = false;
    bool m_autoBeforeSkipKey = false;
    uint32_t m_debounceMask = 0;
    int m_debounceCount = 0;
    int32_t m_lastDebounced = 0;
    bool m_anyDebounced = false;
    int32_t m_wheelUp = 0;
    int32_t m_wheelDown = 0;
    int m_areaWidth = 640;
    int m_areaHeight = 480;
};

} // namespace quoril::shell
