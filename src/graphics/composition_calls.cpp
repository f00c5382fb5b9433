// sprite_paste, invalidate_rect and the suspension of the composition.
#include "graphics/composition_calls.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "graphics/graphics.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::graphics {

using runtime::CallContext;

namespace {

// Answers four script calls by finding the sprite or page by its handle and passing the work to
// the Composition, which holds all the state. Each call returns 0 to the script; an unknown handle
// also reports an error and changes nothing. Suspensions are counted there, so marks and drawing
// start again only after as many resumes as suspends.
class CompositionCalls final : public runtime::CallArea {
public:
    explicit CompositionCalls(Graphics& graphics) : m_graphics(graphics), m_comp(graphics.composition()) {}

    void paste(CallContext& c)
    {
        // Set first, so the early returns through report leave a result too.
        c.returnInt(0);
        Sprite* s = m_comp.findSprite(c.argInt(1));
        if (!s)
            return report(c, "sprite_paste : スプライトが存在しません");
        Page* page = m_graphics.pages().find(c.argInt(2));
        if (!page)
            return report(c, "sprite_paste : 出力先ページが存在しません");
        std::optional<std::pair<int32_t, int32_t>> at;
        // Arguments count from 1, so both coordinates are present from four on; a lone x is
        // ignored and the sprite's own position used.
        if (c.argc() >= 4)
            at = std::pair {c.argInt(3), c.argInt(4)};
        m_comp.paste(*s, *page, at);
    }

    void invalidate(CallContext& c)
    {
        c.returnInt(0);
        Page* page = m_graphics.pages().find(c.argInt(1));
        if (!page)
            return report(c, "invalidate_rect : ページが存在しません");
        // Without all four rectangle values the whole page is marked.
        if (c.argc() < 5)
            m_graphics.markWhole(*page);
        else
            m_comp.markPage(page->handle, {c.argInt(2), c.argInt(3), c.argInt(4), c.argInt(5)});
    }

    void suspend(CallContext& c)
    {
        m_comp.suspend();
        c.returnInt(0);
    }
    void resume(CallContext& c)
    {
        m_comp.resume();
        c.returnInt(0);
    }

private:
    static void report(CallContext& c, const char* utf8) { c.error(base::escapeFormat(base::engineText(utf8))); }

    Graphics& m_graphics;
    Composition& m_comp;
};

} // namespace

void registerCompositionCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics)
{
    // The runtime takes over the object; the bindings below use the plain pointer to it.
    auto* calls = runtime.adoptCallArea(std::make_unique<CompositionCalls>(graphics));
    using C = CompositionCalls;
    namespace sys = runtime::sys;
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Composition);
    binder.bind<&C::paste>(sys::sprite_paste, calls);
    binder.bind<&C::invalidate>(sys::invalidate_rect, calls);
    binder.bind<&C::suspend>(sys::suspend_composition, calls);
    binder.bind<&C::resume>(sys::resume_composition, calls);
}

} // namespace quoril::graphics
