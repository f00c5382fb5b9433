// How window client pixels map to front-page pixels and back: input turns
// pointer positions into page positions with it, and warps the pointer to
// page positions through it.
#pragma once

namespace quoril::graphics {

struct PagePoint {
    int x = 0;
    int y = 0;
    bool operator==(const PagePoint&) const = default;
};

// The defaults are the answer of a picture shown unscaled at the window's
// origin (the headless window, or before the presentation exists).
class PointerMapping {
public:
    virtual ~PointerMapping() = default;
    virtual PagePoint windowToPage(int windowX, int windowY) const { return {windowX, windowY}; }
    virtual PagePoint pageToWindow(int pageX, int pageY) const { return {pageX, pageY}; }
    // The window point lies on the picture (bars excluded, with the
    // presentation's own tolerance at the edges).
    virtual bool insidePicture(int windowX, int windowY) const { return true; }
};

} // namespace quoril::graphics
