// quoril-pic: PNG to the engine's own formats and any picture back to PNG.
#include "pic_commands.h"

#include "base/cp932.h"
#include "base/sjis_text.h"
#include "colour_quantiser.h"
#include "data/folder_files.h"
#include "graphics/own_picture_decoder.h"
#include "graphics/own_picture_encoder.h"
#include "graphics/picture_loader.h"
#include "graphics/png_decoder.h"
#include "graphics/png_writer.h"
#include "runtime/object_file.h"

#include <optional>

namespace quoril::tools {

namespace {

// Converts a PNG into an rc8 or rct picture, turns a picture back into a PNG, or prints a
// picture's format and size. runPicCommand picks the command by its first argument and passes on a
// Context with the file system and both streams. encode and decode parse their options before
// touching a file, and keep their pages in a local PageList until the result is written.
// loadPicture serves all three commands: encode reads a base with it, decode its input, and info
// the files that are neither own format nor PNG. Failures print to the error stream and give
// status 1.
constexpr const char* kUsage =
    "usage: quoril-pic encode [--format rc8|rct] [--base NAME] [--scramble KEY] [--key FILE] IN.png OUT\n"
    "       quoril-pic decode [--scramble KEY] [--key FILE] IN OUT.png\n"
    "       quoril-pic info IN\n";

struct Context {
    platform::FileSystem& files;
    std::ostream& out;
    std::ostream& err;

    // Returns the exit status so that a command can end with "return c.fail(...)"; the helpers
    // returning bool ignore it.
    int fail(const std::string& message)
    {
        err << "quoril-pic: " << message << "\n";
        return 1;
    }
    int usage()
    {
        err << kUsage;
        return 1;
    }
};

// Reports of the loader while a tool decodes: printed, never asked.
class PrintedReports final : public base::Reports, public graphics::ScriptErrors {
public:
    explicit PrintedReports(std::ostream& err) : m_err(err) {}
    bool askRetry(std::string_view text) override
    {
        print(text);
        // Answering no means a failed read is reported once and not tried again, as nobody is
        // there to mend it.
        return false;
    }
    void reportError(std::string_view text) override { print(text); }
    void reportNotice(std::string_view text) override { print(text); }
    void reportFatal(std::string_view text, int) override { print(text); }
    void scriptError(std::string_view text) override { print(text); }
    // Goes up with each message of whatever kind; loadPicture takes any value but 0 as a failure.
    int count = 0;

private:
    // The loader's texts arrive in CP932 and are converted for the UTF-8 error stream.
    void print(std::string_view cp932)
    {
        m_err << "quoril-pic: " << base::cp932ToUtf8(cp932) << "\n";
        ++count;
    }
    std::ostream& m_err;
};

// An empty result means the file could not be opened; an existing file without content gives an
// empty vector instead.
std::optional<std::vector<uint8_t>> readWhole(platform::FileSystem& files, const std::string& path)
{
    auto f = files.openRead(path);
    if (!f)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    // Appends just the n bytes delivered, so short reads do no harm; a read of 0 bytes ends the
    // loop.
    while (size_t n = f->read(buffer))
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

// "a/b.png" gives "a", "b.png" gives "." and "/b.png" gives "/", so the result can always be used
// as a folder.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
std::string fileOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Options {
    std::string format;
    std::string base;
    // Optional, unlike the other settings, so that a key given with any text at all can be told
    // from no --scramble.
    std::optional<std::string> scramble;
    std::string keyFile;
    std::vector<std::string> positional;
};

// Fails on a missing value, an unknown "--" option or any number of positional arguments but two.
// With `encode` false, --format and --base count as unknown. A repeated option keeps its last
// value.
bool parseOptions(std::span<const std::string> args, Options& o, bool encode)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool takesValue = a == "--scramble" || a == "--key" || (encode && (a == "--format" || a == "--base"));
        if (takesValue) {
            if (i + 1 >= args.size())
                return false;
            // Whatever follows the option is its value, even text starting with "--"; the
            // increment keeps the loop from seeing it again.
            const std::string& v = args[++i];
            if (a == "--format")
                o.format = v;
            else if (a == "--base")
                o.base = v;
            else if (a == "--scramble")
                o.scramble = v;
            else
                o.keyFile = v;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            return false;
        } else {
            o.positional.push_back(a);
        }
    }
    return o.positional.size() == 2;
}

// The key table of the game (a 1024-byte key file) or the built-in one.
bool keyFor(Context& c, const Options& o, graphics::PictureKey& key)
{
    // The built-in table stands unless a key file replaces it. On failure the message is already
    // printed, so callers just return 1.
    runtime::ScrambleKey table = runtime::builtInScrambleKey();
    if (!o.keyFile.empty()) {
        auto bytes = readWhole(c.files, o.keyFile);
        if (!bytes || !runtime::scrambleKeyFromBytes(*bytes, table)) {
            c.fail(o.keyFile + ": a key file has exactly 1024 bytes");
            return false;
        }
    }
    key.setTable(table);
    // The command line's UTF-8 text becomes CP932 first, as file and base names do, so a Japanese
    // key gives the same bytes as in the engine's encoding.
    if (o.scramble)
        key.setKey(base::utf8ToCp932(*o.scramble));
    return true;
}

// Decodes any picture the engine reads, through the engine's loader over
// the picture's folder (so a difference picture finds its base there).
graphics::Page* loadPicture(Context& c, const std::string& path, graphics::PageList& pages,
    const graphics::PictureKey& key, std::string& error)
{
    // The loader finds files by name inside one folder, so the path is split: for "pics/a.rct" the
    // folder is "pics" and the name "a.rct".
    data::FolderFiles folder(c.files, folderOf(path));
    PrintedReports reports(c.err);
    graphics::PictureLoader loader(pages, folder, reports);
    loader.setScriptErrors(&reports);
    loader.key() = key;
    std::string name = base::utf8ToCp932(fileOf(path));
    graphics::ResolvedPicture picture;
    picture.baseName = std::string(base::baseNamePart(name));
    picture.extension = std::string(base::extensionPart(name));
    // The loader is given an already resolved picture, so the look-up is done here and a missing
    // file gets its own message.
    picture.found = folder.exists(name);
    if (!picture.found) {
        error = "cannot open";
        return nullptr;
    }
    // The engine shows a scrambled picture read with the wrong key as black;
    // a converter says so instead.
    if (auto bytes = readWhole(c.files, path)) {
        // Files in other formats have no own header to parse and go straight on to the loader.
        base::ParseResult<graphics::OwnHeader> header = graphics::parseOwnHeader(*bytes);
        if (header && header->scrambled()) {
            // The trial decoding only asks whether the key fits; its pages vanish with this list
            // and never reach the caller's. The loader then decodes the picture again.
            graphics::PageList scratch;
            if (graphics::decodeOwnPicture(*bytes, graphics::OwnKind::TrueColour, scratch, key).wrongKey) {
                error = "scrambled with another key (give it with --scramble KEY, and --key FILE for a game's key file)";
                return nullptr;
            }
        }
    }
    graphics::LoadedPicture loaded = loader.load(picture);
    if (!loaded.page) {
        error = "damaged or unsupported picture: " + (loaded.error.empty() ? std::string("cannot decode") : loaded.error);
        return nullptr;
    }
    // A page can come back although something was reported on the way, such as a base that was not
    // found; a converter must not pass such a picture on as good.
    if (reports.count) {
        error = "the picture's base is missing or damaged";
        return nullptr;
    }
    // The page outlives the loader, whose own pages go with it.
    graphics::Page* page = pages.duplicate(*loaded.page);
    return page;
}

// Prints its own message on failure, so callers only turn false into status 1.
bool writeWhole(Context& c, const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!c.files.writeFileAtomic(path, bytes, false)) {
        c.fail(path + ": cannot write");
        return false;
    }
    return true;
}

int encode(Context& c, std::span<const std::string> args)
{
    Options o;
    if (!parseOptions(args, o, true))
        return c.usage();
    const std::string& in = o.positional[0];
    const std::string& outPath = o.positional[1];
    // Without --format the output name decides, in any letter case: "x.RC8" gives rc8, while
    // "x.rct" and every other name give rct.
    std::string format = o.format;
    if (format.empty())
        format = base::equalsNoCase(base::extensionPart(outPath), ".rc8") ? "rc8" : "rct";
    if (format != "rc8" && format != "rct")
        return c.fail("unknown format " + format + " (rc8 or rct)");
    if (format == "rc8" && (!o.base.empty() || o.scramble))
        return c.fail("--base and --scramble are for rct pictures");
    auto bytes = readWhole(c.files, in);
    if (!bytes)
        return c.fail(in + ": cannot open");
    graphics::PageList pages;
    // The flag asks for a palette to be kept, which only rc8 can use. An indexed PNG can then be
    // stored as it is, while a picture that is not 8-bit goes through quantise.
    graphics::DecodedPicture d = graphics::decodePng(*bytes, pages, {format == "rc8"});
    if (!d.ok())
        return c.fail(in + ": not a readable PNG: " + d.error);
    graphics::Page* picture = d.colour;
    if (format == "rc8" && !picture->is8bit)
        picture = quantise(*picture, pages);
    if (format == "rct" && picture->is8bit)
        return c.fail(in + ": internal error: palette kept for a true-colour picture");

    graphics::PictureKey key;
    if (!keyFor(c, o, key))
        return 1;
    graphics::OwnEncodeOptions options;
    // A null pointer leaves the picture unscrambled. The key itself is still needed for reading a
    // base, and it is declared out here so that the pointer holds until the encoder has run.
    options.scramble = o.scramble ? &key : nullptr;
    graphics::Page* basePage = nullptr;
    if (!o.base.empty()) {
        // The base is looked up beside the output, as the engine will find it.
        std::string basePath = folderOf(outPath) + "/" + o.base;
        std::string error;
        basePage = loadPicture(c, basePath, pages, key, error);
        if (!basePage)
            return c.fail(basePath + ": " + error);
        // The picture stores the name as given, without the folder. With OUT "pics/b.rct" and
        // --base a.rct the file read is "pics/a.rct" and the stored name "a.rct".
        options.baseName = base::utf8ToCp932(o.base);
        options.base = basePage;
    }
    graphics::OwnEncodeResult e = graphics::encodeOwnPicture(*picture, options);
    // No bytes is the encoder's sign of failure, with the reason in `error`; nothing has been
    // written by then.
    if (e.bytes.empty())
        return c.fail(in + ": " + e.error);
    return writeWhole(c, outPath, e.bytes) ? 0 : 1;
}

int decode(Context& c, std::span<const std::string> args)
{
    Options o;
    if (!parseOptions(args, o, false))
        return c.usage();
    graphics::PictureKey key;
    // The key must be complete before loadPicture, which both tests it and hands it to the loader.
    if (!keyFor(c, o, key))
        return 1;
    graphics::PageList pages;
    std::string error;
    graphics::Page* page = loadPicture(c, o.positional[0], pages, key, error);
    if (!page)
        return c.fail(o.positional[0] + ": " + error);
    std::vector<uint8_t> png = graphics::encodePng(*page);
    if (png.empty())
        return c.fail(o.positional[1] + ": PNG writing failed");
    return writeWhole(c, o.positional[1], png) ? 0 : 1;
}

int info(Context& c, std::span<const std::string> args)
{
    if (args.size() != 1)
        return c.usage();
    auto bytes = readWhole(c.files, args[0]);
    if (!bytes)
        return c.fail(args[0] + ": cannot open");
    graphics::PageList pages;
    std::string format;
    int32_t w = 0, h = 0;
    std::string baseName;
    graphics::OwnFormat own;
    if (graphics::ownFormatOf(*bytes, own)) {
        base::ParseResult<graphics::OwnHeader> header = graphics::parseOwnHeader(*bytes);
        if (!header)
            return c.fail(args[0] + ": damaged picture: " + header.problem().text());
        // Indexed by the value of `own`, so the order must follow the enumerators of OwnFormat; a
        // new format needs its name here.
        static const char* const kNames[] = {"rc8", "rct", "rct scrambled", "rct difference",
            "rct scrambled difference"};
        format = kNames[static_cast<int>(own)];
        w = header->width;
        h = header->height;
        // Stays empty for a picture without a base, and the "base" line is then left out.
        baseName = base::cp932ToUtf8(header->baseName);
    } else if (graphics::readPngSize(*bytes, w, h)) {
        format = "png";
    } else {
        // BMP and JPEG: decoding tells whether the file is whole.
        graphics::PictureKey key;
        std::string error;
        graphics::Page* page = loadPicture(c, args[0], pages, key, error);
        if (!page)
            return c.fail(args[0] + ": " + error);
        // Only a picture that decoded gets here, so there is a first byte to test; BMP files begin
        // with "BM".
        format = (*bytes)[0] == 'B' ? "bmp" : "jpeg";
        w = page->width;
        h = page->height;
    }
    // Printed only once everything is known, so a failed command leaves the output stream empty.
    c.out << "format " << format << "\n";
    c.out << "width " << w << "\n";
    c.out << "height " << h << "\n";
    if (!baseName.empty())
        c.out << "base " << baseName << "\n";
    return 0;
}

} // namespace

int runPicCommand(std::span<const std::string> args, platform::FileSystem& files, std::ostream& out,
    std::ostream& err)
{
    Context c {files, out, err};
    // Must come before the first use of args[0], which an empty span does not have.
    if (args.empty())
        return c.usage();
    // Help that was asked for is a success and goes to `out`, unlike the usage text after a wrong
    // command.
    if (args[0] == "--help" || args[0] == "-h") {
        out << kUsage;
        return 0;
    }
    std::span<const std::string> rest = args.subspan(1);
    if (args[0] == "encode")
        return encode(c, rest);
    if (args[0] == "decode")
        return decode(c, rest);
    if (args[0] == "info")
        return info(c, rest);
    return c.usage();
}

} // namespace quoril::tools
