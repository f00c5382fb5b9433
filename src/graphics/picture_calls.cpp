// Picture files from scripts: pages from files, sizes, unpacking, the key.
#include "graphics/picture_calls.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "graphics/blend_kernels.h"
#include "graphics/clip.h"
#include "graphics/graphics.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::graphics {

using runtime::CallContext;

namespace {

// Serves the script calls on picture files by passing names to the shared PictureLoader and
// reporting failures through the runtime. Creating a page leaves all the work to the loader, while
// unpack borrows the picture and its alpha companion, copies them onto an existing page and gives
// both back. The object is also the loader's ScriptErrors receiver, so reports from both end up in
// the same place.
class PictureCalls final : public runtime::CallArea, public ScriptErrors {
public:
    PictureCalls(runtime::ScriptRuntime& runtime, Graphics& graphics)
        : m_runtime(runtime), m_graphics(graphics), m_loader(graphics.pictures())
    {
    }

    // Expects text already converted by engineText and only escapes it; the one-argument report
    // does both steps.
    void scriptError(std::string_view text) override { m_runtime.errors().ScriptError(base::escapeFormat(text)); }

    // Both forms report under the name scripts know.
    void createFile(CallContext& c) { c.returnInt(m_loader.pageFromFile(c.argText(1), true, "page_create_file")->handle); }
    void createFilePlain(CallContext& c)
    {
        // On failure the loader answers a 1x1 placeholder, not null, so the handle can be read
        // without a test. Passing false leaves out the search for a companion.
        c.returnInt(m_loader.pageFromFile(c.argText(1), false, "page_create_file")->handle);
    }

    void width(CallContext& c) { c.returnInt(pictureSide(c, true)); }
    void height(CallContext& c) { c.returnInt(pictureSide(c, false)); }

    // A name ending in "_" also counts as found when the PNG or BMP without it has an alpha
    // channel.
    void exists(CallContext& c) { c.returnInt(m_loader.resolve(c.argText(1)).found ? 1 : 0); }

    void setKey(CallContext& c)
    {
        m_loader.key().setKey(c.argText(1));
        c.returnInt(0);
    }

    void unpack(CallContext& c)
    {
        // The answer is set first, so the early returns below need only report.
        c.returnInt(0);
        Page* page = m_graphics.pages().find(c.argInt(1));
        if (!page)
            return report("pic_unpack : ページが存在しません");
        ResolvedPicture picture = m_loader.resolve(c.argText(2));
        if (!picture.found)
            return report("pic_unpack : ファイル[%s]が存在しません", picture.baseName);
        std::optional<bool> trueColour = m_loader.isTrueColour(picture);
        // Only a 24-bit picture on an 8-bit page is refused. A picture that cannot be decoded
        // gives no value, counts as false here and is reported after the borrow below.
        if (trueColour.value_or(false) && page->is8bit)
            return report("pic_unpack : ファイル[%s]を8bitページに転送しています", picture.fileName());
        LoadedPicture source = m_loader.borrow(picture);
        if (!source.page)
            return m_loader.reportDamaged("pic_unpack", picture, source);
        // The companion is used only when it can serve as the picture's alpha.
        Page* alpha = nullptr;
        ResolvedPicture companion = m_loader.resolve(picture.baseName + "_");
        if (companion.found) {
            alpha = m_loader.borrow(companion).page;
            // An alpha picture of the wrong format or size is given back at once, and the picture
            // is then copied plainly.
            if (alpha && !(alpha->is8bit && alpha->width == source.page->width &&
                             alpha->height == source.page->height)) {
                m_loader.giveBack(alpha);
                alpha = nullptr;
            }
        }
        Rect s {0, 0, source.page->width, source.page->height};
        // Only the target corner comes from the script. The rectangles as clipRectPair leaves them
        // decide what is copied and what is marked changed; without an overlap both steps are
        // skipped.
        Rect d {c.argInt(3), c.argInt(4), 0, 0};
        if (clipRectPair(*source.page, s, *page, d)) {
            if (alpha && !page->is8bit)
                alphaCopyThrough(*source.page, *alpha, s, *page, d, 0);
            else
                plainCopy(*source.page, s, *page, d);
            m_graphics.markChanged(*page, d);
        }
        // Both borrows must end here, or the cache could not trim these entries. A null alpha is
        // ignored by giveBack.
        m_loader.giveBack(alpha);
        m_loader.giveBack(source.page);
    }

private:
    int32_t pictureSide(CallContext& c, bool wantWidth)
    {
        // The height call has no script name of its own and reports as pic_len_x.
        const char* call = "pic_len_x";
        ResolvedPicture picture = m_loader.resolve(c.argText(1));
        if (!picture.found) {
            // In release mode a missing picture answers 1 without a report.
            if (m_runtime.releaseMode())
                return 1;
            // One look again after the report, so a file put in place while
            // the box was open is found; a second miss answers 1 as release
            // mode does, instead of asking forever.
            report(std::string(call) + " : ファイル[%s]が存在しません", picture.baseName);
            picture = m_loader.resolve(c.argText(1));
            if (!picture.found)
                return 1;
        }
        int32_t w = 0, h = 0;
        // An unreadable header answers 0, unlike the 1 for a missing file. The loader's report
        // takes a LoadedPicture, so one is filled with just the error text.
        if (!m_loader.pictureSize(picture, w, h)) {
            LoadedPicture none;
            none.error = "the picture's header cannot be read";
            m_loader.reportDamaged(call, picture, none);
            return 0;
        }
        return wantWidth ? w : h;
    }

    void report(std::string_view utf8) { m_runtime.errors().ScriptError(base::escapeFormat(base::engineText(utf8))); }
    void report(const std::string& utf8Format, std::string_view name)
    {
        // Only the format is converted; the name goes in as it was given.
        scriptError(base::formatMessage(base::engineText(utf8Format), {name}));
    }

    runtime::ScriptRuntime& m_runtime;
    Graphics& m_graphics;
    PictureLoader& m_loader;
};

} // namespace

void registerPictureCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<PictureCalls>(runtime, graphics));
    // The loader uses this pointer without a null test, so it is connected before the calls are
    // bound. The runtime owns the object behind it.
    graphics.pictures().setScriptErrors(calls);
    using P = PictureCalls;
    namespace sys = runtime::sys;
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Pictures);
    binder.bind<&P::createFile>(sys::page_create_file, calls);
    binder.bind<&P::createFilePlain>(sys::page_create_file_plain, calls);
    binder.bind<&P::width>(sys::pic_len_x, calls);
    binder.bind<&P::height>(sys::pic_len_y, calls);
    binder.bind<&P::unpack>(sys::pic_unpack, calls);
    binder.bind<&P::exists>(sys::pic_exists, calls);
    binder.bind<&P::setKey>(sys::set_picture_key, calls);
}

} // namespace quoril::graphics
