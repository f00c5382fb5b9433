// The sprite record: a rectangle of one page shown at a position on another
// page, with its time-driven tracks (move, cells, transparency, rotation,
// zoom and the cross-fading cell animation).
#pragma once

#include <array>
#include <cstdint>

namespace quoril::graphics {

// Position of a sprite that was never moved: far outside every page, so a
// new sprite shows nothing.
inline constexpr int32_t kUnplaced = 100000;

// Durations of moves and zoom entries carry easing flags in bits 27..30.
inline constexpr int32_t kDurationMask = static_cast<int32_t>(0x84FFFFFFu);
inline constexpr int32_t kEasingMask = 0x78000000;
inline constexpr int32_t kEaseInX = 0x40000000;
inline constexpr int32_t kEaseOutX = 0x20000000;
inline constexpr int32_t kEaseInY = 0x10000000;
inline constexpr int32_t kEaseOutY = 0x08000000;

// A keyframe track: entries of (value, duration), run in order from the
// start clock. An entry with a negative duration is final: reaching it stops
// the track with its value. State 0 stopped, 1 running, 2 running and
// wrapped at least once; index -1 before the first entry.
template <typename Value, int kEntries>
struct KeyTrack {
    struct Entry {
        Value value {};
        int32_t duration = 0;
    };
    static constexpr int kCapacity = kEntries;

    std::array<Entry, kEntries> table {};
    int32_t count = 0;
    int32_t state = 0;
    int32_t index = 0;
    int32_t start = 0;
    int32_t duration = 0;
    // Easing flags of the current entry (zoom tracks only).
    int32_t easing = 0;
    // The value the current entry starts from (interpolating tracks).
    Value from {};

    bool endsWithFinal() const { return count > 0 && table[count - 1].duration < 0; }
    int32_t totalDuration() const
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < count; ++i)
            if (table[i].duration > 0)
                sum += table[i].duration;
        return sum > 0 && sum < INT32_MAX ? static_cast<int32_t>(sum) : 1;
    }
};

// Cells: at most 63 timed entries and one final entry. Transparency and
// zoom: 31 entries and the stop entry.
using CellTrack = KeyTrack<int32_t, 65>;
using FadeTrack = KeyTrack<int32_t, 32>;
using ZoomTrack = KeyTrack<float, 32>;
inline constexpr int kMaxTimedCells = 63;
inline constexpr int kMaxTimedFades = 31;

// Pages are held by handle and looked up when used, so a page released
// behind a sprite's back (a target page released by a script, a private
// page dropped by the game reset) is simply gone, never a dangling pointer.
struct Sprite {
    int32_t handle = 0;
    int32_t page = 0; // the source page
    int32_t srcX = 0, srcY = 0;
    int32_t width = 1, height = 1;
    int32_t target = 0;
    // Top-left corner on the target; the centre for transformed sprites.
    int32_t x = kUnplaced, y = kUnplaced;
    // Releasing the sprite releases its page and the page's alpha page.
    bool ownsPage = false;
    int32_t baseX = 0, baseY = 0;
    int32_t transparency = 0;
    // The handle of the sprite that names the priority group.
    int32_t group = 0;
    // 0 visible; negative while hidden by sprite_push.
    int32_t hideDepth = 0;
    bool markedThisFrame = false;

    // 0 never moved, 1 moving, 2 arrived.
    int32_t moveState = 0;
    int32_t moveEasing = 0;
    int32_t moveStart = 0;
    int32_t moveDuration = 0;
    int32_t fromX = 0, fromY = 0;
    int32_t deltaX = 0, deltaY = 0;

    CellTrack anim;
    // Tracks catch up several entries per update after a stall.
    bool catchUp = false;
    FadeTrack fade;

    bool smooth = false;
    int32_t smoothTime = 0;
    bool smoothPending = false;
    int32_t nextSrcX = 0, nextSrcY = 0;
    int32_t smoothPage = 0;

    bool transformed = false;
    int32_t rotatedPage = 0;
    bool rotatedValid = false;
    int32_t rotatedW = 0, rotatedH = 0, rotatedX = 0, rotatedY = 0;
    // 0 none, 1 rotating once, 2 rotating on.
    int32_t rotateMode = 0;
    float angle = 0.0f;
    float angleFrom = 0.0f, angleTo = 0.0f;
    int32_t rotateStart = 0, rotateDuration = 0;
    ZoomTrack zoomXTrack;
    ZoomTrack zoomYTrack;
    float zoomX = 1.0f, zoomY = 1.0f;

    // Made by the global initialisation: survives sprite_release and the
    // game reset.
    bool kept = false;
    // Links of the sprite list; the head is the topmost sprite.
    Sprite* prev = nullptr;
    Sprite* next = nullptr;
};

} // namespace quoril::graphics
