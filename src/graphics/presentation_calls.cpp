// set_frontbuffer, the screen offset, the display zoom and full screen.
#include "graphics/presentation_calls.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "graphics/graphics.h"
#include "graphics/presentation.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <memory>

namespace quoril::graphics {

using runtime::CallContext;

namespace {

// Turns four script calls into requests to the presentation and puts an integer result in the call
// context. Full screen is the exception: it is requested through the separate switch and only its
// state is read from the presentation. The object keeps references to everything it works on, so
// those must outlive it.
class PresentationCalls final : public runtime::CallArea {
public:
    PresentationCalls(Graphics& graphics, Presentation& presentation, FullScreenSwitch& fullScreen)
        : m_graphics(graphics), m_presentation(presentation), m_fullScreen(fullScreen)
    {}

    // Returns the handle of the page that was in front before the switch. An unknown page handle
    // reports an error and switches nothing; the result is then the current front page's handle,
    // or 0 if there is none.
    void setFrontBuffer(CallContext& c)
    {
        Page* page = m_graphics.pages().find(c.argInt(1));
        if (!page) {
            c.error(base::escapeFormat(base::engineText("set_frontbuffer : ページが存在しません")));
            return c.returnInt(m_presentation.frontHandle());
        }
        c.returnInt(m_presentation.switchFrontPage(page));
    }

    void screenOffset(CallContext& c)
    {
        m_presentation.setShake(c.argInt(1), c.argInt(2));
        c.returnInt(0);
    }

    void displayZoom(CallContext& c)
    {
        m_presentation.displayZoom(c.argFloat(1));
        c.returnInt(0);
    }

    void fullScreen(CallContext& c)
    {
        // Without the argument the call is a pure query. The result is read after the request and
        // from the presentation, so it tells the mode in force, not the one asked for.
        if (c.hasArg(1))
            m_fullScreen.setFullScreen(c.argInt(1) != 0);
        c.returnInt(m_presentation.fullScreen() ? 1 : 0);
    }

private:
    Graphics& m_graphics;
    Presentation& m_presentation;
    FullScreenSwitch& m_fullScreen;
};

} // namespace

void registerPresentationCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics,
    Presentation& presentation, FullScreenSwitch& fullScreen)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<PresentationCalls>(graphics, presentation, fullScreen));
    using P = PresentationCalls;
    namespace sys = runtime::sys;
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Display);
    binder.bind<&P::setFrontBuffer>(sys::set_frontbuffer, calls);
    binder.bind<&P::screenOffset>(sys::set_screen_offset, calls);
    binder.bind<&P::displayZoom>(sys::set_display_zoom, calls);
    binder.bind<&P::fullScreen>(sys::full_screen, calls);
}

} // namespace quoril::graphics
