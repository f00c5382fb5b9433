// The graphics fixture with the sprite and composition calls bound, the
// composition receiving the marks, a 640 x 480 front page, a clock the
// test moves, and the repainted cells recorded.
#pragma once

#include "graphics/composition_calls.h"
#include "graphics/sprite_calls.h"
#include "graphics_fixture.h"
#include "runtime/syscall_ids.h"

#include <set>
#include <utility>

namespace quoril::testing {

class TestCompositionHost final : public graphics::CompositionHost {
public:
    int32_t now() override { return time; }
    bool skipping() override { return skip; }
    int32_t clientWidth() override { return width; }
    int32_t clientHeight() override { return height; }
    int32_t time = 1000;
    bool skip = false;
    int32_t width = 640;
    int32_t height = 480;
};

class RecordedRepaints final : public graphics::ScreenRepaint {
public:
    void invalidate(const graphics::Rect& rect) override { cells.push_back(rect); }
    std::vector<graphics::Rect> cells;
};

// The scheduling cycle's frames go straight to the composition.
class ComposingPresenter final : public runtime::FramePresenter {
public:
    explicit ComposingPresenter(graphics::Composition& composition) : m_composition(composition) {}
    bool compositionBusy() override { return m_composition.busy(); }
    void presentFrame() override { m_composition.frameUpdate(); }

private:
    graphics::Composition& m_composition;
};

class SpriteFixture : public GraphicsFixture {
protected:
    SpriteFixture()
    {
        graphics::registerSpriteCalls(rt().syscalls(), rt(), m_graphics);
        graphics::registerCompositionCalls(rt().syscalls(), rt(), m_graphics);
        m_graphics.setChangeMarks(&comp());
        m_graphics.setSpriteQueries(&comp());
        m_graphics.setScreenRepaint(&m_repaints);
        comp().setHost(&m_clock);
        m_front = m_graphics.pages().create(640, 480, false, true);
        comp().frontPageChanged(nullptr, m_front);
    }

    graphics::Composition& comp() { return m_graphics.composition(); }

    int32_t call(runtime::SyscallId id, std::vector<Arg> args = {}) { return GraphicsFixture::call(id.id, args); }
    float callFloat(runtime::SyscallId id, std::vector<Arg> args) { return GraphicsFixture::callFloat(id.id, args); }

    // A 24-bit page filled with one colour (0x00BBGGRR).
    int32_t colourPage(int32_t w, int32_t h, uint32_t colour)
    {
        int32_t p = call(runtime::sys::page_create, {w, h});
        call(runtime::sys::grp_boxfill, {p, 0, 0, w, h, int32_t(colour)});
        return p;
    }
    // A sprite of the whole page, moved at once to (x, y).
    int32_t placed(int32_t page, int32_t x, int32_t y)
    {
        int32_t s = call(runtime::sys::sprite_create, {page});
        call(runtime::sys::sprite_move, {s, x, y});
        return s;
    }
    // Moves the clock on and runs one frame update.
    void frame(int32_t ms = 0)
    {
        m_clock.time += ms;
        comp().frameUpdate();
    }
    uint32_t frontAt(int32_t x, int32_t y) { return graphics::pixelColour(*m_front, x, y); }
    graphics::Sprite& spriteRecord(int32_t handle) { return *comp().findSprite(handle); }

    // The marked cells of a page's grid as (column, row).
    std::set<std::pair<int32_t, int32_t>> markedCells(int32_t page)
    {
        std::set<std::pair<int32_t, int32_t>> out;
        const graphics::ChangeGrid* g = comp().gridOf(page);
        if (!g)
            return out;
        for (int32_t r = 0; r < g->rows; ++r)
            for (int32_t c = 0; c < g->columns; ++c)
                if (g->marked(c, r))
                    out.insert({c, r});
        return out;
    }

    TestCompositionHost m_clock;
    RecordedRepaints m_repaints;
    graphics::Page* m_front = nullptr;
};

} // namespace quoril::testing
