// The area lists per thread and the area poll: keyboard focus, key choice,
// extra keys, clicks and hover, at most one handler per poll.
#include "shell/input_areas.h"

#include "platform/virtual_keys.h"
#include "shell/input_state.h"

#include <cstdlib>

namespace quoril::shell {

namespace Vk = platform::Vk;

namespace {

enum class Direction { None, Left, Up, Right, Down };

Direction directionOf(int key)
{
    if (key == Vk::kLeft || key == Vk::numpad(4))
        return Direction::Left;
    if (key == Vk::kUp || key == Vk::numpad(8))
        return Direction::Up;
    if (key == Vk::kRight || key == Vk::numpad(6))
        return Direction::Right;
    if (key == Vk::kDown || key == Vk::numpad(2))
        return Direction::Down;
    return Direction::None;
}

int64_t overlap(int64_t a, int64_t aSize, int64_t b, int64_t bSize)
{
    return std::min(a + aSize, b + bSize) - std::max(a, b);
}

// The area the focus moves to from `from` in direction `d`, or -1. First
// the areas that overlap the focused one across the direction by more than
// half of either's size and lie strictly that way, the nearest edge first;
// else the nearest lying more than 16 beyond it. Ties go to the area whose
// centre is nearer across the direction, then to the one registered first.
int neighbour(const std::vector<InputArea>& areas, int from, Direction d)
{
    const InputArea& f = areas[static_cast<size_t>(from)];
    bool horizontal = d == Direction::Left || d == Direction::Right;
    bool backwards = d == Direction::Left || d == Direction::Up;
    auto along = [&](const InputArea& a) { return int64_t(horizontal ? a.x : a.y); };
    auto across = [&](const InputArea& a) { return int64_t(horizontal ? a.y : a.x); };
    auto acrossSize = [&](const InputArea& a) { return int64_t(horizontal ? a.height : a.width); };
    auto acrossCentre = [&](const InputArea& a) { return across(a) * 2 + acrossSize(a); };
    for (int pass = 0; pass < 2; ++pass) {
        int best = -1;
        int64_t bestDistance = 0;
        int64_t bestCross = 0;
        for (size_t i = 0; i < areas.size(); ++i) {
            const InputArea& a = areas[i];
            if (a.key == 0 || a.id == f.id)
                continue;
            int64_t distance = backwards ? along(f) - along(a) : along(a) - along(f);
            if (pass == 0) {
                int64_t shared = overlap(across(f), acrossSize(f), across(a), acrossSize(a));
                if (distance <= 0 || !(shared * 2 > acrossSize(f) || shared * 2 > acrossSize(a)))
                    continue;
            } else if (distance <= 16) {
                continue;
            }
            int64_t cross = std::llabs(acrossCentre(a) - acrossCentre(f));
            if (best < 0 || distance < bestDistance || (distance == bestDistance && cross < bestCross)) {
                best = static_cast<int>(i);
                bestDistance = distance;
                bestCross = cross;
            }
        }
        if (best >= 0)
            return best;
    }
    return -1;
}

AreaCall areaCall(uint32_t function, const InputArea& a) { return {function, {a.id, a.x, a.y, a.width, a.height}}; }

// Positions wrap in 32 bits, as the scripts' own arithmetic does.
int32_t wrapped(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

} // namespace

const AreaList* InputAreas::find(uint64_t thread) const
{
    auto it = m_lists.find(thread);
    return it == m_lists.end() ? nullptr : &it->second;
}

void InputAreas::forget(uint64_t thread)
{
    m_lists.erase(thread);
    if (m_aside && m_asideOwner == thread)
        m_aside.reset();
}

void InputAreas::clear(uint64_t thread)
{
    if (auto it = m_lists.find(thread); it != m_lists.end())
        it->second = AreaList {};
}

void InputAreas::moveAside(uint64_t thread)
{
    AreaList& list = listOf(thread);
    m_aside = std::move(list);
    m_asideOwner = thread;
    list = AreaList {};
}

void InputAreas::putBack()
{
    if (!m_aside)
        return;
    m_lists[m_asideOwner] = std::move(*m_aside);
    m_aside.reset();
}

void InputAreas::dropAside() { m_aside.reset(); }

std::optional<AreaCall> InputAreas::poll(
    AreaList& list, AreaFrameSettings frame, InputState& input, const AreaPollInput& in, int32_t now)
{
    std::vector<InputArea>& areas = list.areas;
    auto valid = [&](int32_t index1) { return index1 > 0 && size_t(index1) <= areas.size(); };
    if (!valid(frame.focused()))
        frame.focused() = 0;
    if (!valid(frame.keyboardFocus()))
        frame.keyboardFocus() = 0;
    auto placeOn = [&](const InputArea& a) {
        input.setMousePosition(
            wrapped(int64_t(a.x) + a.width / 2 + list.offsetX), wrapped(int64_t(a.y) + a.height / 2 + list.offsetY));
    };
    bool left = in.left;
    int key = in.lastKey;

    // 1. Keyboard navigation. A direction key starts keyboard mode too:
    // the arrows press no shared code, so the key map alone would never
    // switch it on for them.
    Direction d = directionOf(key);
    if (d != Direction::None)
        input.setKeyboardMode(true);
    if (input.keyboardMode()) {
        if (d != Direction::None) {
            if (frame.focused() != 0) {
                int to = neighbour(areas, frame.focused() - 1, d);
                if (to >= 0) {
                    frame.focused() = to + 1;
                    frame.keyboardFocus() = to + 1;
                    placeOn(areas[static_cast<size_t>(to)]);
                    frame.navigation() = 1;
                }
            }
        } else {
            int to = frame.keyboardFocus() - 1;
            for (size_t i = 0; to < 0 && i < areas.size(); ++i)
                if (areas[i].key < 0)
                    to = static_cast<int>(i);
            if (to >= 0) {
                frame.focused() = to + 1;
                placeOn(areas[static_cast<size_t>(to)]);
                // The focus is the keyboard's now: Return chooses it.
                frame.navigation() = 1;
            }
        }
    }

    // 2. Key choice; an area chosen by its key carries the key over to the
    // next poll, which clicks it once the pointer has entered it.
    int choiceKey = key;
    if (choiceKey == 0)
        for (const InputArea& a : areas)
            if (a.keyChosen) {
                choiceKey = a.key;
                break;
            }
    if (choiceKey > 0) {
        for (size_t i = 0; i < areas.size(); ++i) {
            InputArea& a = areas[i];
            if (a.key != choiceKey)
                continue;
            frame.focused() = static_cast<int32_t>(i) + 1;
            frame.keyboardFocus() = 0;
            placeOn(a);
            a.keyChosen = true;
            frame.navigation() = 1;
            if (a.state == InputArea::kHovered)
                left = true;
            break;
        }
    }

    int32_t mx = input.MouseX();
    int32_t my = input.MouseY();
    int32_t px = wrapped(int64_t(mx) - list.offsetX);
    int32_t py = wrapped(int64_t(my) - list.offsetY);

    // 3. Extra keys.
    if (frame.keys() != 0) {
        struct {
            int code;
            int32_t bit;
        } const kExtra[] = {
            {Vk::kPageUp, 1}, {Vk::kPageDown, 2}, {Code::kErase, 4}, {Code::kMapped132, 8}, {Code::kMapped133, 16}};
        int32_t mask = 0;
        for (const auto& k : kExtra)
            if (input.TakePress(k.code, now) != 0)
                mask |= k.bit;
        if (mask != 0)
            return AreaCall {frame.keys(), {mx, my, mask}};
    }

    // 4. Left click.
    if (left) {
        InputArea* hovered = nullptr;
        for (InputArea& a : areas)
            if (a.state == InputArea::kHovered && a.depth >= in.depth) {
                hovered = &a;
                break;
            }
        if (hovered && (key == 0 || frame.navigation() != 0)) {
            hovered->state = InputArea::kChosen;
            // One key press chooses once.
            hovered->keyChosen = false;
            input.setMousePosition(-10000, 0);
            if (hovered->onChoose == 0)
                return std::nullopt;
            return areaCall(hovered->onChoose, *hovered);
        }
        if (!hovered) {
            input.setMousePosition(-10000, 0);
            if (frame.outsideLeft() == 0)
                return std::nullopt;
            return AreaCall {frame.outsideLeft(), {px, py}};
        }
    }

    // 5. Right and middle clicks.
    if (in.right && frame.right() != 0) {
        input.setMousePosition(-10000, 0);
        return AreaCall {frame.right(), {px, py}};
    }
    if (in.middle && frame.middle() != 0)
        return AreaCall {frame.middle(), {px, py}};

    // 6. Hover, from the position the keyboard may just have placed.
    px = wrapped(int64_t(input.MouseX()) - list.offsetX);
    py = wrapped(int64_t(input.MouseY()) - list.offsetY);
    // Only areas of this call or deeper ones count: an area of a caller
    // lying under the point would otherwise take the hover away from the
    // area just entered in every other poll.
    int under = -1;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].depth >= in.depth && areas[i].contains(px, py)) {
            under = static_cast<int>(i);
            break;
        }
    for (size_t i = 0; i < areas.size(); ++i) {
        InputArea& a = areas[i];
        if (a.state != InputArea::kHovered || static_cast<int>(i) == under)
            continue;
        a.state = InputArea::kIdle;
        a.keyChosen = false;
        if (!input.keyboardMode())
            frame.focused() = 0;
        if (a.onLeave == 0)
            return std::nullopt;
        return areaCall(a.onLeave, a);
    }
    if (under < 0)
        return std::nullopt;
    InputArea& a = areas[static_cast<size_t>(under)];
    if (a.state == InputArea::kHovered)
        return std::nullopt;
    frame.focused() = under + 1;
    if (a.key != 0)
        frame.keyboardFocus() = under + 1;
    if (!input.keyboardMode())
        frame.navigation() = 0;
    a.state = InputArea::kHovered;
    if (a.onEnter == 0)
        return std::nullopt;
    return areaCall(a.onEnter, a);
}

} // namespace quoril::shell
