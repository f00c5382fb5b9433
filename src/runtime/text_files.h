// The scripts' open text files, by handle. The runtime keeps them, so that
// whatever must reach them (the exit, later the saves) finds them in one
// place; the text-file calls only hold a reference.
#pragma once

#include "base/handle_table.h"
#include "platform/file_system.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quoril::runtime {

struct TextFile {
    // Write handles: the chosen file; null for the harmless handle that a
    // cancelled or failed dialog gives, whose writes do nothing.
    std::unique_ptr<platform::OutputFile> out;
    // Read handles: the whole file with "\r\n" read as "\n", and the
    // position of the next line.
    std::string content;
    size_t position = 0;
    // The not yet consumed rest of the current line.
    std::string pending;
};

// Handles come from a handle table, so a stale or made-up handle is simply
// not found. Handles live until the script closes them.
class TextFiles {
public:
    int32_t add(TextFile file) { return m_files.add(std::move(file)); }
    TextFile* find(int32_t handle) { return m_files.find(handle); }
    // Closes the file and frees the handle; nothing for a handle that names
    // no open file.
    void close(int32_t handle)
    {
        if (TextFile* f = m_files.find(handle)) {
            if (f->out)
                f->out->close();
            m_files.release(handle);
        }
    }
    size_t openCount() const { return m_files.size(); }

private:
    base::HandleTable<TextFile> m_files;
};

} // namespace quoril::runtime
