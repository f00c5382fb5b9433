// The save point, saves and loads by slot, the files' titles and times,
// the permissions, and the thumbnail calls.
#include "persist/save_calls.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "base/sjis_text.h"
#include "graphics/graphics.h"
#include "persist/load_save_dialog.h"
#include "persist/save_file_info.h"
#include "persist/save_games.h"
#include "persist/save_slots.h"
#include "persist/thumbnail.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <cstdio>
#include <cstring>

namespace quoril::persist {

namespace {

// Carries out the script calls around saves. A method reads its arguments, counted from 1, turns a
// slot into a path through pathOf where it needs a file, then passes the work to SaveGames or
// handles the file itself, and answers with a number or a text. The title, the permissions and the
// held picture live in SaveGames, so calls affect one another through it: captureThumbnail fills
// the picture that drawHeldThumbnail paints. Pages are looked up in Graphics by handle and may be
// absent. registerSaveCalls creates the object and binds its methods to the system calls.
class SaveCalls final : public runtime::CallArea {
public:
    SaveCalls(SaveGames& saves, graphics::Graphics& graphics) : m_saves(saves), m_graphics(graphics) {}

    void savePoint(runtime::CallContext& c)
    {
        std::optional<std::string_view> title;
        // Without an argument the title stays nullopt, which SaveGames can tell apart from an
        // empty text.
        if (c.argc() >= 1)
            title = c.argText(1);
        // The second value is true only when the calling thread has number 0.
        m_saves.savePoint(title, c.thread().number == 0);
        c.returnInt(0);
    }
    void saveSlot(runtime::CallContext& c)
    {
        m_saves.saveSlot(c.argInt(1));
        c.returnInt(0);
    }
    void loadSlot(runtime::CallContext& c) { c.returnInt(m_saves.requestLoadSlot(c.argInt(1))); }
    void deleteSave(runtime::CallContext& c)
    {
        int32_t slot = c.argInt(1);
        // A slot outside 0 to 9999 touches no file. The answer is -1 either way, so a script
        // cannot read success from it.
        if (numbered(slot))
            files(c).removeFile(pathOf(slot));
        c.returnInt(-1);
    }
    void copySave(runtime::CallContext& c)
    {
        // Through a temporary file renamed over the target: the target is
        // never deleted first, so a failed copy leaves it as it was.
        int32_t from = c.argInt(1);
        int32_t to = c.argInt(2);
        // Copying a slot onto itself does nothing, nor does copying while saving is disabled. The
        // -1 at the end follows a finished copy too.
        if (numbered(from) && numbered(to) && from != to && !m_saves.savingDisabled()) {
            if (auto bytes = platform::readWholeFile(files(c), pathOf(from))) {
                std::optional<platform::FileInfo> info = files(c).stat(pathOf(from));
                std::string target = pathOf(to);
                // The copy takes over the source's write time, because that is the date fileTime
                // shows for a slot. It is set only once the write has succeeded, and a time of 0
                // is not carried over.
                if (files(c).writeFileAtomic(target, *bytes, true) && info && info->writeTime != 0)
                    files(c).setWriteTime(target, info->writeTime);
            }
        }
        c.returnInt(-1);
    }
    void fileTitle(runtime::CallContext& c) { c.returnText(savedTitle(files(c), pathOf(c.argInt(1)))); }
    void retitle(runtime::CallContext& c)
    {
        std::string path = pathOf(c.argInt(1));
        std::string_view title = c.argText(2);
        auto bytes = platform::readWholeFile(files(c), path);
        // 144 is where the title field ends (16 + 128), so the bytes patched below are sure to be
        // present.
        if (bytes && hasSaveMagic(*bytes) && bytes->size() >= 144 && !m_saves.savingDisabled()) {
            std::optional<platform::FileInfo> info = files(c).stat(path);
            // Cut as the save point cuts a title: never inside a character.
            std::string_view cut = base::prefixWithin(title, kMaxTitleBytes);
            // The whole field is zeroed first, or the tail of a longer old title would remain:
            // "AB" over "HELLO" would read back as "ABLLO".
            std::memset(bytes->data() + 16, 0, 128);
            std::memcpy(bytes->data() + 16, cut.data(), cut.size());
            // Putting the old write time back keeps a new title from changing the date shown for
            // the slot.
            if (files(c).writeFileAtomic(path, *bytes, true) && info && info->writeTime != 0)
                files(c).setWriteTime(path, info->writeTime);
        }
        c.returnInt(0);
    }
    void fileTime(runtime::CallContext& c) { c.returnText(savedTimeText(files(c), pathOf(c.argInt(1)))); }
    void dateTimeText(runtime::CallContext& c)
    {
        platform::LocalTime t = c.runtime().platform().clock.localTime();
        char buf[32];
        // Month first here, whereas savedTimeText puts the year first: 3 January 2024 gives
        // "01/03/24" from this call and "24/01/03" for a file, so the two texts cannot be
        // compared.
        std::snprintf(
            buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", t.month, t.day, t.year % 100, t.hour, t.minute, t.second);
        c.returnText(buf);
    }
    // The load/save dialog: the slot chosen, or -1. It only reads files;
    // the script saves or loads the slot itself.
    void loadSaveDialog(runtime::CallContext& c)
    {
        platform::Platform& p = c.runtime().platform();
        LoadSaveDialog dialog({p.files, c.runtime().settings(), [this](int32_t slot) { return pathOf(slot); }},
            c.argInt(1) != 0, c.argInt(2));
        bool ok = p.dialogs.showListDialog(dialog);
        // The hook is optional, so it is tested before the call; it runs after the dialog whether
        // it ended with OK or not.
        if (m_saves.hooks().resetInput)
            m_saves.hooks().resetInput();
        // finish is called after a cancel as well, since it also keeps the page for the next
        // dialog.
        c.returnInt(dialog.finish(ok));
    }
    void snapshotTitle(runtime::CallContext& c) { c.returnText(m_saves.title()); }
    void forbidSnapshot(runtime::CallContext& c)
    {
        // The old permission is read before it is overwritten and returned as 1 for permitted, so
        // a script can put it back later.
        bool was = m_saves.snapshotPermitted();
        m_saves.setSnapshotPermitted(false);
        c.returnInt(was ? 1 : 0);
    }
    void permitSnapshot(runtime::CallContext& c)
    {
        m_saves.setSnapshotPermitted(true);
        c.returnInt(0);
    }
    void forbidSave(runtime::CallContext& c)
    {
        // As with snapshots, 1 means saving was permitted until now, the opposite sense of
        // isSaveForbidden.
        bool was = m_saves.savePermitted();
        m_saves.setSavePermitted(false);
        c.returnInt(was ? 1 : 0);
    }
    void permitSave(runtime::CallContext& c)
    {
        m_saves.setSavePermitted(true);
        c.returnInt(0);
    }
    void isSaveForbidden(runtime::CallContext& c) { c.returnInt(m_saves.savePermitted() ? 0 : 1); }

    void captureThumbnail(runtime::CallContext& c)
    {
        int32_t width = c.argInt(1);
        int32_t height = c.argInt(2);
        // The page handle is optional; without it the picture is taken from the display's screen
        // page.
        int32_t handle = c.argc() >= 3 ? c.argInt(3) : c.runtime().shell().services().display->screenPage();
        const graphics::Page* page = m_graphics.pages().find(handle);
        // With a missing or 8-bit page, or a side outside 1 to kMaxThumbnailSide, the picture held
        // before stays in place and the answer is still 0. The signs are tested first, so the
        // casts to unsigned cannot turn a negative side into a huge one.
        if (page && !page->is8bit && width > 0 && height > 0 && uint32_t(width) <= kMaxThumbnailSide &&
            uint32_t(height) <= kMaxThumbnailSide) {
            Thumbnail& t = m_saves.thumbnail();
            t.width = static_cast<uint32_t>(width);
            t.height = static_cast<uint32_t>(height);
            t.pixels = sampleThumbnail(*page, {0, 0, page->width, page->height}, width, height);
        }
        c.returnInt(0);
    }
    void drawFileThumbnail(runtime::CallContext& c)
    {
        std::string path = pathOf(c.argInt(1));
        graphics::Page* page = m_graphics.pages().find(c.argInt(2));
        int32_t result = -1;
        auto bytes = platform::readWholeFile(files(c), path);
        // Only the header and the pixels are needed; a file whose variables
        // are damaged still shows its picture when the header is whole.
        if (page && bytes && bytes->size() >= kSaveHeaderSize && hasSaveMagic(*bytes)) {
            Thumbnail t = thumbnailOf(*bytes);
            // thumbnailOf returns an empty picture when the header's size does not fit the bytes,
            // so held() is what separates "no picture" from one that can be drawn.
            if (t.held() && drawThumbnail(*page, t, c.argInt(3), c.argInt(4)))
                result = 0;
        }
        c.returnInt(result);
    }
    void drawHeldThumbnail(runtime::CallContext& c)
    {
        graphics::Page* page = m_graphics.pages().find(c.argInt(1));
        const Thumbnail& t = m_saves.thumbnail();
        c.returnInt(page && t.held() && drawThumbnail(*page, t, c.argInt(2), c.argInt(3)) ? 0 : -1);
    }
    void makeThumbnail(runtime::CallContext& c)
    {
        // Argument 1 is the source page, 2 to 5 its rectangle, 6 the target page, 7 and 8 the
        // target position, 9 and 10 the size to scale to.
        graphics::Page* from = m_graphics.pages().find(c.argInt(1));
        graphics::Page* to = m_graphics.pages().find(c.argInt(6));
        if (!from || !to) {
            c.error(base::escapeFormat(base::engineText("make_thumbnail: 作成元ページが存在しません")));
        } else if (from->is8bit || to->is8bit || from->alphaPage || to->alphaPage) {
            c.error(base::escapeFormat(base::engineText("make_thumbnail: 24Bitのみのサポートです")));
        } else {
            graphics::Rect source {c.argInt(2), c.argInt(3), c.argInt(4), c.argInt(5)};
            int32_t dw = c.argInt(9);
            int32_t dh = c.argInt(10);
            // A size or source rectangle out of range draws nothing and raises no error, unlike a
            // missing page or one of the wrong kind above.
            if (dw > 0 && dh > 0 && dw <= int32_t(kMaxThumbnailSide) && dh <= int32_t(kMaxThumbnailSide) &&
                sourceFits(*from, source)) {
                // The samples are gathered in a picture of their own before anything is drawn, so
                // source and target may be the same page, even with overlapping areas.
                Thumbnail t {
                    static_cast<uint32_t>(dw), static_cast<uint32_t>(dh), sampleThumbnail(*from, source, dw, dh)};
                drawThumbnail(*to, t, c.argInt(7), c.argInt(8));
            }
        }
        c.returnInt(0);
    }

private:
    bool drawThumbnail(graphics::Page& page, const Thumbnail& t, int32_t x, int32_t y)
    {
        // Nothing is marked as changed when the picture could not be placed.
        if (!placeThumbnail(page, t, x, y))
            return false;
        m_graphics.markChanged(page, {x, y, static_cast<int32_t>(t.width), static_cast<int32_t>(t.height)});
        return true;
    }
    // Only deleteSave and copySave ask this; the other calls hand their slot on as given.
    static bool numbered(int32_t slot) { return slot >= 0 && slot <= 9999; }
    static platform::FileSystem& files(runtime::CallContext& c) { return c.runtime().platform().files; }
    // The quick number is asked for on each call, so a path should not be kept across a change of
    // it.
    std::string pathOf(int32_t slot) { return m_saves.pathOf(saveFileName(slot, m_saves.quickNum())); }

    SaveGames& m_saves;
    graphics::Graphics& m_graphics;
};

} // namespace

void registerSaveCalls(
    runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, SaveGames& saves, graphics::Graphics& graphics)
{
    // The runtime owns the object; the bindings below use the plain pointer, and the object itself
    // holds only references to the saves and the graphics, which must outlive it.
    auto* calls = runtime.adoptCallArea(std::make_unique<SaveCalls>(saves, graphics));
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Saves);
    namespace sys = runtime::sys;
    binder.bind<&SaveCalls::savePoint>(sys::save_point, calls);
    binder.bind<&SaveCalls::saveSlot>(sys::save_slot, calls);
    binder.bind<&SaveCalls::loadSlot>(sys::load_slot, calls);
    binder.bind<&SaveCalls::deleteSave>(sys::save_delete, calls);
    binder.bind<&SaveCalls::copySave>(sys::save_copy, calls);
    binder.bind<&SaveCalls::fileTitle>(sys::save_title, calls);
    binder.bind<&SaveCalls::retitle>(sys::save_retitle, calls);
    binder.bind<&SaveCalls::fileTime>(sys::save_time, calls);
    binder.bind<&SaveCalls::dateTimeText>(sys::date_time_text, calls);
    binder.bind<&SaveCalls::snapshotTitle>(sys::snapshot_title, calls);
    binder.bind<&SaveCalls::forbidSnapshot>(sys::forbid_snapshot, calls);
    binder.bind<&SaveCalls::permitSnapshot>(sys::permit_snapshot, calls);
    binder.bind<&SaveCalls::forbidSave>(sys::forbid_save, calls);
    binder.bind<&SaveCalls::permitSave>(sys::permit_save, calls);
    binder.bind<&SaveCalls::isSaveForbidden>(sys::is_save_forbidden, calls);
    binder.bind<&SaveCalls::captureThumbnail>(sys::capture_thumbnail, calls);
    binder.bind<&SaveCalls::drawFileThumbnail>(sys::save_draw_thumbnail, calls);
    binder.bind<&SaveCalls::drawHeldThumbnail>(sys::draw_thumbnail, calls);
    binder.bind<&SaveCalls::makeThumbnail>(sys::make_thumbnail, calls);
    binder.bind<&SaveCalls::loadSaveDialog>(sys::load_save_dialog, calls);
}

} // namespace quoril::persist
