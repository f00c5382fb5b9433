// Text files of scripts: opening, writing and reading lines and fields of
// the runtime's open text files. A file is only ever written when the user
// chose it in the save dialog.
#include "runtime/text_file_calls.h"

#include "base/cp932.h"
#include "base/game_files.h"
#include "base/sjis_text.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"
#include "runtime/text_fields.h"
#include "runtime/text_files.h"

#include <algorithm>
#include <memory>

namespace quoril::runtime {

namespace {

// A C line buffer of 2048 bytes: at most 2047 bytes of a line per read.
constexpr size_t kLineBuffer = 2048;
// Proposed names of this many bytes or more are refused.
constexpr size_t kMaxProposedName = 192;

class TextFileCalls final : public CallArea {
public:
    explicit TextFileCalls(ScriptRuntime& runtime) : m_runtime(runtime), m_files(runtime.textFiles()) {}

    void openWrite(CallContext& c)
    {
        TextFile file;
        std::string_view proposed = c.argText(1);
        ErrorReporter& errors = m_runtime.errors();
        if (proposed.size() >= kMaxProposedName) {
            errors.ErrorBox(base::engineText("ファイル名が長すぎます"));
        } else {
            platform::Platform& p = m_runtime.platform();
            std::string folder = p.environment.desktopDirectory();
            if (folder.empty())
                folder = p.files.currentDirectory();
            // The script proposes only a file name; the folder is the
            // desktop's, and the user decides.
            std::string name = base::cp932ToUtf8(base::fileNamePart(proposed));
            std::optional<std::string> chosen =
                p.dialogs.chooseSaveFile("テキストの保存", "TXT Files (*.TXT)", "txt", folder, name);
            if (chosen) {
                file.out = p.files.openWrite(*chosen, platform::WriteMode::Truncate);
                if (!file.out)
                    errors.ErrorBox(base::engineText("エラーです"));
            }
        }
        c.returnInt(m_files.add(std::move(file)));
    }

    void write(CallContext& c)
    {
        int32_t handle = c.argInt(1);
        if (TextFile* f = m_files.find(handle); f && f->out) {
            std::string line(c.argText(2));
            line += '\n';
            f->out->write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
        }
        c.returnInt(handle);
    }

    // A data file by name through the game-data lookup; 0 when not found.
    void openRead(CallContext& c)
    {
        // The bytes of the file that was opened: an archive member's stream
        // is the archive, so only the member's own bytes are read.
        std::optional<base::GameFiles::Opened> in = m_runtime.files().probeWithSize(c.argText(1));
        if (!in) {
            c.returnInt(0);
            return;
        }
        std::string raw;
        char buffer[8192];
        while (raw.size() < in->size) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, in->size - raw.size()));
            size_t n = in->stream->read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer), want));
            if (n == 0)
                break;
            raw.append(buffer, n);
        }
        TextFile file;
        file.content.reserve(raw.size());
        for (size_t i = 0; i < raw.size(); ++i)
            if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
                file.content.push_back(raw[i]);
        c.returnInt(m_files.add(std::move(file)));
    }

    void close(CallContext& c)
    {
        m_files.close(c.argInt(1));
        c.returnInt(0);
    }

    void fieldInt(CallContext& c)
    {
        std::string field;
        TextFile* f = m_files.find(c.argInt(1));
        if (!f || !nextField(*f, field) || field.empty())
            field = "0";
        c.returnInt(decimalValue(field));
    }

    void fieldText(CallContext& c)
    {
        std::string field;
        TextFile* f = m_files.find(c.argInt(1));
        if (!f || !nextField(*f, field))
            field.clear();
        c.returnText(stripQuotes(field));
    }

    void line(CallContext& c)
    {
        std::string text;
        TextFile* f = m_files.find(c.argInt(1));
        if (f) {
            // The pending rest of a line counts as a line first.
            text = cleanLine(f->pending);
            f->pending.clear();
            if (text.empty() && !nextCleanLine(*f, text))
                text.clear();
        }
        c.returnText(text);
    }

private:

    // The next piece of a line as a C line reader with a 2048-byte buffer
    // reads it, except that a double-byte character is never split.
    static bool readLine(TextFile& f, std::string_view& out)
    {
        std::string_view all = f.content;
        if (f.position >= all.size())
            return false;
        size_t newline = all.find('\n', f.position);
        size_t end = newline == std::string_view::npos ? all.size() : newline + 1;
        if (end - f.position > kLineBuffer - 1) {
            size_t limit = f.position + kLineBuffer - 1;
            end = f.position;
            while (end < limit && end + base::charLength(all, end) <= limit)
                end += base::charLength(all, end);
        }
        out = all.substr(f.position, end - f.position);
        f.position = end;
        return true;
    }

    static bool nextCleanLine(TextFile& f, std::string& out)
    {
        std::string_view line;
        while (readLine(f, line)) {
            std::string_view clean = cleanLine(line);
            if (!clean.empty()) {
                out = clean;
                return true;
            }
        }
        return false;
    }

    // The pending text, or the next line that is not empty after cleaning,
    // up to its first comma; the rest stays pending (a comma at the very end
    // leaves one space, so the empty last field is read too). False at the
    // end of the file.
    static bool nextField(TextFile& f, std::string& field)
    {
        if (f.pending.empty() && !nextCleanLine(f, f.pending))
            return false;
        size_t comma = f.pending.find(',');
        if (comma == std::string::npos) {
            field = trimBlanks(f.pending);
            f.pending.clear();
            return true;
        }
        field = trimBlanks(std::string_view(f.pending).substr(0, comma));
        std::string rest = f.pending.substr(comma + 1);
        f.pending = rest.empty() ? std::string(" ") : std::move(rest);
        return true;
    }

    ScriptRuntime& m_runtime;
    TextFiles& m_files;
};

} // namespace

void registerTextFileCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<TextFileCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::General);
    binder.bind<&TextFileCalls::openWrite>(sys::text_file_open_write, calls);
    binder.bind<&TextFileCalls::write>(sys::text_file_write, calls);
    binder.bind<&TextFileCalls::openRead>(sys::text_file_open_read, calls);
    binder.bind<&TextFileCalls::close>(sys::text_file_close, calls);
    binder.bind<&TextFileCalls::fieldInt>(sys::text_file_field_int, calls);
    binder.bind<&TextFileCalls::fieldText>(sys::text_file_field_text, calls);
    binder.bind<&TextFileCalls::line>(sys::text_file_line, calls);
    binder.bind<&TextFileCalls::line>(sys::text_file_line_alt, calls);
}

} // namespace quoril::runtime
