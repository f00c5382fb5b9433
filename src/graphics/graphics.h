// The graphics subsystem of one engine: the live pages, the picture
// loader, the sprites with the frame composition, and the slots through
// which the presentation and input reach them.
#pragma once

#include "base/service_slot.h"
#include "graphics/change_marks.h"
#include "graphics/composition.h"
#include "graphics/frame_composer.h"
#include "graphics/mosaic.h"
#include "graphics/page_list.h"
#include "graphics/picture_loader.h"
#include "graphics/pointer_mapping.h"
#include "graphics/screen_repaint.h"
#include "graphics/sprite_queries.h"

namespace quoril::graphics {

class Graphics {
public:
    // Pictures are read through `files`; the PNG reader's box goes to
    // `reports`. Both must outlive the subsystem.
    // The composition receives the marks and answers for the sprites from
    // the start.
    Graphics(base::GameFiles& files, base::Reports& reports) : m_pictures(m_pages, files, reports)
    {
        m_marks.set(&m_composition);
        m_sprites.set(&m_composition);
        m_composer.set(&m_composition);
    }
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    PageList& pages() { return m_pages; }
    PictureLoader& pictures() { return m_pictures; }
    // The mosaic's random numbers; start-up seeds them from the clock.
    MosaicRandom& random() { return m_random; }
    // The sprites, the change grids and the frame update.
    Composition& composition() { return m_composition; }
    // The end of the global initialisation: pages, sprites and grids that
    // exist now belong to the system.
    void keepAll()
    {
        m_pages.keepAll();
        m_composition.keepAll();
    }

    // Tests may put another receiver of marks or sprite answers in place;
    // nullptr sets the null service, not the composition. The receiver
    // must outlive the subsystem or be detached.
    void setChangeMarks(ChangeMarks* marks) { m_marks.set(marks); }
    void markChanged(const Page& page, const Rect& rect) { m_marks->markChanged(page, rect); }
    void markWhole(const Page& page) { markChanged(page, {0, 0, page.width, page.height}); }

    void setSpriteQueries(SpriteQueries* sprites) { m_sprites.set(sprites); }
    bool shownBySprite(const Page& page) { return m_sprites->showsPage(page); }
    Page* pageOfSprite(int32_t sprite) { return m_sprites->pageOfSprite(sprite); }

    // The composition and the presentation reach each other through these
    // slots, so either works (and is tested) without the other.
    void setFrameComposer(FrameComposer* composer) { m_composer.set(composer); }
    FrameComposer& composer() { return m_composer.get(); }
    void setScreenRepaint(ScreenRepaint* repaint) { m_repaint.set(repaint); }
    ScreenRepaint& screen() { return m_repaint.get(); }
    // Input maps pointer positions through the presentation.
    void setPointerMapping(PointerMapping* mapping) { m_mapping.set(mapping); }
    const PointerMapping& pointerMapping() const { return m_mapping.get(); }

private:
    // The loader's pages live in the list, so the list goes last.
    PageList m_pages;
    PictureLoader m_pictures;
    MosaicRandom m_random;
    base::ServiceSlot<ChangeMarks> m_marks;
    base::ServiceSlot<SpriteQueries> m_sprites;
    base::ServiceSlot<FrameComposer> m_composer;
    base::ServiceSlot<ScreenRepaint> m_repaint;
    base::ServiceSlot<PointerMapping> m_mapping;
    // After the slots it reports to.
    Composition m_composition {m_pages, m_repaint};
};

} // namespace quoril::graphics
