// Shared pieces of the data tests: a temporary game folder on disk and a
// Reports that records every box and answers as the test says.
#pragma once

#include "base/cp932.h"
#include "base/reports.h"
#include "platform/posix/posix_file_system.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quoril::data::test {

struct Box {
    enum class Kind { Retry, Error, Notice, Fatal };
    Kind kind;
    std::string text; // UTF-8, for readable expectations
    int exitCode = 0;
};

class RecordingReports final : public base::Reports {
public:
    // Answer to each retry box; the default cancels.
    std::function<bool(const std::string& text)> onRetry = [](const std::string&) { return false; };
    std::vector<Box> boxes;

    bool askRetry(std::string_view text) override
    {
        boxes.push_back({Box::Kind::Retry, base::cp932ToUtf8(text)});
        return onRetry(boxes.back().text);
    }
    void reportError(std::string_view text) override { boxes.push_back({Box::Kind::Error, base::cp932ToUtf8(text)}); }
    void reportNotice(std::string_view text) override { boxes.push_back({Box::Kind::Notice, base::cp932ToUtf8(text)}); }
    void reportFatal(std::string_view text, int exitCode) override
    {
        boxes.push_back({Box::Kind::Fatal, base::cp932ToUtf8(text), exitCode});
    }
    // Debug-log lines, UTF-8.
    std::vector<std::string> logs;
    void logLine(std::string_view text) override { logs.push_back(base::cp932ToUtf8(text)); }
    std::vector<std::string> logLines() const { return logs; }

    std::vector<std::string> texts(Box::Kind kind) const
    {
        std::vector<std::string> out;
        for (const auto& b : boxes)
            if (b.kind == kind)
                out.push_back(b.text);
        return out;
    }
};

// A fresh folder under the system's temp folder, removed at the end; the
// file system's current directory is that folder.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& root() const { return m_root; }
    std::string path(const std::string& relative) const { return m_root + "/" + relative; }
    platform::PosixFileSystem& files() { return m_files; }

    // Writes a file (folders created as needed); paths are relative, UTF-8.
    void write(const std::string& relative, std::string_view content);
    void write(const std::string& relative, const std::vector<uint8_t>& content);
    void makeFolder(const std::string& relative);
    void remove(const std::string& relative);
    std::string read(const std::string& relative);
    // Moves the file's modification time by `seconds`.
    void shiftTime(const std::string& relative, int seconds);
    // Names in the folder, sorted.
    std::vector<std::string> list(const std::string& relative);

private:
    std::string m_root;
    platform::PosixFileSystem m_files;
};

// Reads a whole stream from its position.
std::string readAll(platform::InputFile& file, size_t limit = SIZE_MAX);

} // namespace quoril::data::test
