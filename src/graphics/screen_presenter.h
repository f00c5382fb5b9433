// The frame work of a due frame on the screen: the composition's update,
// then the presentation's repaint, then the window's frame.
#pragma once

#include "graphics/graphics.h"
#include "graphics/presentation.h"
#include "platform/window.h"
#include "runtime/frame_presenter.h"

#include <cstdint>

namespace quoril::graphics {

class ScreenPresenter final : public runtime::FramePresenter {
public:
    ScreenPresenter(Graphics& graphics, Presentation& presentation, platform::Window& window)
        : m_graphics(graphics), m_presentation(presentation), m_window(window)
    {}

    bool compositionBusy() override { return m_graphics.composer().busy(); }
    bool framesSuspended() override { return m_graphics.composer().suspended(); }
    void presentFrame() override
    {
        // While suspended the sprites still advance; the composer knows.
        m_graphics.composer().frameUpdate();
        m_presentation.paint();
        m_window.present();
        ++m_frames;
    }
    int64_t presentedFrames() const { return m_frames; }

private:
    Graphics& m_graphics;
    Presentation& m_presentation;
    platform::Window& m_window;
    int64_t m_frames = 0;
};

} // namespace quoril::graphics
