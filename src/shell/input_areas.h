// Input areas: the clickable rectangles each script thread registers, the
// per-frame click handlers and focus kept in the frame's scratch words, and
// the poll that turns the pointer, the buttons and the keys into at most one
// enter, leave, choose or click handler call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace quoril::shell {

class InputState;

struct InputArea {
    int32_t id = 0;
    int32_t x = 0; // the rectangle, before the thread's area offset
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t onEnter = 0; // NameHash of script functions, 0 for none
    uint32_t onLeave = 0;
    uint32_t onChoose = 0;
    enum State : int32_t { kIdle = 0, kHovered = 1, kChosen = 2 };
    int32_t state = kIdle;
    int32_t depth = 0; // the thread's frame depth at registration
    // 0 not reachable by keyboard; negative the default keyboard focus;
    // positive a key code that chooses the area.
    int32_t key = 0;
    bool keyChosen = false;

    bool contains(int32_t px, int32_t py) const
    {
        return int64_t(x) <= px && px < int64_t(x) + width && int64_t(y) <= py && py < int64_t(y) + height;
    }
};

struct AreaList {
    std::vector<InputArea> areas;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// The area settings of one call frame, kept in its seven scratch words so
// that they go with the frame: handlers for a left click outside every area,
// a right click, a middle click and the extra keys; the focused area and the
// last area focused by keyboard (index + 1, 0 for none); and the
// keyboard-navigation flag.
class AreaFrameSettings {
public:
    explicit AreaFrameSettings(std::span<int32_t, 7> words) : m_w(words) {}

    uint32_t outsideLeft() const { return static_cast<uint32_t>(m_w[0]); }
    uint32_t right() const { return static_cast<uint32_t>(m_w[1]); }
    uint32_t middle() const { return static_cast<uint32_t>(m_w[2]); }
    uint32_t keys() const { return static_cast<uint32_t>(m_w[3]); }
    void setHandlers(uint32_t outsideLeft, uint32_t right, uint32_t middle, uint32_t keys)
    {
        m_w[0] = static_cast<int32_t>(outsideLeft);
        m_w[1] = static_cast<int32_t>(right);
        m_w[2] = static_cast<int32_t>(middle);
        m_w[3] = static_cast<int32_t>(keys);
    }
    int32_t& focused() { return m_w[4]; }
    int32_t& keyboardFocus() { return m_w[5]; }
    int32_t& navigation() { return m_w[6]; }
    void clear()
    {
        for (int32_t& w : m_w)
            w = 0;
    }

private:
    std::span<int32_t, 7> m_w;
};

// One script function for the poll's caller to call, with its arguments in
// parameter order.
struct AreaCall {
    uint32_t function = 0;
    std::vector<int32_t> args;
};

// What one poll reads besides the areas: the thread's frame depth, and the
// button flags and the last key it took for this poll.
struct AreaPollInput {
    int32_t depth = 0;
    bool left = false;
    bool right = false;
    bool middle = false;
    int lastKey = 0;
};

// The area lists of every thread, keyed by the thread's serial number; the list
// that menu mode moves aside while its screen uses areas of its own.
class InputAreas {
public:
    AreaList& listOf(uint64_t thread) { return m_lists[thread]; }
    const AreaList* find(uint64_t thread) const;
    // The thread is gone: its areas go with it.
    void forget(uint64_t thread);
    void clear(uint64_t thread);

    // Menu mode: the thread's areas go aside (the menu registers its own)
    // and come back, the menu's areas freed, when it ends.
    void moveAside(uint64_t thread);
    void putBack();
    // A load leaves menu mode without its screen: the moved list is dropped.
    void dropAside();

    // The poll: at most one handler call, which the caller makes after the
    // polling call returns. The pointer is read from and placed through the
    // input model (game coordinates).
    static std::optional<AreaCall> poll(
        AreaList& list, AreaFrameSettings frame, InputState& input, const AreaPollInput& in, int32_t now);

private:
    std::unordered_map<uint64_t, AreaList> m_lists;
    uint64_t m_asideOwner = 0;
    std::optional<AreaList> m_aside;
};

} // namespace quoril::shell
