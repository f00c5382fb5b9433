// Sprites and grids over their lifetime, the spreading of marks, and the
// frame update with the drawing of the marked cells.
#include "graphics/composition.h"

#include "graphics/compose_rect.h"

#include <algorithm>

namespace quoril::graphics {

namespace {

// A page shown on a page shown on ... the front page: marks follow the
// chain this deep, never back onto a page already on the way (pages that
// show each other), and at most this many steps for one mark (many sprites
// between the same pages would otherwise multiply the paths).
constexpr int kMaxChain = Composition::Chain::kMaxDepth;
constexpr int kSpreadSteps = 1 << 16;

// Positions are summed in 64 bits and brought back here, so a far-off sprite stops at the int32_t
// limit instead of wrapping to the other side.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

Rect moved(const Rect& r, int64_t dx, int64_t dy) { return {saturate(r.x + dx), saturate(r.y + dy), r.w, r.h}; }

// Cuts `placed` (where the source rectangle `s` lands) to `area`, moving
// the source corner along; false when nothing is left.
bool cutTo(const Rect& area, Rect& s, Rect& placed)
{
    int64_t l = std::max<int64_t>(placed.x, area.x), t = std::max<int64_t>(placed.y, area.y);
    // The far edges are summed in 64 bits, since a corner near the int32_t limit plus a size would
    // overflow.
    int64_t r = std::min<int64_t>(int64_t(placed.x) + placed.w, int64_t(area.x) + area.w);
    int64_t b = std::min<int64_t>(int64_t(placed.y) + placed.h, int64_t(area.y) + area.h);
    if (l >= r || t >= b)
        return false;
    // The source corner needs the old placed corner, so `placed` is overwritten last. Placed at x
    // = -10 with width 50 on an area starting at 0, the source moves 10 to the right and both
    // widths become 40.
    s.x = saturate(s.x + (l - placed.x));
    s.y = saturate(s.y + (t - placed.y));
    s.w = placed.w = static_cast<int32_t>(r - l);
    s.h = placed.h = static_cast<int32_t>(b - t);
    placed.x = static_cast<int32_t>(l);
    placed.y = static_cast<int32_t>(t);
    return true;
}

// The source rectangle cut to its page, with the placed corner moved by as
// much as the source corner moved.
bool clipSource(const Page& page, Rect& s, int64_t& px, int64_t& py)
{
    int64_t l = std::max<int64_t>(s.x, 0), t = std::max<int64_t>(s.y, 0);
    int64_t r = std::min<int64_t>(int64_t(s.x) + s.w, page.width);
    int64_t b = std::min<int64_t>(int64_t(s.y) + s.h, page.height);
    if (l >= r || t >= b)
        return false;
    // Has to come before `s` is replaced. A source at x = -5 with width 20 meant for px = 100
    // becomes x = 0 with width 15 at px = 105, so the remaining pixels land where they would have
    // anyway.
    px += l - s.x;
    py += t - s.y;
    s = {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r - l), static_cast<int32_t>(b - t)};
    return true;
}

} // namespace

// Worked out from the host's client size at the first use and then kept: grids are built, marked
// and drawn with this one size, so it must not change while they exist.
CellSize Composition::cellSize()
{
    if (!m_cell) {
        int32_t w = std::clamp(m_host->clientWidth(), 1, 16384);
        int32_t h = std::clamp(m_host->clientHeight(), 1, 16384);
        m_cell = CellSize::forClient(w, h);
    }
    return *m_cell;
}

ChangeGrid* Composition::findGrid(int32_t page)
{
    for (auto& g : m_grids)
        if (g->page == page)
            return g.get();
    return nullptr;
}

const ChangeGrid* Composition::gridOf(int32_t page) const { return const_cast<Composition*>(this)->findGrid(page); }

ChangeGrid* Composition::registerGrid(int32_t handle, bool atTail)
{
    // A page has one grid however many sprites target it; a second registration only adds a user,
    // and the grid keeps its place whatever `atTail` says.
    if (ChangeGrid* grid = findGrid(handle)) {
        ++grid->users;
        return grid;
    }
    const Page* page = m_pages.find(handle);
    if (!page)
        return nullptr;
    auto grid = std::make_unique<ChangeGrid>(handle, page->width, page->height, cellSize());
    grid->users = 1;
    ChangeGrid* made = grid.get();
    if (atTail)
        m_grids.push_back(std::move(grid));
    else
        m_grids.insert(m_grids.begin(), std::move(grid));
    return made;
}

// Only counts down. The grid stays in the list until dropUnusedGrids runs, so this can be called
// while grids are in use.
void Composition::releaseGridUse(int32_t page)
{
    if (ChangeGrid* grid = findGrid(page))
        --grid->users;
}

void Composition::dropUnusedGrids()
{
    // A grid whose page is gone can never be drawn again.
    std::erase_if(m_grids, [this](const std::unique_ptr<ChangeGrid>& g) {
        // A dead page removes its grid even when the grid is kept or still has users; on a live
        // page it takes both no users and no kept flag.
        return !m_pages.isLive(g->page) || (g->users <= 0 && !g->kept);
    });
}

Sprite* Composition::createSprite(Page& page, Rect source, int32_t target)
{
    Sprite* sprite = m_sprites.create();
    // Leaving here adds no user to the target's grid, so there is nothing to undo.
    if (!sprite)
        return nullptr;
    sprite->page = page.handle;
    sprite->srcX = sprite->baseX = source.x;
    sprite->srcY = sprite->baseY = source.y;
    sprite->width = source.w;
    sprite->height = source.h;
    sprite->target = target;
    int32_t t = now();
    sprite->anim.start = sprite->fade.start = t;
    // Paired with the releaseGridUse in releaseSprite and gameReset; a new grid goes to the head.
    registerGrid(target, false);
    return sprite;
}

// Looks both pages up by handle, so one that has already gone is simply passed over, and clears
// the handles so that a second call does nothing.
void Composition::releasePrivatePages(Sprite& sprite)
{
    for (int32_t* handle : {&sprite.rotatedPage, &sprite.smoothPage}) {
        if (Page* p = m_pages.find(*handle)) {
            // An alpha page that its colour page does not own has to be released by itself, and
            // first, while the colour page still leads to it.
            if (p->alphaPage && !p->ownsAlpha)
                m_pages.release(p->alphaPage, true);
            m_pages.release(p, true);
        }
        *handle = 0;
    }
    sprite.rotatedValid = false;
}

void Composition::releaseSprite(Sprite& sprite)
{
    // The area is marked while the page still exists, so the mark can
    // reach the target through it.
    markSpriteArea(sprite);
    if (sprite.ownsPage) {
        if (Page* page = m_pages.find(sprite.page)) {
            if (page->alphaPage && !page->ownsAlpha)
                m_pages.release(page->alphaPage, false);
            m_pages.release(page, false);
        }
    }
    // A kept sprite keeps its record, its grid use and its private pages, even though an owned
    // page has just been released.
    if (sprite.kept)
        return;
    // The target and the private handles are read from the record, so destroying it comes last.
    releaseGridUse(sprite.target);
    releasePrivatePages(sprite);
    m_sprites.destroy(&sprite);
}

// Marks in the coordinates of the shown page and lets spread carry the mark to the target. Once
// the page is gone nothing can carry it, so the sprite's place on the target is marked directly.
void Composition::markSourceRect(Sprite& sprite)
{
    if (m_pages.isLive(sprite.page))
        markPage(sprite.page, {sprite.srcX, sprite.srcY, sprite.width, sprite.height});
    else
        markPage(sprite.target, {sprite.x, sprite.y, sprite.width, sprite.height});
}

void Composition::markSpriteArea(Sprite& sprite)
{
    if (!sprite.transformed) {
        markSourceRect(sprite);
        return;
    }
    if (m_pages.isLive(sprite.rotatedPage))
        markPage(sprite.rotatedPage, {0, 0, sprite.rotatedW, sprite.rotatedH});
    else
        markPage(sprite.target,
            {saturate(int64_t(sprite.x) - sprite.width / 2), saturate(int64_t(sprite.y) - sprite.height / 2),
                sprite.width, sprite.height});
}

void Composition::markChanged(const Page& page, const Rect& rect) { markPage(page.handle, rect); }

void Composition::markPage(int32_t page, const Rect& rect)
{
    // Marks made during a suspension are dropped, not stored for the resume.
    if (suspended() || page == 0)
        return;
    Chain chain;
    chain.pages[0] = page;
    chain.steps = kSpreadSteps;
    spread(chain, 0, rect);
}

// Marks this page's grid, if it has one, then calls itself for the target of each sprite that
// shows the page. A page without a grid still passes the mark on.
void Composition::spread(Chain& chain, int depth, const Rect& rect)
{
    const int32_t page = chain.pages[depth];
    if (ChangeGrid* grid = findGrid(page))
        grid->mark(rect, cellSize());
    // The step count is shared by all branches of one mark. Stopping at kMaxChain keeps the write
    // to pages[depth + 1] inside the array, which has one entry more than the depth.
    if (depth >= kMaxChain || --chain.steps <= 0)
        return;
    // Looks only at the path from the marked page to here, so two sprites on the same target both
    // get their marks, while a loop of pages ends.
    auto onTheWay = [&](int32_t target) {
        for (int i = 0; i <= depth; ++i)
            if (chain.pages[i] == target)
                return true;
        return false;
    };
    auto next = [&](int32_t target, const Rect& r) {
        if (onTheWay(target))
            return;
        chain.pages[depth + 1] = target;
        spread(chain, depth + 1, r);
    };
    for (Sprite* s = m_sprites.head(); s && chain.steps > 0; s = s->next) {
        if (s->target == page)
            continue;
        bool shows = s->page == page;
        // A change to the alpha page alters the picture as much as one to the colour page, so a
        // sprite whose page uses this one as alpha counts as showing it.
        if (!shows && s->rotatedPage != page) {
            const Page* source = m_pages.find(s->page);
            shows = source && source->alphaPage && source->alphaPage->handle == page;
        }
        if (!s->transformed) {
            // With srcX = 32 and x = 100 the mark moves 68 to the right. It is not cut to the
            // sprite's source rectangle.
            if (shows)
                next(s->target, moved(rect, int64_t(s->x) - s->srcX, int64_t(s->y) - s->srcY));
        } else if (s->rotatedPage == page) {
            next(s->target, moved(rect, s->rotatedX, s->rotatedY));
        } else if (shows) {
            // The change is not traced through the transform: a large rectangle from the target's
            // corner is marked, and the rotated picture is flagged as out of date.
            next(s->target, {0, 0, 9999, 9999});
            s->rotatedValid = false;
        }
    }
}

bool Composition::showsPage(const Page& page)
{
    for (Sprite* s = m_sprites.head(); s; s = s->next)
        if (s->page == page.handle)
            return true;
    return false;
}

Page* Composition::pageOfSprite(int32_t handle)
{
    Sprite* s = m_sprites.find(handle);
    return s ? m_pages.find(s->page) : nullptr;
}

void Composition::frontPageChanged(Page* previous, Page* current)
{
    // The front page counts as a user of its grid. A kept grid is left out of the counting both
    // here and below, so the two sides stay balanced.
    if (previous)
        if (ChangeGrid* grid = findGrid(previous->handle); grid && !grid->kept)
            --grid->users;
    m_front = current ? current->handle : 0;
    if (!current)
        return;
    if (ChangeGrid* grid = findGrid(current->handle)) {
        if (!grid->kept)
            ++grid->users;
    } else {
        registerGrid(current->handle, true);
    }
    // The whole new front page is marked so that its first composition covers all of it.
    markPage(current->handle, {0, 0, current->width, current->height});
}

// Advances sprites and draws grids in two rounds, pages other than the front first, because front
// sprites may show those pages and need them finished.
void Composition::frameUpdate()
{
    // A call made from within a running update returns at once, as the lists are being walked.
    if (m_busy)
        return;
    m_busy = true;
    m_skipping = m_host->skipping();
    const int32_t front = m_front;
    for (Sprite* s = m_sprites.head(); s; s = s->next)
        if (s->target != front)
            updateSprite(*s);
    // In a suspension the sprites still advance, but no cell is drawn and dirty grids stay dirty.
    if (!suspended())
        for (auto& g : m_grids)
            if (g->page != front)
                composeGrid(*g);
    for (Sprite* s = m_sprites.head(); s; s = s->next)
        if (s->target == front)
            updateSprite(*s);
    if (!suspended())
        if (ChangeGrid* grid = findGrid(front))
            composeGrid(*grid);
    // Erases from m_grids, so it has to wait until the loops over the grids are done.
    dropUnusedGrids();
    m_skipping = false;
    m_busy = false;
}

void Composition::composeGrid(ChangeGrid& grid)
{
    if (!grid.dirty)
        return;
    grid.dirty = false;
    Page* page = m_pages.find(grid.page);
    if (!page) {
        // The grid itself goes when dropUnusedGrids finds its page dead.
        std::fill(grid.cells.begin(), grid.cells.end(), 0);
        return;
    }
    const CellSize cell = cellSize();
    const bool onScreen = grid.page == m_front;
    // Neighbouring marked cells of a row are drawn as one rectangle: each
    // pixel comes out the same, with fewer and longer kernel runs.
    for (int32_t row = 0; row < grid.rows; ++row) {
        int32_t column = 0;
        while (column < grid.columns) {
            if (!grid.marked(column, row)) {
                ++column;
                continue;
            }
            int32_t first = column;
            while (column < grid.columns && grid.marked(column, row))
                grid.cells[static_cast<size_t>(row) * grid.columns + column++] = 0;
            Rect run {first * cell.width, row * cell.height, (column - first) * cell.width, cell.height};
            // The last cells may reach past the page. With cells 32 wide on a page 650 wide,
            // columns 18 to 20 give a run of 96 from x = 576, cut to 74.
            run.w = std::min(run.w, page->width - run.x);
            run.h = std::min(run.h, page->height - run.y);
            if (run.w <= 0 || run.h <= 0)
                continue;
            composeArea(*page, run);
            if (!onScreen)
                continue;
            // The screen is told cell by cell although the drawing went by runs; the height was
            // already cut with the run.
            for (int32_t c = first; c < column; ++c) {
                Rect one {c * cell.width, run.y, cell.width, run.h};
                one.w = std::min(one.w, page->width - one.x);
                if (one.w > 0)
                    m_screen->invalidate(one);
            }
        }
    }
}

void Composition::composeArea(Page& target, Rect area)
{
    // Drawn from tail to head, so the sprite at the head ends up on top. The area is not cleared
    // first: the target's pixels stay where no sprite covers them.
    for (Sprite* s = m_sprites.tail(); s; s = s->prev) {
        if (s->target != target.handle || s->hideDepth != 0 || s->transparency >= 255)
            continue;
        const Page* source = nullptr;
        Rect from;
        int64_t px = s->x, py = s->y;
        // The first picture available wins: the rotated page, the plain page centred on the
        // position for a transformed sprite without one, the smooth page, then the source
        // rectangle.
        const Page* rotated = s->transformed ? m_pages.find(s->rotatedPage) : nullptr;
        const Page* smooth = s->smooth ? m_pages.find(s->smoothPage) : nullptr;
        if (rotated) {
            source = rotated;
            from = {0, 0, s->rotatedW, s->rotatedH};
            px = s->rotatedX;
            py = s->rotatedY;
        } else if (s->transformed) {
            source = m_pages.find(s->page);
            from = {0, 0, s->width, s->height};
            px -= s->width / 2;
            py -= s->height / 2;
        } else if (smooth) {
            source = smooth;
            from = {0, 0, s->width, s->height};
        } else {
            source = m_pages.find(s->page);
            from = {s->srcX, s->srcY, s->width, s->height};
        }
        // A page is never drawn onto itself. clipSource also shifts px and py, so the placed
        // rectangle is built after it.
        if (!source || source == &target || !clipSource(*source, from, px, py))
            continue;
        Rect placed {saturate(px), saturate(py), from.w, from.h};
        // Cutting to the area leaves pixels outside the marked run alone and gives composeRect the
        // equal sizes it requires.
        if (cutTo(area, from, placed))
            composeRect(*source, from, target, placed, s->transparency);
    }
}

void Composition::paste(Sprite& sprite, Page& page, std::optional<std::pair<int32_t, int32_t>> at)
{
    // Comes before the visibility check, so a pending move takes effect even when nothing is
    // drawn.
    applyMove(sprite);
    if (sprite.transformed && !sprite.rotatedValid)
        updateSprite(sprite);
    if (sprite.hideDepth != 0 || sprite.transparency >= 255)
        return;
    const Page* source = nullptr;
    Rect from;
    int64_t px = 0, py = 0;
    if (sprite.transformed) {
        source = m_pages.find(sprite.rotatedPage);
        from = {0, 0, sprite.rotatedW, sprite.rotatedH};
        // A given point is the centre here: 200 with a rotated width of 90 starts at 155. For a
        // sprite that is not transformed it is the top left corner.
        px = at ? int64_t(at->first) - sprite.rotatedW / 2 : sprite.rotatedX;
        py = at ? int64_t(at->second) - sprite.rotatedH / 2 : sprite.rotatedY;
    } else {
        source = m_pages.find(sprite.page);
        from = {sprite.srcX, sprite.srcY, sprite.width, sprite.height};
        px = at ? at->first : sprite.x;
        py = at ? at->second : sprite.y;
    }
    if (!source || source == &page || !clipSource(*source, from, px, py))
        return;
    Rect placed {saturate(px), saturate(py), from.w, from.h};
    if (!cutTo({0, 0, page.width, page.height}, from, placed))
        return;
    composeRect(*source, from, page, placed, sprite.transparency);
    // Marks only the part really drawn, and after drawing, so sprites showing this page get
    // redrawn.
    markPage(page.handle, placed);
}

// Flags what exists at this moment; gameReset later spares these sprites.
void Composition::keepAll()
{
    for (Sprite* s = m_sprites.head(); s; s = s->next)
        s->kept = true;
    for (auto& g : m_grids)
        g->kept = true;
}

void Composition::gameReset()
{
    for (Sprite* s = m_sprites.head(); s; s = s->next) {
        s->moveState = s->anim.state = s->fade.state = s->rotateMode = 0;
        s->zoomXTrack.state = s->zoomYTrack.state = 0;
        s->hideDepth = 0;
        if (Page* rotated = m_pages.find(s->rotatedPage); rotated && !rotated->kept) {
            if (rotated->alphaPage && !rotated->ownsAlpha)
                m_pages.release(rotated->alphaPage, true);
            m_pages.release(rotated, true);
        }
        s->rotatedPage = 0;
        s->rotatedValid = false;
        s->x = s->y = kUnplaced;
        // Keeps the rotated picture centred on the unplaced position.
        s->rotatedX = kUnplaced - s->rotatedW / 2;
        s->rotatedY = kUnplaced - s->rotatedH / 2;
        // A private page made after the initialisation goes with the
        // pages of the game; the sprite then shows its cells plainly.
        if (const Page* smooth = m_pages.find(s->smoothPage); !smooth || !smooth->kept) {
            s->smooth = s->smoothPending = false;
            s->smoothPage = 0;
        }
    }
    for (Sprite* s = m_sprites.head(); s;) {
        // Read before the record is destroyed.
        Sprite* next = s->next;
        if (!s->kept) {
            releaseGridUse(s->target);
            releasePrivatePages(*s);
            m_sprites.destroy(s);
        }
        s = next;
    }
    m_suspension = 0;
    // Pages go before the grids, so the grids of pages released here are dropped in the same pass.
    // The front page may have lost its grid by then and gets a new one below.
    m_pages.releaseUnkept();
    dropUnusedGrids();
    if (m_front && m_pages.isLive(m_front) && !findGrid(m_front))
        registerGrid(m_front, true);
}

} // namespace quoril::graphics
