// The frame composition: the sprites, the change grids of their target
// pages, the marks that spread from a page to every target that shows it,
// and the per-frame update that advances the sprites and redraws the
// marked cells.
#pragma once

#include "base/service_slot.h"
#include "graphics/change_grid.h"
#include "graphics/change_marks.h"
#include "graphics/composition_host.h"
#include "graphics/frame_composer.h"
#include "graphics/page_list.h"
#include "graphics/screen_repaint.h"
#include "graphics/sprite_list.h"
#include "graphics/sprite_queries.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace quoril::graphics {

class Composition final : public ChangeMarks, public SpriteQueries, public FrameComposer {
public:
    // Redrawn cells of the front page go to `screen`. Both must outlive
    // the composition.
    Composition(PageList& pages, base::ServiceSlot<ScreenRepaint>& screen) : m_pages(pages), m_screen(screen) {}
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // The clock, skip modes and client size (the runtime's, from the
    // sprite calls). Must outlive the composition or be detached.
    void setHost(CompositionHost* host) { m_host.set(host); }
    int32_t now() { return m_host->now(); }

    SpriteList& sprites() { return m_sprites; }
    Sprite* findSprite(int32_t handle) const { return m_sprites.find(handle); }
    int32_t frontPage() const { return m_front; }

    // A new sprite at the top showing `source` of `page` on `target`,
    // unplaced; the target's grid gains a user. nullptr when no handle is
    // left.
    Sprite* createSprite(Page& page, Rect source, int32_t target);
    // sprite_release: the sprite's area is marked, an owned page goes, and
    // unless the sprite is kept its record and private pages go too.
    void releaseSprite(Sprite& sprite);
    // The sprite's area on its target: the whole rotated picture of a
    // transformed sprite, else its source rectangle (the mark spreads).
    void markSpriteArea(Sprite& sprite);
    void markSourceRect(Sprite& sprite);

    // ChangeMarks: record the change and carry it to every target showing
    // the page.
    void markChanged(const Page& page, const Rect& rect) override;
    // The same by handle (marks on pages known only by handle).
    void markPage(int32_t page, const Rect& rect);

    // SpriteQueries.
    bool showsPage(const Page& page) override;
    Page* pageOfSprite(int32_t sprite) override;

    // FrameComposer.
    bool suspended() const override { return m_suspension != 0; }
    bool busy() const override { return m_busy; }
    void frameUpdate() override;
    void frontPageChanged(Page* previous, Page* current) override;

    void suspend() { ++m_suspension; }
    // A resume without a suspend leaves the counter at 0: it must not turn
    // into a suspension that no call ends.
    void resume() { m_suspension = m_suspension > 0 ? m_suspension - 1 : 0; }

    // One frame of one sprite's tracks (marks what changed).
    void updateSprite(Sprite& sprite);
    // Only the move step (sprite_paste applies a pending move).
    void applyMove(Sprite& sprite);
    // sprite_paste: draws the sprite once onto `page`, at its own position
    // or with (x, y) given (the centre of a transformed sprite).
    void paste(Sprite& sprite, Page& page, std::optional<std::pair<int32_t, int32_t>> at);
    // Starts the cross-fading cell animation (the first time only).
    void enableSmooth(Sprite& sprite);

    // The end of the global initialisation: every sprite and grid is kept.
    void keepAll();
    // The graphics part of the game reset before a new game or a load:
    // every sprite's tracks stop and it goes back off the page, sprites
    // that are not kept are freed, unused grids go, the front page gets its
    // grid again, every page that is not kept is released and the
    // suspension ends.
    void gameReset();

    // The pages a mark has come through, the first the one marked.
    struct Chain {
        static constexpr int kMaxDepth = 32;
        std::array<int32_t, kMaxDepth + 1> pages {};
        int steps = 0;
    };
    CellSize cellSize();
    // The grid of a page (tests and the about box); nullptr when it has none.
    const ChangeGrid* gridOf(int32_t page) const;
    size_t gridCount() const { return m_grids.size(); }

private:
    ChangeGrid* findGrid(int32_t page);
    // Finds the page's grid and adds a user, or makes one with one user at
    // the head (sprites) or the tail (the front page).
    ChangeGrid* registerGrid(int32_t page, bool atTail);
    void releaseGridUse(int32_t page);
    void spread(Chain& chain, int depth, const Rect& rect);
    void composeGrid(ChangeGrid& grid);
    void composeArea(Page& target, Rect area);
    void dropUnusedGrids();
    void releasePrivatePages(Sprite& sprite);

    // Update steps.
    void stepCells(Sprite& sprite, int32_t now);
    void stepSmooth(Sprite& sprite, int32_t now);
    void stepFade(Sprite& sprite, int32_t now);
    void stepTransform(Sprite& sprite, int32_t now);
    void rebuildRotated(Sprite& sprite);
    void cellCorner(const Sprite& sprite, int32_t cell, int32_t& x, int32_t& y);

    PageList& m_pages;
    base::ServiceSlot<ScreenRepaint>& m_screen;
    base::ServiceSlot<CompositionHost> m_host;
    SpriteList m_sprites;
    // Sprites' grids are put at the front, the front page's at the back.
    std::vector<std::unique_ptr<ChangeGrid>> m_grids;
    int32_t m_front = 0;
    int32_t m_suspension = 0;
    bool m_busy = false;
    // Read once per frame: the skip modes shorten the tracks that end.
    bool m_skipping = false;
    std::optional<CellSize> m_cell;
};

} // namespace quoril::graphics
