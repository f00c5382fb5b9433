// The fontout pen, the anti-aliasing mode, the glyph cache and font files
// from scripts.
#include "text/font_calls.h"

#include "runtime/thread_free_listener.h"
#include "text/call_support.h"
#include "text/text_system.h"

namespace quoril::text {

using runtime::CallContext;

namespace {

// Each script thread has its own pen stack, which goes when the thread is
// freed.
class FontCalls final : public runtime::CallArea, public runtime::ThreadFreeListener {
public:
    FontCalls(runtime::ScriptRuntime& runtime, FontSystem& fonts) : m_runtime(runtime), m_fonts(fonts)
    {
        // The destructor has to undo this registration, or the thread list would later call
        // threadFreed on a destroyed object.
        m_runtime.threads().addFreeListener(*this);
    }
    ~FontCalls() override { m_runtime.threads().removeFreeListener(*this); }

    // Pen stacks are keyed by the thread's serial number, so dropping that key frees the whole
    // stack at once; a thread that never used a pen has no entry and nothing happens.
    void threadFreed(runtime::ScriptThread& thread) override { m_fonts.dropPens(thread.serial); }

    // The result is 0 for a missing file too: the failure shows in the error report and not in the
    // returned value.
    void loadFont(CallContext& c)
    {
        const std::string_view name = c.argText(1);
        if (!m_fonts.loadFont(name))
            c.error(base::engineText("load_font: ファイル[%s]が存在しません"), {name});
        c.returnInt(0);
    }
    void push(CallContext& c)
    {
        m_fonts.pushPen(c.thread().serial);
        c.returnInt(0);
    }
    void pop(CallContext& c)
    {
        m_fonts.popPen(c.thread().serial);
        c.returnInt(0);
    }
    // The face is taken even when the size is refused. Height and width are accepted or refused as
    // a pair: 600 by 10 leaves both old values in the pen. An omitted height falls back to 20,
    // while an omitted width keeps what the pen has.
    void setFont(CallContext& c)
    {
        FontState& p = m_fonts.pen(c.thread().serial);
        p.setFace(c.argText(1));
        const int32_t height = c.argc() >= 2 ? c.argInt(2) : 20;
        const int32_t width = c.argc() >= 3 ? c.argInt(3) : p.width;
        if (fontSizeInRange(height, width)) {
            p.height = height;
            p.width = width;
        } else {
            c.error(base::engineText("font : 文字の大きさ %d×%d は使えません（1～512）"), {height, width});
        }
        if (c.argc() >= 4)
            p.linePitch = c.argInt(4);
        if (c.argc() >= 5)
            p.proportional = c.argInt(5);
        // Has to follow the changes above, because it compares the pen's final face, height and
        // width with the selected cache.
        m_fonts.updateCacheUsable(p);
        c.returnInt(0);
    }
    void setColour(CallContext& c)
    {
        FontState& p = m_fonts.pen(c.thread().serial);
        p.colour = c.argInt(1);
        // Leaving out the second argument switches the decoration off; it does not keep the
        // earlier one.
        p.decoration = c.argc() >= 2 ? c.argInt(2) : -1;
        c.returnInt(0);
    }
    void locate(CallContext& c)
    {
        FontState& p = m_fonts.pen(c.thread().serial);
        p.page = c.argInt(1);
        p.x = c.argInt(2);
        p.y = c.argInt(3);
        // The position is kept when the page is not live; output moves to the front page, or to
        // handle 0 when no front page service is set.
        if (!m_fonts.services().graphics.pages().isLive(p.page)) {
            reportCall(c, "fontout_locate: 出力先ページが存在しません");
            p.page = m_fonts.services().frontPage ? m_fonts.services().frontPage() : 0;
        }
        c.returnInt(0);
    }
    void fontout(CallContext& c)
    {
        // Below three arguments FontSystem::fontout ignores the box size and alignment. With a box
        // but no fourth argument, 0 centres the text.
        const bool boxed = c.argc() >= 3;
        const int align = c.argc() >= 4 ? c.argInt(4) : 0;
        if (!m_fonts.fontout(c.argText(1), boxed, c.argInt(2), c.argInt(3), align, c.thread().serial))
            reportCall(c, "fontout: 出力先ページが存在しません");
        c.returnInt(0);
    }
    void antialias(CallContext& c)
    {
        m_fonts.setAntialiasMode(c.argInt(1));
        c.returnInt(0);
    }
    void selectCache(CallContext& c)
    {
        if (!c.argText(1).empty() && !fontSizeInRange(c.argInt(2), c.argInt(3))) {
            c.error(base::engineText("font_cache : 文字の大きさ %d×%d は使えません（1～512）"),
                    {c.argInt(2), c.argInt(3)});
            // A refused size ends with no cache selected; selectCache still gives the previous one
            // its chance to be saved first.
            m_fonts.selectCache("", 0, 0);
            c.returnInt(0);
            return;
        }
        m_fonts.selectCache(c.argText(1), c.argInt(2), c.argInt(3));
        c.returnInt(0);
    }
    void addName(CallContext& c)
    {
        m_fonts.addSelectableName(c.argText(1));
        c.returnInt(0);
    }

private:
    runtime::ScriptRuntime& m_runtime;
    FontSystem& m_fonts;
};

} // namespace

void registerFontCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, FontSystem& fonts)
{
    // The runtime takes ownership of the object and the bindings below use the plain pointer, so
    // they are valid for as long as the runtime keeps it.
    auto* calls = runtime.adoptCallArea(std::make_unique<FontCalls>(runtime, fonts));
    runtime::SyscallBinder b(table, runtime::SyscallOwner::Fonts);
    namespace sys = runtime::sys;
    b.bind<&FontCalls::loadFont>(sys::load_font, calls);
    b.bind<&FontCalls::push>(sys::push_font, calls);
    b.bind<&FontCalls::pop>(sys::pop_font, calls);
    b.bind<&FontCalls::setFont>(sys::set_font, calls);
    b.bind<&FontCalls::setColour>(sys::set_font_colour, calls);
    b.bind<&FontCalls::locate>(sys::fontout_locate, calls);
    b.bind<&FontCalls::fontout>(sys::fontout, calls);
    b.bind<&FontCalls::antialias>(sys::set_font_antialias, calls);
    b.bind<&FontCalls::selectCache>(sys::select_glyph_cache, calls);
    b.bind<&FontCalls::addName>(sys::add_font_name, calls);
}

} // namespace quoril::text
