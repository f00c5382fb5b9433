// grp_modcopy and grp_modify_copy. Both check their two pages, draw, and
// mark the destination rectangle as the script gave it (cut to the page).
#include "graphics/scaling_calls.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "graphics/bilinear_scale.h"
#include "graphics/clip.h"
#include "graphics/graphics.h"
#include "graphics/rotate_zoom_copy.h"
#include "graphics/stretch_copy.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <memory>
#include <string>

namespace quoril::graphics {

using runtime::CallContext;

namespace {

// Carries out two script calls that copy a rectangle of one page into a rectangle of another: a
// plain stretch, and a copy that takes three more float arguments from 11 on. Both read arguments
// 1 to 10 alike: source page, source rectangle, destination page, destination rectangle. The pages
// are looked up first and nothing is drawn unless both exist; after drawing, the destination is
// marked as changed. The script gets 0 on success and on failure alike, so a failure shows in the
// error report, not in the result.
class ScalingCalls final : public runtime::CallArea {
public:
    explicit ScalingCalls(Graphics& graphics) : m_graphics(graphics), m_pages(graphics.pages()) {}

    void modCopy(CallContext& c)
    {
        Page *src = nullptr, *dst = nullptr;
        if (!pages(c, "grp_modcopy", src, dst))
            return;
        Rect d = destination(c);
        stretchCopy(*src, source(c), *dst, d);
        mark(*dst, d);
        c.returnInt(0);
    }

    void modifyCopy(CallContext& c)
    {
        Page *src = nullptr, *dst = nullptr;
        if (!pages(c, "grp_modify_copy", src, dst))
            return;
        Rect d = destination(c);
        RotateResult r = rotateZoomCopy(
            *src, source(c), *dst, d, c.arg(11).asFloat(), c.arg(12).asFloat(), c.arg(13).asFloat(), processorCount());
        // An unsupported format is not a script error: it goes to the debug log, and the rectangle
        // is still marked and 0 returned.
        if (r == RotateResult::UnsupportedFormat)
            c.runtime().errors().DebugLog("HQGrpModifyCopy NotSupportFormat\n");
        mark(*dst, d);
        c.returnInt(0);
    }

private:
    bool pages(CallContext& c, std::string_view call, Page*& src, Page*& dst)
    {
        // The source is looked up first, so when both pages are missing just the source is
        // reported.
        src = m_pages.find(c.argInt(1));
        if (!src)
            return fail(c, std::string(call) + " : 転送元ページが存在しません");
        dst = m_pages.find(c.argInt(6));
        if (!dst)
            return fail(c, std::string(call) + " : 転送先ページが存在しません");
        return true;
    }
    static Rect source(CallContext& c) { return {c.argInt(2), c.argInt(3), c.argInt(4), c.argInt(5)}; }
    static Rect destination(CallContext& c) { return {c.argInt(7), c.argInt(8), c.argInt(9), c.argInt(10)}; }

    // Takes the rectangle by value, so the clipping leaves the caller's copy alone. When clipRect
    // returns false nothing is marked.
    void mark(const Page& page, Rect r)
    {
        if (clipRect(page, r))
            m_graphics.markChanged(page, r);
    }

    // Sets the call's result itself and returns false, so pages() can pass it straight on and the
    // calls need no more than a plain return.
    static bool fail(CallContext& c, std::string_view utf8)
    {
        c.error(base::escapeFormat(base::engineText(utf8)));
        c.returnInt(0);
        return false;
    }

    Graphics& m_graphics;
    PageList& m_pages;
};

} // namespace

void registerScalingCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics)
{
    // The runtime takes ownership of the object; `calls` is a borrowed pointer for the bindings.
    // The object keeps a reference to `graphics`, which must outlive it.
    auto* calls = runtime.adoptCallArea(std::make_unique<ScalingCalls>(graphics));
    using S = ScalingCalls;
    namespace sys = runtime::sys;
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Scaling);
    binder.bind<&S::modCopy>(sys::grp_modcopy, calls);
    binder.bind<&S::modifyCopy>(sys::grp_modify_copy, calls);
}

} // namespace quoril::graphics
