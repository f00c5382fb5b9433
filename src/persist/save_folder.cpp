// Choosing the save base folder.
#include "persist/save_folder.h"

#include "base/cp932.h"
#include "base/settings_access.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "runtime/error_reporter.h"

namespace quoril::persist {

namespace {

// A registry section name as one folder name: separators and dots become
// '_', so the name can neither climb out nor go deeper.
std::string folderName(std::string name)
{
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '.' || c == '\0')
            c = '_';
    return name.empty() ? std::string("_") : name;
}

} // namespace

std::string SaveFolder::resolve(const std::string& gameFolder)
{
    if (!m_decidedFor.empty() && m_decidedFor == gameFolder)
        return m_decided;
    m_decidedFor = gameFolder;
    m_decided = gameFolder;
    if (gameFolder.empty() || m_files.canWriteInto(gameFolder))
        return m_decided;
    std::string global = base::cp932ToUtf8(m_settings.gameText("REG_GLOBAL", "QUORIL_SYSTEM"));
    std::string local = base::cp932ToUtf8(m_settings.gameText("REG_LOCAL", "QUORIL_RUNTIME"));
    std::string folder = m_environment.userDataDirectory() + "/quoril/" + folderName(global) + "/" + folderName(local);
    m_files.createDirectories(folder);
    m_decided = folder;
    m_errors.DebugLog(base::utf8ToCp932("the game folder " + gameFolder + " cannot be written: saves go to " + folder));
    return m_decided;
}

} // namespace quoril::persist
