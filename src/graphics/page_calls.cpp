// Creating, inspecting and releasing pages from scripts.
#include "graphics/page_calls.h"

#include "base/cp932.h"
#include "graphics/graphics.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::graphics {

using runtime::CallContext;

namespace {

// Answers the script calls that make, query, change and release pages. Methods that work on an
// existing page look it up anew from the handle in argument 1; an unknown handle is reported and
// answered with 0, except that exists answers 0 without a report. PageList owns the pages, so
// nothing is held here between calls. Creation goes on after a size report and still answers a
// live handle.
class PageCalls final : public runtime::CallArea {
public:
    explicit PageCalls(Graphics& graphics) : m_graphics(graphics) {}

    void create(CallContext& c) { createPage(c, false, "page_create : 大きさが０以下のページは作成できません"); }
    void createWithAlpha(CallContext& c)
    {
        createPage(c, true, "page_create_withalfa : 大きさが０以下のページは作成できません");
    }

    void release(CallContext& c)
    {
        Page* page = m_graphics.pages().find(c.argInt(1));
        if (!page)
            return fail(c, "page_release : ページが存在しません");
        // A sprite still showing the page would be left pointing at released memory, so the sprite
        // has to go first.
        if (m_graphics.shownBySprite(*page))
            return fail(c, "page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください");
        // Without force: a kept page stays, and so does a kept alpha page.
        m_graphics.pages().release(page, false);
        c.returnInt(0);
    }

    void drawMode(CallContext& c)
    {
        Page* page = m_graphics.pages().find(c.argInt(1));
        if (!page)
            return fail(c, "page_drawmode : ページが存在しません");
        if (page->is8bit)
            return fail(c, "page_drawmode : ８ビットページは変更できません");
        int32_t mode = c.argInt(2);
        // The page is marked as changed only when the mode really differs; setting the same mode
        // again costs nothing.
        if (mode != page->drawMode) {
            page->drawMode = mode;
            m_graphics.markWhole(*page);
        }
        c.returnInt(0);
    }

    void setAlpha(CallContext& c)
    {
        PageList& pages = m_graphics.pages();
        Page* page = pages.find(c.argInt(1));
        if (!page)
            return fail(c, "set_antidata : 設定の親ページが存在しません");
        Page* alpha = nullptr;
        // Handle 0 means detach: alpha stays null and the format and size checks are skipped.
        if (c.argInt(2) != 0) {
            alpha = pages.find(c.argInt(2));
            if (!alpha)
                return fail(c, "set_antidata : αページが存在しません");
            if (!alpha->is8bit)
                return fail(c, "page_set_antidata : αデータのページは８ビットで無いといけません");
            // Both pages are read with the same x and y, so a 64x64 alpha page under a 128x64 page
            // would be read beyond its rows.
            if (alpha->width != page->width || alpha->height != page->height)
                return fail(c, "page_set_antidata : ページの大きさをそろえる必要が有ります。");
        }
        // Falling through here would treat an owned alpha page as the previous one and release the
        // very page being attached.
        if (alpha == page->alphaPage) {
            // Attaching the page it already has keeps the ownership as it is.
            c.returnInt(0);
            return;
        }
        // Pointer and ownership are saved before they are overwritten. A page attached by this
        // call is not owned, so it stays live when its parent is released.
        Page* previous = page->alphaPage;
        bool owned = page->ownsAlpha;
        page->alphaPage = alpha;
        page->ownsAlpha = false;
        // Only an owned alpha page is released, and PageList then also clears it from other pages
        // that share it.
        if (owned && previous)
            pages.release(previous, false);
        c.returnInt(0);
    }

    void alphaPageOf(CallContext& c)
    {
        // Page and sprite handles carry different tags, so trying the pages first cannot take a
        // sprite for a page.
        Page* page = m_graphics.pages().find(c.argInt(1));
        if (!page)
            page = m_graphics.pageOfSprite(c.argInt(1));
        if (!page)
            return fail(c, "get_alfapage : 指定ページが存在しません");
        c.returnInt(page->alphaPage ? page->alphaPage->handle : 0);
    }

    void width(CallContext& c)
    {
        Page* page = m_graphics.pages().find(c.argInt(1));
        if (!page)
            return fail(c, "page_len_x : ページが存在しません");
        c.returnInt(page->width);
    }
    void height(CallContext& c)
    {
        Page* page = m_graphics.pages().find(c.argInt(1));
        if (!page)
            return fail(c, "page_len_y : ページが存在しません");
        c.returnInt(page->height);
    }
    void exists(CallContext& c) { c.returnInt(m_graphics.pages().isLive(c.argInt(1)) ? 1 : 0); }

private:
    void createPage(CallContext& c, bool withAlpha, const char* sizeMessage)
    {
        int32_t w = c.argInt(1);
        int32_t h = c.argInt(2);
        // With two arguments, or a nonzero third, the page is 24-bit; a third argument of 0 makes
        // it 8-bit.
        bool trueColour = c.argc() < 3 || c.argInt(3) != 0;
        // The report does not stop the creation. PageList raises sizes below 1 to 1, so -5 by 20
        // becomes a 1 by 20 page.
        if (w <= 0 || h <= 0)
            report(c, sizeMessage);
        PageList& pages = m_graphics.pages();
        Page* page = pages.create(w, h, !trueColour);
        if (withAlpha) {
            // The alpha page is 8-bit whatever its parent is, and its zeroed pixels mean fully
            // opaque.
            page->alphaPage = pages.create(w, h, true);
            page->ownsAlpha = true;
        }
        c.returnInt(page->handle);
    }

    static void report(CallContext& c, const char* utf8) { c.error(base::escapeFormat(base::engineText(utf8))); }
    static void fail(CallContext& c, const char* utf8)
    {
        report(c, utf8);
        c.returnInt(0);
    }

    Graphics& m_graphics;
};

} // namespace

void registerPageCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics)
{
    // The runtime takes over the object and the binder gets a plain pointer to it. Graphics is
    // held by reference and must outlive the calls.
    auto* calls = runtime.adoptCallArea(std::make_unique<PageCalls>(graphics));
    using P = PageCalls;
    namespace sys = runtime::sys;
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Pages);
    binder.bind<&P::create>(sys::page_create, calls);
    binder.bind<&P::createWithAlpha>(sys::page_create_withalfa, calls);
    binder.bind<&P::release>(sys::page_release, calls);
    binder.bind<&P::drawMode>(sys::page_drawmode, calls);
    binder.bind<&P::setAlpha>(sys::set_antidata, calls);
    binder.bind<&P::alphaPageOf>(sys::get_alfapage, calls);
    binder.bind<&P::width>(sys::page_len_x, calls);
    binder.bind<&P::height>(sys::page_len_y, calls);
    binder.bind<&P::exists>(sys::is_page, calls);
}

} // namespace quoril::graphics
