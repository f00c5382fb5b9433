// Sprites from scripts: creation from pages and files, release, clipping,
// moves, cell animation, fades, priorities, hiding, rotation and zoom, the
// waits and the queries.
#include "graphics/sprite_calls.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "graphics/graphics.h"
#include "graphics/sprite_tracks.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <algorithm>
#include <string>

namespace quoril::graphics {

using runtime::CallContext;

namespace {

// The durations of keyframe lists as scripts give them: (value, duration)
// pairs from argument `first` on; an odd trailing value is a final entry.
struct KeyList {
    int timed = 0;
    bool final = false;
};
// Arguments count from 1, so those from `first` on number argc - first + 1. With first = 2, five
// arguments leave four: two pairs and no final entry; six leave five: two pairs and a final value.
// Too few arguments give an empty list, not a negative one.
KeyList keyList(const CallContext& c, int first)
{
    int n = std::max(0, c.argc() - first + 1);
    return {n / 2, n % 2 == 1};
}

// Carries out the sprite calls of scripts on the records held by the composition, and serves as
// the composition's host for the clock, skipping and client size. Most calls find the sprite of
// argument 1, report a missing one, and then either change the record at once or fill a track and
// start it. Timed changes are merely recorded here: the values move on when the composition
// updates its frames. Whatever changes the picture at once has to mark the sprite's area or drop
// its rotated picture.
class SpriteCalls final : public runtime::CallArea, public CompositionHost {
public:
    SpriteCalls(runtime::ScriptRuntime& runtime, Graphics& graphics)
        : m_runtime(runtime), m_graphics(graphics), m_pages(graphics.pages()), m_comp(graphics.composition())
    {}

    // CompositionHost: the runtime's clock, skip modes and client size.
    int32_t now() override { return m_runtime.scheduler().cycleGameTime(); }
    bool skipping() override { return m_runtime.scheduler().IsSkipping(); }
    int32_t clientWidth() override { return m_runtime.settings().gameInt("CLIENT_WIDTH", 640); }
    int32_t clientHeight() override { return m_runtime.settings().gameInt("CLIENT_HEIGHT", 480); }

    void create(CallContext& c) { createFromPage(c, false); }
    void createTransformed(CallContext& c) { createFromPage(c, true); }
    void createFile(CallContext& c) { createFromFile(c, false); }
    void createFileTransformed(CallContext& c) { createFromFile(c, true); }

    void release(CallContext& c)
    {
        if (Sprite* s = sprite(c, "sprite_release"))
            m_comp.releaseSprite(*s);
        c.returnInt(0);
    }

    // Sprites made from a page do not own it until this call; those made from a file own theirs
    // from the start. No call here takes the ownership back.
    void pageAutoRelease(CallContext& c)
    {
        if (Sprite* s = sprite(c, "sprite_page_auto_release"))
            s->ownsPage = true;
        c.returnInt(0);
    }

    void clip(CallContext& c)
    {
        // The result is set before the checks, so that each early return below still leaves the
        // script a 0. Many of the calls that follow do the same.
        c.returnInt(0);
        Sprite* s = sprite(c, "sprite_clip:", false);
        if (!s)
            return;
        // The old area too, so that a smaller rectangle leaves nothing of
        // the larger one behind.
        m_comp.markSpriteArea(*s);
        s->srcX = c.argInt(2);
        s->srcY = c.argInt(3);
        s->width = c.argInt(4);
        s->height = c.argInt(5);
        // Kept as given: a sprite of no size draws nothing.
        if (s->width < 1 || s->height < 1)
            report("sprite_create : 大きさが０以下のスプライトは作成できません");
        // The rotated picture was made from the old source rectangle, so it must be built anew.
        s->rotatedValid = false;
        m_comp.markSpriteArea(*s);
    }

    // Records a move from the present position to arguments 2 and 3; x and y themselves are not
    // touched here. Argument 4 holds the duration together with the easing flags. A new move
    // replaces a running one and starts from where the sprite has got to.
    void move(CallContext& c)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, "sprite_move");
        if (!s)
            return;
        int32_t startX = s->x, startY = s->y;
        // A move without duration that is still in state 1 has not reached x and y yet, so the new
        // move starts from its destination. A sprite at 0 sent to 50 with duration 0 and then to
        // 150 over 1000 starts from 50 with a delta of 100, not from 0.
        if (s->moveState == 1 && s->moveDuration == 0) {
            startX = wrapAdd(s->fromX, s->deltaX);
            startY = wrapAdd(s->fromY, s->deltaY);
        }
        m_comp.markSpriteArea(*s);
        int32_t d = c.argInt(4);
        s->fromX = startX;
        s->fromY = startY;
        // Subtracted as unsigned because script coordinates may be far apart and a signed overflow
        // would be undefined. Adding the delta back with wraparound gives the exact target. A
        // sprite never placed, at 100000, moved to 20 gets a delta of -99980.
        s->deltaX = static_cast<int32_t>(uint32_t(c.argInt(2)) - uint32_t(startX));
        s->deltaY = static_cast<int32_t>(uint32_t(c.argInt(3)) - uint32_t(startY));
        // One argument is split by two masks: 0x400003E8 gives a duration of 1000 and the flag
        // kEaseInX.
        s->moveDuration = d & kDurationMask;
        s->moveEasing = d & kEasingMask;
        // Set for a duration of 0 too, so such a move counts as running until an update completes
        // it; sprite_move_wait and is_sprite_move see it that way.
        s->moveState = 1;
        s->moveStart = m_comp.now();
    }

    void moveWait(CallContext& c)
    {
        waitWhile(c, "sprite_move_wait", [](const Sprite& s) { return s.moveState == 1; });
    }
    void animateWait(CallContext& c)
    {
        // State 2 means running and wrapped, so a looping animation holds the wait for its first
        // pass at most and not forever.
        waitWhile(c, "sprite_animate_wait", [](const Sprite& s) { return s.anim.state == 1; });
    }
    void alphaWait(CallContext& c)
    {
        waitWhile(c, "sprite_alfa_wait", [](const Sprite& s) { return s.fade.state == 1; });
    }

    void isMoving(CallContext& c)
    {
        Sprite* s = sprite(c, "is_sprite_move");
        c.returnInt(s && s->moveState == 1 ? 1 : 0);
    }

    void posX(CallContext& c)
    {
        Sprite* s = sprite(c, "sprite_get_pos_x");
        // After a move without duration the script reads the destination straight away, although x
        // still holds the old place until the update.
        c.returnInt(s ? (pendingJump(*s) ? wrapAdd(s->fromX, s->deltaX) : s->x) : 0);
    }
    void posY(CallContext& c)
    {
        Sprite* s = sprite(c, "sprite_get_pos_y");
        c.returnInt(s ? (pendingJump(*s) ? wrapAdd(s->fromY, s->deltaY) : s->y) : 0);
    }

    void animateDefine(CallContext& c)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, "sprite_animate_define");
        if (!s)
            return;
        // With nothing but the sprite given, the call removes the animation: the track stops and
        // its table counts as empty, so a later sprite_animate_add starts afresh.
        if (c.argc() <= 1) {
            s->anim.state = s->anim.count = s->anim.index = 0;
            return;
        }
        KeyList list = keyList(c, 2);
        // Checked before anything is written, so a list that is too long leaves the old animation
        // as it was.
        if (list.timed > kMaxTimedCells)
            return report("sprite_animate_define : アニメデータが多すぎです！");
        fillCells(*s, c, 0, list);
        startCells(*s, false);
    }

    void animateDefineSync(CallContext& c)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, "sprite_animate_define");
        if (!s)
            return;
        KeyList list = keyList(c, 2);
        // Entries past the table's room are left out.
        if (list.timed > kMaxTimedCells) {
            // The final entry has to go with the cut. fillTable reads the final value right behind
            // the last pair it copies, which after 63 pairs is argument 128: the value of pair 64,
            // not the list's last value.
            list.timed = kMaxTimedCells;
            list.final = false;
        }
        fillCells(*s, c, 0, list);
        startCells(*s, true);
    }

    // Appends entries behind those already in the table. A table that had entries is not
    // restarted, so a running animation carries on and reaches the new cells in its turn; one that
    // was empty starts now.
    void animateAdd(CallContext& c)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, "sprite_animate_add");
        if (!s)
            return;
        KeyList list = keyList(c, 2);
        // Read before the filling, which changes the count.
        const bool wasEmpty = s->anim.count == 0;
        // Old and new entries together may number 64. With 60 in the table, four pairs fit, but
        // four pairs and a final value are refused. The second test catches 64 pairs added to an
        // empty table, which the first would let pass. A refused list leaves the table untouched.
        if (s->anim.count + list.timed + (list.final ? 1 : 0) > kMaxTimedCells + 1 || list.timed > kMaxTimedCells)
            return report("sprite_animate_add : アニメデータが多すぎです！");
        fillCells(*s, c, s->anim.count, list);
        if (wasEmpty)
            startCells(*s, false);
    }

    void smoothAnimation(CallContext& c)
    {
        if (Sprite* s = sprite(c, "ps_sprite_set_smooth_animation:", false))
            m_comp.enableSmooth(*s);
        c.returnInt(0);
    }

    void alphaDefine(CallContext& c) { defineFade(c, false); }
    void alphaDefineSync(CallContext& c) { defineFade(c, true); }

    // With a duration, a fade from the present transparency to the given one; without, the value
    // is set at once.
    void alphaSet(CallContext& c)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, "sprite_alfa_set");
        if (!s)
            return;
        int32_t t = c.argInt(2), d = c.argInt(3);
        if (d != 0) {
            // The first entry runs to the value over the duration, and the second, being final,
            // stops the track there. Without it the track would have no end of its own.
            s->fade.table[0] = {t, d};
            s->fade.table[1] = {t, -1};
            s->fade.count = 2;
            s->fade.from = s->transparency;
            s->catchUp = true;
            startTrack(s->fade, m_comp.now());
            return;
        }
        s->transparency = t;
        // A fade still running would overwrite the value just set, so it is stopped.
        s->fade.state = 0;
        m_comp.markSpriteArea(*s);
    }

    void transparencySet(CallContext& c)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, "sprite_tl_set");
        if (!s)
            return;
        // The state is left alone: a running fade ends with this value at
        // its next update, a stopped one stays stopped.
        s->fade.table[0] = {c.argInt(2), -1};
        s->fade.count = 1;
        s->fade.duration = 0;
        // Back before the first entry, so that the next step of the track enters the one final
        // entry. The sprite's transparency is not changed here, and so no area is marked.
        s->fade.index = -1;
        s->catchUp = true;
    }

    void priorityHigh(CallContext& c) { priority(c, "sprite_priority_high", true, false); }
    void priorityLow(CallContext& c) { priority(c, "sprite_priority_low", false, false); }
    void priorityHighSingle(CallContext& c) { priority(c, "sprite_priority_high_single", true, true); }
    void priorityLowSingle(CallContext& c) { priority(c, "sprite_priority_low_single", false, true); }

    void push(CallContext& c)
    {
        c.returnInt(0);
        // A sprite that goes out of sight leaves its cells to be redrawn.
        forOneOrAll(c, "sprite_push:", [this](Sprite& s) {
            // Hiding is counted, so pushes nest. Just the step from 0 to -1 changes what is seen;
            // deeper pushes need no redrawing.
            if (s.hideDepth == 0)
                m_comp.markSpriteArea(s);
            --s.hideDepth;
        });
    }
    void pop(CallContext& c)
    {
        c.returnInt(0);
        forOneOrAll(c, "sprite_pop:", [this](Sprite& s) {
            // Counts back towards 0 and stops there. From -2 the first pop gives -1, still hidden,
            // and the second gives 0 and marks the sprite. A pop too many leaves 0 and cannot
            // cancel a later push.
            s.hideDepth = s.hideDepth < 0 ? s.hideDepth + 1 : 0;
            if (s.hideDepth == 0)
                m_comp.markSpriteArea(s);
        });
    }

    // Turns the sprite to the angle of argument 2, over the duration of argument 3 or at once when
    // that is 0. A non-zero argument 4 keeps a timed rotation going on. Even a rotation to the
    // present angle makes the sprite a transformed one.
    void rotate(CallContext& c)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, "sprite_rotate");
        if (!s)
            return;
        makeTransformed(*s);
        float angle = c.arg(2).asFloat();
        int32_t d = c.argInt(3);
        if (d != 0) {
            // Starts from the angle reached so far, so a rotation that replaces a running one does
            // not jump.
            s->angleFrom = s->angle;
            s->angleTo = angle;
            s->rotateStart = m_comp.now();
            s->rotateDuration = d;
            s->rotateMode = c.argInt(4) != 0 ? 2 : 1;
            return;
        }
        s->rotateMode = 0;
        // An unchanged angle keeps the rotated picture, which saves building it again.
        if (s->angle != angle) {
            s->angle = angle;
            s->rotatedValid = false;
        }
    }

    void zoomXDefine(CallContext& c) { defineZoom(c, "sprite_xmodify_define", true); }
    void zoomYDefine(CallContext& c) { defineZoom(c, "sprite_ymodify_define", false); }
    void zoomXSet(CallContext& c) { setZoom(c, "sprite_xmodify_set", true); }
    void zoomYSet(CallContext& c) { setZoom(c, "sprite_ymodify_set", false); }

    // Gives the factor in force now, not the one a running zoom is heading for. A missing sprite
    // is reported and reads as 1, the unzoomed size.
    void zoomXGet(CallContext& c)
    {
        Sprite* s = sprite(c, "ps_sprite_xmodify_get%:", false);
        c.returnFloat(s ? s->zoomX : 1.0f);
    }
    void zoomYGet(CallContext& c)
    {
        Sprite* s = sprite(c, "ps_sprite_ymodify_get%:", false);
        c.returnFloat(s ? s->zoomY : 1.0f);
    }

    void pageOf(CallContext& c)
    {
        Sprite* s = sprite(c, "ps_sprite_get_page:", false);
        // The sprite holds its page by handle, and the page may have been released since; the
        // script then gets 0 instead of a dead handle.
        c.returnInt(s && m_pages.isLive(s->page) ? s->page : 0);
    }
    // The width of the source rectangle as created or clipped; rotating and zooming do not change
    // it.
    void width(CallContext& c)
    {
        Sprite* s = sprite(c, "sprite_len_x");
        c.returnInt(s ? s->width : 0);
    }
    // The height call has no script name of its own and reports as the
    // width call's pair.
    void height(CallContext& c)
    {
        Sprite* s = sprite(c, "sprite_len_y");
        c.returnInt(s ? s->height : 0);
    }
    // Asking for a missing sprite is the purpose of this call, so it looks the sprite up directly
    // and reports nothing.
    void exists(CallContext& c) { c.returnInt(m_comp.findSprite(c.argInt(1)) ? 1 : 0); }

private:
    // The sprite of argument 1, or nullptr after the call's missing-sprite
    // report ("<call> : スプライトが存在しません"; some calls' names carry
    // the colon themselves).
    Sprite* sprite(CallContext& c, std::string_view call, bool spaced = true)
    {
        Sprite* s = m_comp.findSprite(c.argInt(1));
        if (!s)
            report(std::string(call) + (spaced ? " : " : " ") + "スプライトが存在しません");
        return s;
    }

    void report(std::string_view utf8) { m_runtime.errors().ScriptError(base::escapeFormat(base::engineText(utf8))); }
    void reportName(std::string_view utf8Format, std::string_view name)
    {
        // The name is filled in before the escaping, so that the whole finished text is escaped,
        // characters of the file name included.
        m_runtime.errors().ScriptError(base::escapeFormat(base::formatMessage(base::engineText(utf8Format), {name})));
    }

    // Rotation and zoom turn a plain sprite into a transformed one, drawn
    // about its centre from now on: where it stood is marked first.
    void makeTransformed(Sprite& s)
    {
        // The change happens once and no call here undoes it. Later rotations and zooms return at
        // this point and mark nothing.
        if (s.transformed)
            return;
        m_comp.markSpriteArea(s);
        s.transformed = true;
        s.rotatedValid = false;
    }

    // True for a move without duration, waiting or arrived. In both cases the start plus the delta
    // is the place the script asked for.
    static bool pendingJump(const Sprite& s) { return s.moveState != 0 && s.moveDuration == 0; }

    // The argument count forms of creation: 1 (whole page), 5 (a rectangle)
    // or 6 (and a target); others are reported and read as the nearest.
    int creationForm(CallContext& c, std::string_view message)
    {
        int n = c.argc();
        if (n == 1 || n == 5 || n == 6)
            return n;
        report(message);
        // Three arguments are read as the whole page, since a rectangle would be incomplete; eight
        // are read as six, and the surplus is ignored.
        return n >= 7 ? 6 : 1;
    }

    // The target of the six-argument form, else the front page; 0 after
    // the report when the given one does not exist.
    bool target(CallContext& c, int form, int32_t& handle)
    {
        handle = m_comp.frontPage();
        // Without a sixth argument the front page is taken as it is, with no lookup.
        if (form != 6)
            return true;
        if (!m_pages.find(c.argInt(6))) {
            report("sprite_create : 転送先ページが存在しません");
            return false;
        }
        handle = c.argInt(6);
        return true;
    }

    // The rectangle is not cut to the page here. A size below 1 is reported, but the sprite is
    // still made: 0 by 20 becomes 1 by 20. sprite_clip differs in that it keeps such a size.
    Rect sourceRect(CallContext& c, int form, const Page& page)
    {
        if (form == 1)
            return {0, 0, page.width, page.height};
        Rect r {c.argInt(2), c.argInt(3), c.argInt(4), c.argInt(5)};
        if (r.w < 1 || r.h < 1) {
            report("sprite_create : 大きさが０以下のスプライトは作成できません");
            r.w = std::max(r.w, 1);
            r.h = std::max(r.h, 1);
        }
        return r;
    }

    // Makes a sprite that shows an existing page, which stays the script's own. The page has to be
    // found before sourceRect reads its size. The script gets the new handle, or 0 when the page
    // or target is missing or no sprite could be made.
    void createFromPage(CallContext& c, bool transformed)
    {
        int form = creationForm(
            c, "sprite_create : パラメータは１個か５個か６個(_no, _x, _y, _xl, _y, _topage)のどれかにして下さい");
        Page* page = m_pages.find(c.argInt(1));
        if (!page) {
            report("sprite_create : ページが存在しません");
            return c.returnInt(0);
        }
        int32_t to = 0;
        if (!target(c, form, to))
            return c.returnInt(0);
        Sprite* s = m_comp.createSprite(*page, sourceRect(c, form, *page), to);
        if (s)
            s->transformed = transformed;
        c.returnInt(s ? s->handle : 0);
    }

    // Loads a picture and makes a sprite that owns its page. A missing or damaged picture still
    // gives a sprite, showing the placeholder page; a bad target, an unfit companion or a failed
    // creation gives 0. Until the sprite takes the page over, each way out must release it.
    void createFromFile(CallContext& c, bool transformed)
    {
        PictureLoader& loader = m_graphics.pictures();
        int form = creationForm(c,
            "sprite_create_file : パラメータは１個か５個か６個(_file, _x, _y, _xl, _yl, _topage)のどれかにして下さい");
        int32_t to = 0;
        // Tested before loading, so that a bad target leaves no loaded page behind to be released.
        if (!target(c, form, to))
            return c.returnInt(0);
        ResolvedPicture picture = loader.resolve(c.argText(1));
        if (!picture.found && !m_runtime.releaseMode()) {
            // One look again after the report, so a file put in place while
            // the box was open is found; a second miss takes the stand-in
            // page as release mode does, instead of asking forever.
            reportName("sprite_create_file : ファイル[%s]が存在しません", picture.baseName);
            picture = loader.resolve(c.argText(1));
        }
        Page* page = nullptr;
        if (picture.found) {
            LoadedPicture loaded = loader.load(picture);
            if (loaded.page) {
                page = loaded.page;
                // On failure attachCompanion has already released the page, so it must not be
                // touched again here.
                if (!attachCompanion(*page, picture))
                    return c.returnInt(0);
            } else {
                loader.reportDamaged("sprite_create_file", picture, loaded);
            }
        }
        // Reached without a page in two cases: the file was not found, or it was found but gave no
        // page. The placeholder goes through the same steps below as a loaded picture.
        if (!page)
            page = loader.placeholder(picture.baseName);
        // A transformed sprite is given an alpha page of the picture's size when no companion
        // supplied one. The page is flagged as owning it.
        if (transformed && !page->alphaPage) {
            page->alphaPage = m_pages.create(page->width, page->height, true);
            page->ownsAlpha = true;
        }
        Sprite* s = m_comp.createSprite(*page, sourceRect(c, form, *page), to);
        if (!s) {
            // No sprite took the page over, so it would stay behind for good if it were not
            // released here.
            m_pages.release(page, true);
            return c.returnInt(0);
        }
        s->transformed = transformed;
        // The call returns the sprite's handle and not the page's, so the page is tied to the
        // sprite and goes when the sprite is released.
        s->ownsPage = true;
        c.returnInt(s->handle);
    }

    // The picture's companion X_ becomes its alpha page; one that is not
    // 8-bit or not of the picture's size is reported and no sprite is made.
    bool attachCompanion(Page& page, const ResolvedPicture& picture)
    {
        PictureLoader& loader = m_graphics.pictures();
        // For a picture with the base name "face" this looks for "face_". A missing companion is
        // normal and counts as success, as does one that gives no page.
        ResolvedPicture companion = loader.resolve(picture.baseName + "_");
        if (!companion.found)
            return true;
        LoadedPicture alpha = loader.load(companion);
        if (!alpha.page)
            return true;
        const char* problem = nullptr;
        if (!alpha.page->is8bit)
            problem = "sprite_create_file : ファイル[%s]は8ビットでは有りません";
        else if (alpha.page->width != page.width || alpha.page->height != page.height)
            problem = "sprite_create_file : ページの大きさをそろえる必要が有ります。";
        if (problem) {
            reportName(problem, companion.fileName());
            // Neither page belongs to a sprite yet, so both are released before the caller gives
            // up.
            m_pages.release(alpha.page, true);
            m_pages.release(&page, true);
            return false;
        }
        page.alphaPage = alpha.page;
        page.ownsAlpha = false;
        return true;
    }

    // The common body of the three waits; `running` tells whether the awaited change is still
    // under way. The call does not block: it puts the thread off by one step of the clock, and the
    // condition is tested again when the call is next carried out. A result is set on the ways
    // that end the wait, not on the one that goes on waiting.
    template <typename Running>
    void waitWhile(CallContext& c, std::string_view call, Running running)
    {
        runtime::ScriptFrame& f = c.thread().current();
        Sprite* s = m_comp.findSprite(c.argInt(1));
        if (!s) {
            // The sprite may have been released while the script was waiting for it. The wait is
            // cleared here too, or the thread would be left with a wait on something that is gone.
            f.clearWait();
            report(std::string(call) + " : スプライトが存在しません");
            return c.returnInt(0);
        }
        // A wait cannot hold inside a frame update. On the main thread a
        // suspended composition ends it at once, and so does skipping, as it
        // ends the clock's waits: frames may not come while the player skips
        // to the next choice, and the track ends at the next one anyway.
        const bool main = c.thread().number == 0;
        bool done = !running(*s) || m_comp.busy() || (main && (m_comp.suspended() || skipping()));
        if (done) {
            f.clearWait();
            return c.returnInt(0);
        }
        c.waitUntil(m_comp.now() + 1);
    }

    // Writes the list's entries from index `at` on; the count ends after them.
    template <typename Track, typename Value>
    static void fillTable(Track& track, const CallContext& c, int32_t at, KeyList list, Value value)
    {
        // Argument 1 is the sprite, so the list starts at 2. For the arguments (sprite, 5, 100, 6,
        // 200, 7) and `at` 0 the entries are {5, 100}, {6, 200} and {7, -1}, and the count becomes
        // 3. Nothing is checked here: callers must limit the list to the table's room first.
        int k = 2;
        for (int i = 0; i < list.timed; ++i, k += 2)
            track.table[at++] = {value(k), c.argInt(k + 1)};
        if (list.final)
            track.table[at++] = {value(k), -1};
        track.count = at;
    }
    static void fillCells(Sprite& s, const CallContext& c, int32_t at, KeyList list)
    {
        fillTable(s.anim, c, at, list, [&c](int k) { return c.argInt(k); });
    }

    void startCells(Sprite& s, bool synchronised)
    {
        int32_t t = m_comp.now();
        s.catchUp = true;
        // The synchronised start is worked out from the track itself, so the table must be filled
        // before this is called.
        startTrack(s.anim, synchronised ? synchronisedStart(s.anim, t) : t);
        if (s.anim.count == 1)
            m_comp.markSourceRect(s);
    }

    // Defines a list of fades, replacing the old one. Surplus pairs are dropped without a report,
    // unlike in sprite_animate_define: 31 pairs and a final entry just fill the table of 32.
    void defineFade(CallContext& c, bool synchronised)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, "sprite_alfa_define");
        if (!s)
            return;
        KeyList list = keyList(c, 2);
        list.timed = std::min(list.timed, kMaxTimedFades);
        fillTable(s->fade, c, 0, list, [&c](int k) { return c.argInt(k); });
        // The first entry fades from the transparency in force now, so a new list takes over from
        // a running one without a jump.
        s->fade.from = s->transparency;
        s->catchUp = true;
        int32_t t = m_comp.now();
        startTrack(s->fade, synchronised ? synchronisedStart(s->fade, t) : t);
    }

    void defineZoom(CallContext& c, std::string_view call, bool horizontal)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, call);
        if (!s)
            return;
        ZoomTrack& track = horizontal ? s->zoomXTrack : s->zoomYTrack;
        KeyList list = keyList(c, 2);
        list.timed = std::min(list.timed, kMaxTimedFades);
        fillTable(track, c, 0, list, [&c](int k) { return c.arg(k).asFloat(); });
        // Both directions share this code, and the starting value has to come from the same
        // direction as the track. Entries interpolate from here, so the zoom continues from its
        // present factor.
        track.from = horizontal ? s->zoomX : s->zoomY;
        s->catchUp = true;
        makeTransformed(*s);
        startTrack(track, m_comp.now());
    }

    // Works as sprite_alfa_set does, for one direction of the zoom. From 1.0 to 2.0 over 500, the
    // table becomes {2.0, 500} and {2.0, -1}, starting from 1.0.
    void setZoom(CallContext& c, std::string_view call, bool horizontal)
    {
        c.returnInt(0);
        Sprite* s = sprite(c, call);
        if (!s)
            return;
        ZoomTrack& track = horizontal ? s->zoomXTrack : s->zoomYTrack;
        float& zoom = horizontal ? s->zoomX : s->zoomY;
        float z = c.arg(2).asFloat();
        int32_t d = c.argInt(3);
        makeTransformed(*s);
        if (d != 0) {
            track.table[0] = {z, d};
            track.table[1] = {z, -1};
            track.count = 2;
            track.from = zoom;
            s->catchUp = true;
            startTrack(track, m_comp.now());
            return;
        }
        // Stops a zoom still running in this direction, which would otherwise replace the factor
        // set below. The other direction's track runs on.
        track.state = 0;
        if (zoom != z) {
            zoom = z;
            s->rotatedValid = false;
        }
    }

    // Changes a sprite's place in the drawing order. With one argument it goes to the top or
    // bottom of the list and keeps its group. With two it goes next to the second sprite, or
    // beyond the end of that sprite's group unless `single` is set, and joins the group either
    // way.
    void priority(CallContext& c, std::string_view call, bool high, bool single)
    {
        c.returnInt(0);
        Sprite* s = m_comp.findSprite(c.argInt(1));
        if (!s)
            return report(std::string(call) + " : 第１パラメータのスプライトが存在しません");
        SpriteList& list = m_comp.sprites();
        if (c.argc() < 2) {
            if (high)
                list.moveToHead(s);
            else
                list.moveToTail(s);
            m_comp.markSpriteArea(*s);
            return;
        }
        Sprite* ref = m_comp.findSprite(c.argInt(2));
        if (!ref)
            return report(std::string(call) + " : 第２パラメータのスプライトが存在しません");
        // A sprite cannot be placed next to itself, so naming it twice moves nothing; the lines
        // after this block still run.
        if (ref != s) {
            Sprite* anchor = ref;
            if (!single) {
                // The group's end, passing over the sprite itself.
                auto neighbour = [&](Sprite* from) {
                    // The sprite is still linked at its old place during the walk. If it were not
                    // passed over, it could end the search too early as a stranger to the group,
                    // or become its own anchor as a member.
                    Sprite* n = high ? from->prev : from->next;
                    if (n == s)
                        n = high ? n->prev : n->next;
                    return n;
                };
                // Walks while the neighbours share the group. With A, B, C from the top and B and
                // C in one group, placing a sprite above C moves the anchor to B and stops at A,
                // so the sprite lands between A and B.
                for (Sprite* n = neighbour(anchor); n && n->group == ref->group; n = neighbour(anchor))
                    anchor = n;
            }
            if (high)
                list.placeAbove(s, anchor);
            else
                list.placeBelow(s, anchor);
        }
        s->group = ref->group;
        m_comp.markSpriteArea(*s);
    }

    // Without arguments the change is applied to the whole list from the topmost sprite down;
    // otherwise to the sprite of argument 1. The loop reads `next` after the change, so `apply`
    // must not release or move the sprite.
    template <typename Apply>
    void forOneOrAll(CallContext& c, std::string_view call, Apply apply)
    {
        if (c.argc() < 1) {
            for (Sprite* s = m_comp.sprites().head(); s; s = s->next)
                apply(*s);
            return;
        }
        if (Sprite* s = sprite(c, call, false))
            apply(*s);
    }

    runtime::ScriptRuntime& m_runtime;
    Graphics& m_graphics;
    PageList& m_pages;
    Composition& m_comp;
};

} // namespace

void registerSpriteCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics)
{
    // The runtime owns the object from here on; `calls` is a borrowed pointer, used by the host
    // setting and the bindings.
    auto* calls = runtime.adoptCallArea(std::make_unique<SpriteCalls>(runtime, graphics));
    // The same object answers the composition's questions about clock, skipping and client size,
    // so it must live as long as the composition may ask.
    graphics.composition().setHost(calls);
    using S = SpriteCalls;
    namespace sys = runtime::sys;
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Sprites);
    binder.bind<&S::create>(sys::sprite_create, calls);
    binder.bind<&S::createTransformed>(sys::sprite_create_transformed, calls);
    binder.bind<&S::createFile>(sys::sprite_create_file, calls);
    binder.bind<&S::createFileTransformed>(sys::sprite_create_file_transformed, calls);
    binder.bind<&S::release>(sys::sprite_release, calls);
    binder.bind<&S::pageAutoRelease>(sys::sprite_page_auto_release, calls);
    binder.bind<&S::clip>(sys::sprite_clip, calls);
    binder.bind<&S::move>(sys::sprite_move, calls);
    binder.bind<&S::moveWait>(sys::sprite_move_wait, calls);
    binder.bind<&S::isMoving>(sys::is_sprite_move, calls);
    binder.bind<&S::posX>(sys::sprite_get_pos_x, calls);
    binder.bind<&S::posY>(sys::sprite_get_pos_y, calls);
    binder.bind<&S::animateDefine>(sys::sprite_animate_define, calls);
    binder.bind<&S::animateDefineSync>(sys::sprite_animate_define_sync, calls);
    binder.bind<&S::animateAdd>(sys::sprite_animate_add, calls);
    binder.bind<&S::animateWait>(sys::sprite_animate_wait, calls);
    binder.bind<&S::smoothAnimation>(sys::ps_sprite_set_smooth_animation, calls);
    binder.bind<&S::alphaDefine>(sys::sprite_alfa_define, calls);
    binder.bind<&S::alphaDefineSync>(sys::sprite_alfa_define_sync, calls);
    binder.bind<&S::alphaSet>(sys::sprite_alfa_set, calls);
    binder.bind<&S::alphaWait>(sys::sprite_alfa_wait, calls);
    binder.bind<&S::transparencySet>(sys::sprite_tl_set, calls);
    binder.bind<&S::priorityHigh>(sys::sprite_priority_high, calls);
    binder.bind<&S::priorityLow>(sys::sprite_priority_low, calls);
    binder.bind<&S::priorityHighSingle>(sys::sprite_priority_high_single, calls);
    binder.bind<&S::priorityLowSingle>(sys::sprite_priority_low_single, calls);
    binder.bind<&S::push>(sys::sprite_push, calls);
    binder.bind<&S::pop>(sys::sprite_pop, calls);
    binder.bind<&S::rotate>(sys::sprite_rotate, calls);
    binder.bind<&S::zoomXDefine>(sys::sprite_xmodify_define, calls);
    binder.bind<&S::zoomYDefine>(sys::sprite_ymodify_define, calls);
    binder.bind<&S::zoomXSet>(sys::sprite_xmodify_set, calls);
    binder.bind<&S::zoomYSet>(sys::sprite_ymodify_set, calls);
    binder.bind<&S::zoomXGet>(sys::ps_sprite_xmodify_get_float, calls);
    binder.bind<&S::zoomYGet>(sys::ps_sprite_ymodify_get_float, calls);
    binder.bind<&S::pageOf>(sys::ps_sprite_get_page, calls);
    binder.bind<&S::width>(sys::sprite_len_x, calls);
    binder.bind<&S::height>(sys::sprite_len_y, calls);
    binder.bind<&S::exists>(sys::is_sprite, calls);
}

} // namespace quoril::graphics
