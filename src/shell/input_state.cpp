// Keys, buttons and the pointer turned into the input model.
#include "shell/input_state.h"

#include "platform/virtual_keys.h"

#include <algorithm>

namespace quoril::shell {

namespace Vk = platform::Vk;

// Turns key, button, pointer and wheel events into one table of codes that scripts test. Events
// write the live tables, refreshSnapshot() copies them, and TakePress(), IsDown() and MouseX()
// read the copy, so a new press is not seen until the next refresh. The key map folds keys into
// the button codes, which lets Return and a left click answer the same test. Left, right and
// middle presses from either source pass through one debounce. The host supplies the game time,
// the skip modes and the blocked state.
InputState::InputState(InputHost& host) : m_host(host) { setDefaultKeyMap(false); }

void InputState::setKeyMap(int vk, uint16_t word)
{
    if (valid(vk))
        m_keyMap[static_cast<size_t>(vk)] = word;
}

void InputState::setDefaultKeyMap(bool eraseOnSpace)
{
    // Every word is overwritten, so custom setKeyMap() assignments have to come after this call.
    m_keyMap.fill(KeyBit::kOwn);
    setKeyMap(Vk::kReturn, KeyBit::kOwn | KeyBit::kLeft);
    setKeyMap(Vk::kSpace, KeyBit::kOwn | (eraseOnSpace ? KeyBit::k147 : KeyBit::kLeft));
    setKeyMap(Vk::kEscape, KeyBit::kOwn | KeyBit::k131);
    setKeyMap(Vk::kBack, KeyBit::kOwn | KeyBit::k131);
    setKeyMap(Vk::kTab, KeyBit::kOwn | KeyBit::k135);
}

void InputState::setGameArea(int width, int height)
{
    // At least 1, so an empty size still leaves a game area of one pixel.
    m_areaWidth = std::max(width, 1);
    m_areaHeight = std::max(height, 1);
}

void InputState::press(int code)
{
    if (!valid(code))
        return;
    int32_t t = m_host.pressTime();
    m_down[static_cast<size_t>(code)] = 1;
    // 0 means "never pressed", so a press at game time 0 is stamped 1.
    m_pressTime[static_cast<size_t>(code)] = t == 0 ? 1 : t;
    ++m_pressCount;
}

void InputState::release(int code)
{
    if (valid(code))
        m_down[static_cast<size_t>(code)] = 0;
}

// Each call restarts the 350 ms interval, even when the press is dropped or belongs to another
// button. Example: a click at 1000 passes and a script then arms left with count 3; clicks at
// 1200, 1400 and 1600 are dropped, the third disarms, and 1800 passes. A press after a longer
// pause, or of a button outside the mask, passes and disarms at once.
bool InputState::passDebounce(uint32_t bit)
{
    int32_t now = m_host.pressTime();
    // Subtracted in 64 bits so that distant times cannot overflow.
    bool recent = m_anyDebounced && int64_t(now) - m_lastDebounced < kDebounceMs;
    m_lastDebounced = now;
    m_anyDebounced = true;
    if ((m_debounceMask & bit) && recent) {
        if (--m_debounceCount <= 0)
            m_debounceMask = 0;
        return false;
    }
    m_debounceMask = 0;
    return true;
}

void InputState::armDebounce(uint32_t mask, int count)
{
    m_debounceMask = mask & 7u;
    m_debounceCount = count;
}

void InputState::skipKeyDown(int vk, bool shiftHeld)
{
    if (m_host.choiceSkip())
        return;
    if (vk == Vk::kShift) {
        if (!capsLockToggle() || m_host.blocked()) {
            m_autoBeforeSkipKey = m_host.autoActive();
            m_host.setSkipMode(2);
        }
    } else if (vk == Vk::kControl) {
        // The auto state is saved before the mode changes, because keyUp() uses it to choose
        // between returning to mode 3 and switching to 0.
        m_autoBeforeSkipKey = m_host.autoActive();
        m_host.setSkipMode(m_ctrlKeyDefault ? 1 : 4);
    } else if (vk == Vk::kCapsLock) {
        m_autoBeforeSkipKey = m_host.autoActive();
        m_host.setSkipMode(0);
    }
}

void InputState::pressMapped(int vk, uint16_t word)
{
    struct Slot {
        uint16_t bit;
        int code;
    };
    // These codes bypass the debounce, which covers only left, right and middle.
    static constexpr Slot kPlain[] = {{KeyBit::k132, Code::kMapped132}, {KeyBit::k133, Code::kMapped133},
        {KeyBit::k134, Code::kMapped134}, {KeyBit::k135, Code::kMapped135}, {KeyBit::k147, Code::kErase}};
    for (const Slot& s : kPlain)
        if (word & s.bit)
            press(s.code);
    // The bit is tested first, so passDebounce() restarts its interval only for keys that really
    // act as this button.
    if ((word & KeyBit::kLeft) && passDebounce(1)) {
        if (!m_host.choiceSkip())
            m_host.skipModesOff();
        press(Code::kLeft);
    }
    if ((word & KeyBit::k131) && passDebounce(2)) {
        if (!m_host.choiceSkip())
            m_host.skipModesOff();
        press(Code::kRight);
    }
    if ((word & KeyBit::kMiddle) && passDebounce(4))
        press(Code::kMiddle);
}

void InputState::keyDown(int vk, bool repeat, bool shiftHeld)
{
    if (!valid(vk))
        return;
    m_lastKey = vk;
    // Auto-repeat must not flip the toggle, or holding the key would make it flicker.
    if (vk == Vk::kCapsLock && !repeat)
        m_caps = !m_caps;
    if (!repeat)
        skipKeyDown(vk, shiftHeld);
    uint16_t word = m_keyMap[static_cast<size_t>(vk)];
    if (word & (KeyBit::kLeft | KeyBit::k131 | KeyBit::k132 | KeyBit::k133 | KeyBit::k134 | KeyBit::k135))
        m_keyboardMode = true;
    // The last key, the Caps Lock toggle, the skip keys and keyboard mode are handled above, so
    // they keep working while keyboard processing is off; only presses are suppressed.
    if (!m_keyboardOn)
        return;
    if ((m_keyConfig & 1u) && vk == Vk::kTab) {
        if (shiftHeld) {
            press(Code::kPrevious);
            press(Code::kMapped134);
        } else {
            press(Code::kNext);
            press(Code::kMapped135);
        }
    }
    // A key with the own-code bit is stamped again on each auto-repeat, so holding it yields fresh
    // presses. Without the bit, only the first key-down registers its own code.
    if (!repeat || (word & KeyBit::kOwn)) {
        bool pass = true;
        if (vk == Vk::kF19)
            pass = passDebounce(1);
        else if (vk == Vk::kF20)
            pass = passDebounce(2);
        else if (vk == Vk::kMiddleAlias)
            pass = passDebounce(4);
        if (pass)
            press(vk);
    }
    pressMapped(vk, word);
}

// Does not test whether the keyboard is on, so a key held when processing was switched off still
// gets released.
void InputState::keyUp(int vk)
{
    if (!valid(vk))
        return;
    if (!m_host.choiceSkip()) {
        if (vk == Vk::kShift || vk == Vk::kControl)
            m_host.setSkipMode(m_autoBeforeSkipKey ? 3 : 0);
        else if (vk == Vk::kCapsLock)
            m_host.setSkipMode(0);
    }
    release(vk);
    uint16_t word = m_keyMap[static_cast<size_t>(vk)];
    struct Slot {
        uint16_t bit;
        int code;
    };
    static constexpr Slot kAll[] = {{KeyBit::kLeft, Code::kLeft}, {KeyBit::k131, Code::kRight},
        {KeyBit::k132, Code::kMapped132}, {KeyBit::k133, Code::kMapped133}, {KeyBit::k134, Code::kMapped134},
        {KeyBit::k135, Code::kMapped135}, {KeyBit::kMiddle, Code::kMiddle}, {KeyBit::k147, Code::kErase}};
    for (const Slot& s : kAll)
        if (word & s.bit)
            release(s.code);
    if ((m_keyConfig & 1u) && vk == Vk::kTab) {
        release(Code::kNext);
        release(Code::kPrevious);
    }
}

bool InputState::buttonDown(Button button, int x, int y)
{
    // The position has to be stored first, because mouseInGameArea() judges the stored one.
    mouseMove(x, y);
    m_keyboardMode = false;
    if (!mouseInGameArea()) {
        release(Code::kLeft);
        release(Code::kRight);
        release(Code::kMiddle);
        return false;
    }
    uint32_t bit = button == Button::Left ? 1u : button == Button::Right ? 2u : 4u;
    int code = button == Button::Left ? Code::kLeft : button == Button::Right ? Code::kRight : Code::kMiddle;
    if (button != Button::Middle && !m_host.choiceSkip())
        m_host.skipModesOff();
    if (passDebounce(bit))
        press(code);
    // True even when the debounce dropped the press: capture depends only on where the click fell.
    return true;
}

void InputState::buttonUp(Button button)
{
    release(button == Button::Left ? Code::kLeft : button == Button::Right ? Code::kRight : Code::kMiddle);
}

void InputState::mouseMove(int x, int y)
{
    m_keyboardMode = false;
    m_mouseInside = true;
    m_mouseX = x;
    m_mouseY = y;
    // The presentation maps client pixels to the game picture.
    if (const graphics::PointerMapping* mapping = m_host.pointerMapping()) {
        graphics::PagePoint p = mapping->windowToPage(x, y);
        m_gameX = p.x;
        m_gameY = p.y;
    } else {
        m_gameX = x;
        m_gameY = y;
    }
}

void InputState::wheel(int direction)
{
    int32_t t = m_host.pressTime();
    if (direction > 0)
        m_wheelUp = t;
    else if (direction < 0)
        m_wheelDown = t;
}

// Press times stay, so a press made just before the change can still be taken.
void InputState::focusChanged() { m_down.fill(0); }

void InputState::refreshSnapshot()
{
    m_snapDown = m_down;
    m_snapPressTime = m_pressTime;
    m_snapMouseX = m_gameX;
    m_snapMouseY = m_gameY;
}

// The comparison is strict: with now 1000 and the 60 ms window, since is 940, so a press at 940 is
// refused and one at 941 is taken. Returns 0 for no press, an invalid code or blocked input.
int32_t InputState::takePressSince(int code, int64_t since)
{
    if (!valid(code) || m_host.blocked())
        return 0;
    auto i = static_cast<size_t>(code);
    int32_t t = m_snapPressTime[i];
    if (t == 0 || int64_t(t) <= since)
        return 0;
    // Both tables are cleared; otherwise the next refresh would bring the same press back.
    m_snapPressTime[i] = 0;
    m_pressTime[i] = 0;
    return t;
}

int32_t InputState::TakePress(int code, int32_t now)
{
    return takePressSince(code, int64_t(now) - kTakeWindowMs);
}

bool InputState::downOrPressedWithin(int code, int32_t now, int32_t withinMs) const
{
    if (!valid(code) || m_host.blocked())
        return false;
    auto i = static_cast<size_t>(code);
    if (m_snapDown[i])
        return true;
    int32_t t = m_snapPressTime[i];
    // A press at 1000 counts at 1014 but not at 1015 with the 15 ms window, and a stamp later than
    // now does not count.
    return t != 0 && int64_t(now) - t < withinMs && int64_t(now) >= t;
}

bool InputState::IsDown(int code, int32_t now) const { return downOrPressedWithin(code, now, kDownWindowMs); }

void InputState::setMousePosition(int32_t x, int32_t y)
{
    if (x == -10000) {
        m_gameX = m_mouseX;
        m_gameY = m_mouseY;
    } else {
        m_gameX = x;
        m_gameY = y;
    }
    // The snapshot is written too, so a script reads the new position in the same cycle.
    m_snapMouseX = m_gameX;
    m_snapMouseY = m_gameY;
}

bool InputState::mouseInGameArea() const
{
    if (const graphics::PointerMapping* mapping = m_host.pointerMapping())
        return m_mouseInside && mapping->insidePicture(m_mouseX, m_mouseY);
    return m_mouseInside && m_mouseX >= 0 && m_mouseY >= 0 && m_mouseX < m_areaWidth && m_mouseY < m_areaHeight;
}

// The key map, Caps Lock toggle, press count, last key and pointer positions survive.
void InputState::reset()
{
    m_down.fill(0);
    m_pressTime.fill(0);
    m_snapDown.fill(0);
    m_snapPressTime.fill(0);
    m_keyboardOn = true;
    m_keyboardMode = false;
    m_debounceMask = 0;
    m_debounceCount = 0;
    m_wheelUp = m_wheelDown = 0;
}

bool InputState::keyboardOff()
{
    bool was = m_keyboardOn;
    m_keyboardOn = false;
    return was;
}

bool InputState::capsLockToggle() const { return m_caps && !m_host.blocked(); }

} // namespace quoril::shell
