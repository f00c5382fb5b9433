// Resolution, decoding by extension, the difference step, the decoders'
// one-file memos and the cache's part in loading.
#include "graphics/picture_loader.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "base/sjis_text.h"
#include "graphics/bmp_decoder.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/own_picture_decoder.h"
#include "graphics/png_decoder.h"

#include <algorithm>

namespace quoril::graphics {

namespace {

// Turns a picture name into pages: resolve tries the extensions in this order, load and borrow ask
// the cache before decode picks a decoder, and pageFromFile joins these steps for scripts. load
// gives a page of the caller's own, while borrow may lend the cache's page and must be matched by
// giveBack. A name ending in "_" means the alpha companion, which may come from the alpha channel
// of the file without it. The last PNG and the last BMP stay decoded in memos, so a picture and
// its companion can share one decode.
constexpr const char* kProbeOrder[] = {".png", ".bmp", ".jpg", ".rct", ".rc8"};
// No picture a game shows is this large; a bigger file is not read whole.
constexpr uint64_t kMaxPictureFileBytes = uint64_t(512) << 20;

// True when the last character is a single-byte '_' (a trail byte of a
// double-byte character may have the same value).
bool endsWithUnderscore(std::string_view text)
{
    size_t last = std::string_view::npos;
    // Walks by whole characters, so last is where the final one starts. For the CP932 bytes 83 5F
    // it stays 0, and 0 + 1 is not the length 2: the 5F is a trail byte, not an underscore.
    for (size_t i = 0; i < text.size(); i += base::charLength(text, i))
        last = i;
    return last != std::string_view::npos && last + 1 == text.size() && text[last] == '_';
}

std::string withoutUnderscore(std::string_view baseName)
{
    // Cutting one byte is right only after endsWithUnderscore has said yes; an empty name would
    // wrap the length.
    return std::string(baseName.substr(0, baseName.size() - 1));
}

} // namespace

PictureLoader::PictureLoader(PageList& pages, base::GameFiles& files, base::Reports& reports)
    : m_pages(pages), m_files(files), m_reports(reports), m_cache(pages)
{
}

PictureLoader::~PictureLoader()
{
    // Memo pages are kept, so they need the forced release in forget, and the PageList must still
    // be alive. The cache member releases its own pages afterwards.
    forget(m_png);
    forget(m_bmp);
}

ResolvedPicture PictureLoader::resolve(std::string_view name)
{
    ResolvedPicture r;
    r.baseName = std::string(base::baseNamePart(name));
    // A cached picture resolves without touching the files and brings the extension it was decoded
    // from. This find does not count as a lookup and does not change the order of use.
    if (PictureCache::Entry* e = m_cache.find(r.baseName)) {
        r.extension = e->extension;
        r.found = true;
        return r;
    }
    // Only the last success is remembered, which spares a second probe when several calls ask for
    // the same name in a row.
    if (m_probeValid && m_probeName == r.baseName)
        return m_probeResult;
    // A name that is just "_" has no picture to be the companion of.
    bool companion = endsWithUnderscore(r.baseName) && r.baseName.size() > 1;
    for (const char* extension : kProbeOrder) {
        std::string candidate = r.baseName + extension;
        bool exists = m_files.exists(candidate);
        bool library = extension[1] == 'p' || extension[1] == 'b';
        // The second character tells .png and .bmp from the rest, the two formats whose decoders
        // can deliver an alpha page. For "face_" without a face_.png, face.png is decoded and its
        // alpha counts as the file, before face_.bmp is tried.
        if (!exists && companion && library) {
            std::string source = withoutUnderscore(r.baseName) + extension;
            exists = m_files.exists(source) && hasImplicitAlpha(source, extension[1] == 'p');
        }
        if (exists) {
            r.extension = extension;
            r.found = true;
            m_probeName = r.baseName;
            m_probeResult = r;
            m_probeValid = true;
            return r;
        }
    }
    // A miss is not remembered, so a file put in place later is found by the next call.
    m_probeValid = false;
    return r;
}

LoadedPicture PictureLoader::load(const ResolvedPicture& picture)
{
    if (!picture.found)
        return {nullptr, "not found", false};
    // The caller may draw on the page or release it, so it gets a copy and the cached one stays as
    // decoded.
    if (PictureCache::Entry* e = m_cache.lookup(picture.baseName))
        return {m_pages.duplicate(*e->page), {}, false};
    LoadedPicture r = decode(picture);
    // insert makes its own copy, so the decoded page still belongs to the caller.
    if (r.page)
        m_cache.insert(picture.baseName, picture.extension, *r.page);
    return r;
}

LoadedPicture PictureLoader::borrow(const ResolvedPicture& picture)
{
    if (!picture.found)
        return {nullptr, "not found", false};
    if (PictureCache::Entry* e = m_cache.lookup(picture.baseName)) {
        // The pin holds the page in the cache until giveBack. The caller must not change it, as
        // later loads copy from it.
        m_cache.pin(*e);
        return {e->page, {}, false};
    }
    LoadedPicture r = decode(picture);
    if (r.page)
        m_cache.insert(picture.baseName, picture.extension, *r.page);
    return r;
}

void PictureLoader::giveBack(Page* page)
{
    // A borrow that missed the cache returned a page of its own; unpin does not know that page, so
    // it is released here.
    if (page && !m_cache.unpin(page))
        m_pages.release(page, false);
}

Page* PictureLoader::placeholder(std::string_view baseName)
{
    // Names ending in "_" get an 8-bit page, the format an alpha page must have.
    return m_pages.create(1, 1, endsWithUnderscore(baseName));
}

LoadedPicture PictureLoader::decode(const ResolvedPicture& picture)
{
    std::string extension = base::toLowerAscii(picture.extension);
    if (extension == ".png")
        return decodeLibrary(picture, true);
    if (extension == ".bmp")
        return decodeLibrary(picture, false);
    if (extension == ".jpg") {
        auto bytes = readFile(picture.fileName());
        if (!bytes)
            return {nullptr, "the file cannot be read", false};
        DecodedPicture d = decodeJpeg(*bytes, m_pages);
        return {d.colour, d.error, false};
    }
    return decodeOwn(picture);
}

LoadedPicture PictureLoader::decodeLibrary(const ResolvedPicture& picture, bool png)
{
    std::string fileName = picture.fileName();
    // A real file with the underscore takes precedence over the alpha channel of the file without
    // it.
    if (endsWithUnderscore(picture.baseName) && picture.baseName.size() > 1 && !m_files.exists(fileName)) {
        // The implicit companion: the alpha channel of the file without "_".
        const Memo& m = libraryMemo(withoutUnderscore(picture.baseName) + picture.extension, png);
        // The missing alpha is named as the reason only if the picture itself was decoded;
        // otherwise the memo's own error is passed on.
        if (!m.alpha)
            return {nullptr, m.colour ? "the picture has no alpha channel" : m.error, false};
        return {m_pages.duplicate(*m.alpha), {}, false};
    }
    const Memo& m = libraryMemo(fileName, png);
    if (!m.colour) {
        if (png) {
            m_reports.reportError(base::engineText("PNG エラー"));
            // The third value marks the failure as reported, so reportDamaged does not report it
            // again.
            return {nullptr, m.error, true};
        }
        return {nullptr, m.error, false};
    }
    // The memo keeps its page for further use, so the caller gets a copy.
    return {m_pages.duplicate(*m.colour), {}, false};
}

const PictureLoader::Memo& PictureLoader::libraryMemo(const std::string& fileName, bool png)
{
    // PNG and BMP have separate memos. The returned reference holds its contents only until
    // another file of the same format is asked for.
    Memo& m = png ? m_png : m_bmp;
    std::string key = base::toUpperAscii(fileName);
    if (m.key == key)
        return m;
    forget(m);
    // The key is set before reading, so a failure is remembered too and the same name is not read
    // again while the memo holds it.
    m.key = key;
    auto bytes = readFile(fileName);
    if (!bytes) {
        m.code = 1;
        m.error = "the file cannot be read";
        return m;
    }
    DecodedPicture d = png ? decodePng(*bytes, m_pages) : decodeBmp(*bytes, m_pages);
    m.colour = d.colour;
    m.alpha = d.alpha;
    m.code = d.code;
    m.error = d.error;
    // The memo's pages belong to the system until the next file replaces them.
    if (m.colour)
        m.colour->kept = true;
    // Kept pages survive releaseUnkept, which would otherwise leave the memo with dangling
    // pointers.
    if (m.alpha)
        m.alpha->kept = true;
    return m;
}

bool PictureLoader::hasImplicitAlpha(const std::string& fileName, bool png)
{
    return libraryMemo(fileName, png).alpha != nullptr;
}

void PictureLoader::forget(Memo& memo)
{
    if (memo.colour)
        m_pages.release(memo.colour, true);
    if (memo.alpha)
        m_pages.release(memo.alpha, true);
    memo = Memo {};
}

LoadedPicture PictureLoader::decodeOwn(const ResolvedPicture& picture)
{
    std::string fileName = picture.fileName();
    auto bytes = readFile(fileName);
    if (!bytes)
        return {nullptr, "the file cannot be read", false};
    bool trueColour = base::equalsNoCase(picture.extension, ".rct");
    OwnDecodeResult d =
        decodeOwnPicture(*bytes, trueColour ? OwnKind::TrueColour : OwnKind::Indexed, m_pages, m_key);
    // The size is remembered even when the pixels fail to decode, so pictureSize can answer
    // without reading the file again.
    if (d.header.width > 0)
        m_ownHeader = {base::toUpperAscii(fileName), d.header.width, d.header.height};
    if (!d.page)
        return {nullptr, d.error, false};
    // The file holds only a difference when it names a base. With a wrong key that step is left
    // out and the page is returned as decoded.
    if (!d.baseName.empty() && !d.wrongKey)
        applyBase(*d.page, d.baseName);
    return {d.page, {}, false};
}

void PictureLoader::applyBase(Page& page, const std::string& baseName)
{
    if (!m_files.exists(baseName)) {
        report("差分元画像[%s]が存在しません", baseName);
        return;
    }
    std::string key = base::toUpperAscii(baseName);
    // The list holds the bases being decoded further up the call chain. If a.rct names b.rct and
    // b.rct names a.rct, the second request for b.rct ends here instead of recursing without end.
    if (std::find(m_decodingBases.begin(), m_decodingBases.end(), key) != m_decodingBases.end()) {
        report("差分元画像[%s]が自分自身を元にしています", baseName);
        return;
    }
    // The base name comes with its extension, so the record is filled by hand and no extensions
    // are probed.
    ResolvedPicture b;
    b.baseName = std::string(base::baseNamePart(baseName));
    b.extension = std::string(base::extensionPart(baseName));
    b.found = true;
    m_decodingBases.push_back(key);
    LoadedPicture basePicture = borrow(b);
    m_decodingBases.pop_back();
    // The page stays as decoded, without its base, when the base cannot be decoded.
    if (!basePicture.page)
        return;
    applyDifference(page, *basePicture.page);
    giveBack(basePicture.page);
}

std::optional<bool> PictureLoader::isTrueColour(const ResolvedPicture& picture)
{
    if (PictureCache::Entry* e = m_cache.find(picture.baseName))
        return !e->page->is8bit;
    std::string extension = base::toLowerAscii(picture.extension);
    if (extension == ".rct")
        return true;
    // What is left is .rc8, which is always indexed and needs no decoding.
    if (extension != ".png" && extension != ".bmp" && extension != ".jpg")
        return false;
    // Format is known only after decoding; the cache then usually holds the picture for the load
    // that follows. No value means it could not be decoded.
    LoadedPicture p = borrow(picture);
    if (!p.page)
        return std::nullopt;
    bool result = !p.page->is8bit;
    giveBack(p.page);
    return result;
}

bool PictureLoader::pictureSize(const ResolvedPicture& picture, int32_t& width, int32_t& height)
{
    if (PictureCache::Entry* e = m_cache.find(picture.baseName)) {
        width = e->page->width;
        height = e->page->height;
        return true;
    }
    if (!picture.found)
        return false;
    std::string extension = base::toLowerAscii(picture.extension);
    std::string fileName = picture.fileName();
    bool library = extension == ".png" || extension == ".bmp";
    // An implicit companion has the size of the picture whose alpha channel it is, so that file is
    // asked instead.
    if (library && endsWithUnderscore(picture.baseName) && picture.baseName.size() > 1 && !m_files.exists(fileName))
        fileName = withoutUnderscore(picture.baseName) + picture.extension;
    if (extension == ".png") {
        // Width and height of a PNG end at byte 24: 8 of signature, 8 of chunk header, then two
        // 4-byte numbers.
        auto bytes = readFile(fileName, 24);
        return bytes && readPngSize(*bytes, width, height);
    }
    if (extension == ".bmp") {
        const Memo& m = libraryMemo(fileName, false);
        if (!m.colour)
            return false;
        width = m.colour->width;
        height = m.colour->height;
        return true;
    }
    SizeMemo& memo = extension == ".jpg" ? m_jpegHeader : m_ownHeader;
    std::string key = base::toUpperAscii(fileName);
    if (memo.key != key) {
        // The size in a JPEG has no fixed place, so the whole file is read; the other formats need
        // only their header.
        auto bytes = extension == ".jpg" ? readFile(fileName) : readFile(fileName, kIndexedHeaderSize);
        int32_t w = 0, h = 0;
        bool ok = bytes && (extension == ".jpg" ? readJpegSize(*bytes, w, h) : readOwnSize(*bytes, w, h));
        if (!ok)
            return false;
        // Only a successful read replaces the memo, so a failure leaves the previous file's size
        // usable.
        memo = {key, w, h};
    }
    width = memo.width;
    height = memo.height;
    return true;
}

std::optional<std::vector<uint8_t>> PictureLoader::readFile(std::string_view name, size_t limit)
{
    // The size of the file opened: the lookup's own size skips the stream
    // and voice folders for names that are not sound files.
    std::optional<base::GameFiles::Opened> opened = m_files.probeWithSize(name);
    if (!opened)
        return std::nullopt;
    platform::InputFile* stream = opened->stream.get();
    const uint64_t size = opened->size;
    // The size limit applies only to whole-file reads; a header read takes a few bytes whatever
    // the file's size.
    if (limit == SIZE_MAX && size > kMaxPictureFileBytes)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(size, limit)));
    size_t got = 0;
    // A read may return less than asked, so it is repeated until the buffer is full or the file
    // ends; the resize then cuts off the part not filled.
    while (got < bytes.size()) {
        size_t n = stream->read(std::span<uint8_t>(bytes).subspan(got));
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

Page* PictureLoader::pageFromFile(std::string_view name, bool withCompanion, std::string_view call)
{
    const std::string prefix = std::string(call) + " : ";
    ResolvedPicture picture = resolve(name);
    if (!picture.found) {
        report(prefix + "ファイル[%s]が存在しません", picture.baseName);
        // A placeholder follows each report, so callers receive a page in every case.
        return placeholder(picture.baseName);
    }
    LoadedPicture loaded = load(picture);
    if (!loaded.page) {
        reportDamaged(call, picture, loaded);
        return placeholder(picture.baseName);
    }
    Page* page = loaded.page;
    if (!withCompanion)
        return page;
    ResolvedPicture companion = resolve(picture.baseName + "_");
    if (!companion.found)
        return page;
    LoadedPicture alpha = load(companion);
    // A companion that cannot be decoded is left out without a script report from here.
    if (!alpha.page)
        return page;
    // An alpha page must match its parent; anything else would be read
    // outside its memory by every blend.
    if (!alpha.page->is8bit || alpha.page->width != page->width || alpha.page->height != page->height) {
        report(prefix + "ファイル[%s]はαとして使えません", companion.fileName());
        m_pages.release(alpha.page, true);
        return page;
    }
    page->alphaPage = alpha.page;
    // Ownership makes the alpha page go when the script releases the picture's page.
    page->ownsAlpha = true;
    return page;
}

void PictureLoader::reportDamaged(std::string_view call, const ResolvedPicture& picture, const LoadedPicture& loaded)
{
    // Avoids a second message for a failure that decodeLibrary has already reported.
    if (loaded.reported)
        return;
    m_errors->scriptError(base::formatMessage(base::engineText(std::string(call) + " : ファイル[%s]を読み込めません（%s）"),
        {std::string_view(picture.fileName()), std::string_view(loaded.error)}));
}

void PictureLoader::report(std::string_view utf8Format, std::string_view name)
{
    m_errors->scriptError(base::formatMessage(base::engineText(utf8Format), {name}));
}

} // namespace quoril::graphics
