// Drawing on pages from scripts. Every call checks its pages (source,
// destination, further pages), then formats, then array sizes, reports the
// first failure and changes nothing; an empty clipped rectangle does nothing
// and marks nothing.
#include "graphics/drawing_calls.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "graphics/blend_kernels.h"
#include "graphics/box_fills.h"
#include "graphics/clip.h"
#include "graphics/graphics.h"
#include "graphics/mask_kernels.h"
#include "graphics/mosaic.h"
#include "graphics/outline_copy.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <algorithm>
#include <vector>

namespace quoril::graphics {

using runtime::CallContext;

namespace {

// Script drawing calls over the live page list. A call looks up its pages by the script's numbers,
// refuses wrong depths and short arrays through fail, cuts its rectangle with clipRect or
// clipRectPair, runs a kernel on what is left and marks that area through Graphics, so the frame
// composition learns of the change. fillRect, pair, maskCopy and trueColourPage hold the parts
// that calls of the same shape share. The object keeps no state between calls beyond its two
// references.
class DrawingCalls final : public runtime::CallArea {
public:
    explicit DrawingCalls(Graphics& graphics) : m_graphics(graphics), m_pages(graphics.pages()) {}

    // A point outside the page is no error: the script gets -1. The bounds are tested here because
    // pixelColour is handed raw coordinates.
    void pointGet(CallContext& c)
    {
        Page* p = m_pages.find(c.argInt(1));
        if (!p)
            return fail(c, "grp_point_get : ページが存在しません");
        int32_t x = c.argInt(2), y = c.argInt(3);
        if (x < 0 || y < 0 || x >= p->width || y >= p->height)
            return c.returnInt(-1);
        c.returnInt(static_cast<int32_t>(pixelColour(*p, x, y)));
    }

    void pointSet(CallContext& c)
    {
        Page* p = m_pages.find(c.argInt(1));
        if (!p)
            return fail(c, "grp_point_set : ページが存在しません");
        // A point is a 1 x 1 fill, so clipping takes care of coordinates outside the page; such a
        // call draws nothing and still returns 0.
        Rect r {c.argInt(2), c.argInt(3), 1, 1};
        if (clipRect(*p, r)) {
            boxFill(*p, r, static_cast<uint32_t>(c.argInt(4)));
            m_graphics.markChanged(*p, r);
        }
        c.returnInt(0);
    }

    void boxFillCall(CallContext& c)
    {
        Page* p = m_pages.find(c.argInt(1));
        if (!p)
            return fail(c, "grp_boxfill : ページが存在しません");
        // The colour is read inside the lambda, so only when some of the rectangle is left after
        // clipping.
        fillRect(c, *p, [&](Page& page, Rect r) { boxFill(page, r, static_cast<uint32_t>(c.argInt(6))); });
    }

    void extBoxFillCall(CallContext& c)
    {
        Page* p = m_pages.find(c.argInt(1));
        if (!p)
            return fail(c, "grp_extboxfill : ページが存在しません");
        fillRect(c, *p, [&](Page& page, Rect r) { extBoxFill(page, r, c.argInt(6), c.argInt(7)); });
    }

    void mulBoxFillCall(CallContext& c)
    {
        Page* p = trueColourPage(c, "grp_mulboxfill : ページが存在しません", "grp_mulboxfill : 256色には対応していません。");
        // On a null page trueColourPage has already reported the error and set the result, so
        // nothing more may be returned here.
        if (p)
            fillRect(c, *p, [&](Page& page, Rect r) { mulBoxFill(page, r, static_cast<uint32_t>(c.argInt(6))); });
    }

    void overlayBoxFillCall(CallContext& c)
    {
        Page* p = trueColourPage(
            c, "grp_overlay_boxfill : ページが存在しません", "grp_overlay_boxfill : 256色には対応していません。");
        if (p)
            fillRect(c, *p, [&](Page& page, Rect r) { overlayBoxFill(page, r, static_cast<uint32_t>(c.argInt(6))); });
    }

    void reverse(CallContext& c)
    {
        Page* p = trueColourPage(c, "grp_reverse : ページが存在しません", "grp_reverse : 256色には対応していません。");
        if (p)
            fillRect(c, *p, [&](Page& page, Rect r) { reverseBox(page, r); });
    }

    void sepiaCall(CallContext& c)
    {
        Page* p = m_pages.find(c.argInt(1));
        if (!p)
            return fail(c, "grp_sepia : ページが存在しません");
        Rect r {c.argInt(2), c.argInt(3), c.argInt(4), c.argInt(5)};
        // The rectangle also gates 8-bit pages: when nothing of it lies on the page, the palette
        // stays as it is.
        if (clipRect(*p, r)) {
            sepia(*p, r, static_cast<uint32_t>(c.argInt(6)), static_cast<uint32_t>(c.argInt(7)), c.argc() >= 8,
                c.argInt(8));
            // A palette change shows on every pixel of the page.
            if (p->is8bit)
                m_graphics.markWhole(*p);
            else
                m_graphics.markChanged(*p, r);
        }
        c.returnInt(0);
    }

    void copy(CallContext& c)
    {
        Pair q = pair(c, "grp_copy");
        if (!q.src)
            return;
        // Only the way from 24 to 8 bits is refused; an 8-bit source may go to a 24-bit
        // destination.
        if (!q.src->is8bit && q.dst->is8bit)
            return fail(c, "grp_copy : 24Bit->8Bitのコピーです");
        if (clipRectPair(*q.src, q.s, *q.dst, q.d)) {
            plainCopy(*q.src, q.s, *q.dst, q.d);
            if (q.src->alphaPage && q.dst->alphaPage)
                plainCopy(*q.src->alphaPage, q.s, *q.dst->alphaPage, q.d);
            m_graphics.markChanged(*q.dst, q.d);
        }
        c.returnInt(0);
    }

    void swap(CallContext& c)
    {
        Pair q = pair(c, "grp_swap");
        if (!q.src)
            return;
        if (!q.src->is8bit && q.dst->is8bit)
            return fail(c, "grp_swap : 24Bit->8Bitのコピーです");
        // Both mixed depths are refused, unlike in copy: swapRects takes the byte length of a row
        // from the first page and uses it for both.
        if (q.src->is8bit && !q.dst->is8bit)
            return fail(c, "grp_swap : 8Bit->24Bitのコピーです");
        if (clipRectPair(*q.src, q.s, *q.dst, q.d)) {
            swapRects(*q.src, q.s, *q.dst, q.d);
            Page* a = q.src->alphaPage;
            Page* b = q.dst->alphaPage;
            // Clipping looked at the colour pages only, so the alpha pages are measured
            // separately. With an alpha page 64 wide, x 50 and width 20 reach 70: the colours are
            // swapped and the alpha stays.
            if (a && b && a->width >= q.s.x + q.s.w && a->height >= q.s.y + q.s.h && b->width >= q.d.x + q.d.w &&
                b->height >= q.d.y + q.d.h)
                swapRects(*a, q.s, *b, q.d);
            // A swap writes to both pages, so both areas are marked.
            m_graphics.markChanged(*q.src, q.s);
            m_graphics.markChanged(*q.dst, q.d);
        }
        c.returnInt(0);
    }

    void extCopy(CallContext& c)
    {
        Pair q = pair(c, "grp_extcopy");
        if (!q.src)
            return;
        // An 8-bit destination is accepted only from an 8-bit source without an alpha page; a
        // 24-bit source or one with alpha is refused.
        bool plainIndexed = q.src->is8bit && !q.src->alphaPage;
        if (q.dst->is8bit && !plainIndexed)
            return fail(c, "grp_extcopy : 転送先に8ビットは指定できません");
        int32_t t = c.argInt(9);
        if (clipRectPair(*q.src, q.s, *q.dst, q.d)) {
            // The source's alpha page alone picks the kernel; an alpha page of the destination
            // plays no part in the choice. Argument 9 goes to either kernel unchanged.
            if (q.src->alphaPage)
                alphaCopy(*q.src, q.s, *q.dst, q.d, t);
            else
                translucentCopy(*q.src, q.s, *q.dst, q.d, t);
            m_graphics.markChanged(*q.dst, q.d);
        }
        c.returnInt(0);
    }

    void mulCopyCall(CallContext& c) { maskCopy(c, "grp_mulcopy", mulCopy); }
    void revMulCopyCall(CallContext& c) { maskCopy(c, "grp_revmulcopy", revMulCopy); }

    // Takes no rectangle: the table is applied from the top-left corner over the area both pages
    // share. Source and destination may be the same page, since a pixel is read before it is
    // written.
    void makeAlphaTable(CallContext& c)
    {
        Page* src = m_pages.find(c.argInt(1));
        if (!src)
            return fail(c, "make_alfa_table : 転送元ページが存在しません");
        Page* dst = m_pages.find(c.argInt(2));
        if (!dst)
            return fail(c, "make_alfa_table : 転送先ページが存在しません");
        if (!src->is8bit)
            return fail(c, "make_alfa_table : 転送元αのページが８ビットでは有りません");
        if (!dst->is8bit)
            return fail(c, "make_alfa_table : 転送先αのページが８ビットでは有りません");
        AlphaTable table;
        if (!readTable(c.arg(3), table))
            return fail(c, "make_alfa_table : 配列の要素が不足しています。");
        applyAlphaTable(*src, *dst, table);
        // The whole page is marked even when a smaller source changed only part of it.
        m_graphics.markWhole(*dst);
        c.returnInt(0);
    }

    // Copies through an alpha page made for this call alone: the base page's values are sent
    // through the script's table into a temporary page, which then steers the copy. The base page
    // itself is not altered.
    void alphaTabledCopy(CallContext& c)
    {
        Pair q = pair(c, "grp_alfa_tabled_copy");
        if (!q.src)
            return;
        Page* alphaBase = m_pages.find(c.argInt(9));
        if (!alphaBase)
            return fail(c, "grp_alfa_tabled_copy : αのベースページが存在しません");
        if (!alphaBase->is8bit)
            return fail(c, "grp_alfa_tabled_copy : αのページが８ビットでは有りません");
        if (!q.src->is8bit && q.dst->is8bit)
            return fail(c, "grp_alfa_tabled_copy : 24Bit->8Bitのコピーです");
        AlphaTable table;
        if (!readTable(c.arg(10), table))
            return fail(c, "grp_alfa_tabled_copy : 配列の要素が不足しています。");
        // The table-made alpha page covers the base page; the copy is cut to
        // it as well, since the source may be larger.
        Page* alpha = m_pages.createUncleared(alphaBase->width, alphaBase->height, true);
        // The temporary page starts with undefined contents, but it has the base page's size, so
        // this writes all of its pixels before the copy reads them.
        applyAlphaTable(*alphaBase, *alpha, table);
        // clipToAlpha must come second: it narrows the rectangles that clipRectPair has already
        // cut to the two pages.
        if (clipRectPair(*q.src, q.s, *q.dst, q.d) && clipToAlpha(*alpha, q.s, q.d)) {
            alphaCopyThrough(*q.src, *alpha, q.s, *q.dst, q.d, 0);
            m_graphics.markChanged(*q.dst, q.d);
        }
        // Reached whether or not anything was drawn. The failing returns all come before the page
        // is created, so none of them leaks it; a new check belongs up there too.
        m_pages.release(alpha, true);
        c.returnInt(0);
    }

    void outline(CallContext& c)
    {
        Page* src = m_pages.find(c.argInt(1));
        if (!src)
            return fail(c, "fuchidori_copy : 転送元ページが存在しません");
        Page* dst = m_pages.find(c.argInt(2));
        if (!dst)
            return fail(c, "fuchidori_copy : 転送先ページが存在しません");
        Page* table = m_pages.find(c.argInt(3));
        if (!table)
            return fail(c, "fuchidori_copy : αテーブルページが存在しません");
        if (!table->is8bit)
            return fail(c, "fuchidori_copy : αテーブルページが８ビットでは有りません");
        if (src->is8bit || dst->is8bit)
            return fail(c, "fuchidori_copy : 8bitには対応していません");
        // Unlike readTable, this passes the values on unclamped and keeps elements beyond the
        // 256th.
        std::vector<int32_t> entries = arrayInts(c.arg(6));
        if (entries.size() < 256)
            return fail(c, "fuchidori_copy : 配列の要素が不足しています。");
        // The source is read together with the table page at the same coordinates, so the area is
        // limited to the size both have.
        Rect s {0, 0, std::min(src->width, table->width), std::min(src->height, table->height)};
        // Only the corner is given; the size comes from the source rectangle during clipping.
        Rect d {c.argInt(4), c.argInt(5), 0, 0};
        if (clipRectPair(*src, s, *dst, d)) {
            outlineCopy(*src, s, *table, *dst, d, entries);
            m_graphics.markChanged(*dst, d);
        }
        c.returnInt(0);
    }

    void mosaic(CallContext& c)
    {
        Pair q = pair(c, "make_mosaic");
        if (!q.src)
            return;
        if (q.src->is8bit || q.dst->is8bit)
            return fail(c, "make_mosaic : 8Bitには対応していません");
        // A width or height of 0 or less counts as 1, so such a call still draws one pixel instead
        // of being clipped away as empty.
        q.s.w = std::max(q.s.w, 1);
        q.s.h = std::max(q.s.h, 1);
        // A cell size below 1 counts as 1: every pixel its own cell.
        int32_t n = std::max(c.argInt(9), 1);
        if (clipRectPair(*q.src, q.s, *q.dst, q.d)) {
            // The random generator belongs to Graphics and is shared, so one mosaic moves the
            // sequence on for the next.
            makeMosaic(*q.src, q.s, *q.dst, q.d, n, m_graphics.random());
            m_graphics.markChanged(*q.dst, q.d);
        }
        c.returnInt(0);
    }

    void rgb(CallContext& c)
    {
        // The first component takes the lowest byte: 1, 2, 3 gives 1 + 512 + 196608 = 197121, or
        // 0x030201.
        c.returnInt(component(c, 1) | component(c, 2) << 8 | component(c, 3) << 16);
    }
    void rgbWithTop(CallContext& c)
    {
        // Built unsigned because the fourth component reaches the sign bit. From 128 up the script
        // sees a negative number: 0, 0, 0, 255 gives 0xFF000000, returned as -16777216.
        uint32_t v = uint32_t(component(c, 1)) | uint32_t(component(c, 2)) << 8 | uint32_t(component(c, 3)) << 16 |
            uint32_t(component(c, 4)) << 24;
        c.returnInt(static_cast<int32_t>(v));
    }

private:
    // Source, its rectangle, destination and its corner of the calls shaped
    // (source, sx, sy, w, h, destination [, dx [, dy ...]]); missing corners
    // default to the source's.
    struct Pair {
        Page* src = nullptr;
        Page* dst = nullptr;
        Rect s, d;
    };
    // A null src in the result means the error is already reported and the return value set; the
    // caller must simply return. Both pointers are filled only after both pages are found, so
    // testing src is enough.
    Pair pair(CallContext& c, std::string_view call)
    {
        Pair q;
        Page* src = m_pages.find(c.argInt(1));
        if (!src) {
            fail(c, std::string(call) + " : 転送元ページが存在しません");
            return q;
        }
        Page* dst = m_pages.find(c.argInt(6));
        if (!dst) {
            fail(c, std::string(call) + " : 転送先ページが存在しません");
            return q;
        }
        q.s = {c.argInt(2), c.argInt(3), c.argInt(4), c.argInt(5)};
        // Each corner coordinate defaults on its own: source corner 10, 20 with only dx = 50 given
        // lands at 50, 20. The size stays 0 until clipRectPair.
        q.d = {c.hasArg(7) ? c.argInt(7) : q.s.x, c.hasArg(8) ? c.argInt(8) : q.s.y, 0, 0};
        q.src = src;
        q.dst = dst;
        return q;
    }

    // Shared body of the two mask calls, which differ only in name and kernel. Both pages must be
    // 8-bit, as the kernels step one byte per pixel.
    template <typename Kernel>
    void maskCopy(CallContext& c, std::string_view call, Kernel kernel)
    {
        Pair q = pair(c, call);
        if (!q.src)
            return;
        if (!q.src->is8bit || !q.dst->is8bit)
            return fail(c, std::string(call) + " : 転送元、転送先共にに8ビットしか指定できません");
        if (clipRectPair(*q.src, q.s, *q.dst, q.d)) {
            kernel(*q.src, q.s, *q.dst, q.d);
            m_graphics.markChanged(*q.dst, q.d);
        }
        c.returnInt(0);
    }

    // Finds the page of argument 1 and gives nullptr after reporting `missing` or `indexed`, so a
    // caller has a single case to test.
    Page* trueColourPage(CallContext& c, std::string_view missing, std::string_view indexed)
    {
        Page* p = m_pages.find(c.argInt(1));
        if (!p)
            fail(c, missing);
        else if (p->is8bit)
            fail(c, indexed);
        return p && !p->is8bit ? p : nullptr;
    }

    // Shared by the calls shaped (page, x, y, w, h, ...). It sets the call's result itself, so
    // callers must not return a value again; `fill` gets the clipped rectangle.
    template <typename F>
    void fillRect(CallContext& c, Page& p, F fill)
    {
        Rect r {c.argInt(2), c.argInt(3), c.argInt(4), c.argInt(5)};
        if (clipRect(p, r)) {
            fill(p, r);
            m_graphics.markChanged(p, r);
        }
        c.returnInt(0);
    }

    // Shrinks both sizes alike and leaves the corners alone. With alpha 100 wide, x 80 and width
    // 50 leave 20; x 120 gives -20, which returns false and stops the copy.
    static bool clipToAlpha(const Page& alpha, Rect& s, Rect& d)
    {
        s.w = d.w = std::min(s.w, alpha.width - s.x);
        s.h = d.h = std::min(s.h, alpha.height - s.y);
        return s.w > 0 && s.h > 0;
    }

    // The integer elements of an array argument; empty for anything else.
    static std::vector<int32_t> arrayInts(const runtime::ScriptValue& v)
    {
        std::vector<int32_t> out;
        // A wrong type, a missing array and an empty one all end as an empty vector, so callers
        // report them as too few elements.
        if (v.type != runtime::kTypeIntArray || !v.a || v.a->count() <= 0)
            return out;
        out.resize(static_cast<size_t>(v.a->count()));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = v.a->elements()[i].i;
        return out;
    }

    // Needs at least 256 elements and ignores the rest. Values are clamped to a byte: -5 becomes 0
    // and 300 becomes 255. On false the table is untouched.
    static bool readTable(const runtime::ScriptValue& v, AlphaTable& table)
    {
        std::vector<int32_t> e = arrayInts(v);
        if (e.size() < 256)
            return false;
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<uint8_t>(std::clamp(e[i], 0, 255));
        return true;
    }

    static int32_t component(CallContext& c, int k) { return std::clamp(c.argInt(k), 0, 255); }

    // Reports and also sets the result 0, the value a successful drawing call returns as well. It
    // does not leave the calling method, hence the `return fail(...)` form.
    static void fail(CallContext& c, std::string_view utf8)
    {
        c.error(base::escapeFormat(base::engineText(utf8)));
        c.returnInt(0);
    }

    // Held by reference, so the Graphics object must outlive this one.
    Graphics& m_graphics;
    PageList& m_pages;
};

} // namespace

void registerDrawingCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics)
{
    // The runtime takes ownership; the plain pointer it hands back is what the bindings below call
    // through.
    auto* calls = runtime.adoptCallArea(std::make_unique<DrawingCalls>(graphics));
    using D = DrawingCalls;
    namespace sys = runtime::sys;
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Drawing);
    binder.bind<&D::pointGet>(sys::grp_point_get, calls);
    binder.bind<&D::pointSet>(sys::grp_point_set, calls);
    binder.bind<&D::boxFillCall>(sys::grp_boxfill, calls);
    binder.bind<&D::extBoxFillCall>(sys::grp_extboxfill, calls);
    binder.bind<&D::mulBoxFillCall>(sys::grp_mulboxfill, calls);
    binder.bind<&D::overlayBoxFillCall>(sys::grp_overlay_boxfill, calls);
    binder.bind<&D::reverse>(sys::grp_reverse, calls);
    binder.bind<&D::sepiaCall>(sys::grp_sepia, calls);
    binder.bind<&D::copy>(sys::grp_copy, calls);
    binder.bind<&D::swap>(sys::grp_swap, calls);
    binder.bind<&D::extCopy>(sys::grp_extcopy, calls);
    binder.bind<&D::mulCopyCall>(sys::grp_mulcopy, calls);
    binder.bind<&D::revMulCopyCall>(sys::grp_revmulcopy, calls);
    binder.bind<&D::makeAlphaTable>(sys::make_alfa_table, calls);
    binder.bind<&D::alphaTabledCopy>(sys::grp_alfa_tabled_copy, calls);
    binder.bind<&D::outline>(sys::fuchidori_copy, calls);
    binder.bind<&D::mosaic>(sys::make_mosaic, calls);
    binder.bind<&D::rgb>(sys::rgb, calls);
    binder.bind<&D::rgbWithTop>(sys::rgb_with_top, calls);
}

} // namespace quoril::graphics
