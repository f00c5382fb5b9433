// Reading the system file and the read marks once, and writing them back.
#include "persist/system_data.h"

#include "base/cp932.h"
#include "base/settings_access.h"
#include "persist/save_slots.h"
#include "persist/system_file.h"
#include "persist/value_block.h"
#include "platform/file_system.h"
#include "runtime/error_reporter.h"
#include "runtime/variable_table.h"

namespace quoril::persist {

namespace {

constexpr char kEternalsFailed[] = "エターナルフラグの読み込みに失敗しました";

} // namespace

std::string SystemData::path(const char* relative) { return pathInFolder(m_s.saveFolder(), relative); }

bool SystemData::savingDisabled() { return m_s.settings.gameInt("LOADSAVEDISABLE", 0) == 1; }

// Both files are read even while saving is disabled: they hold what the
// player earned, only games are not saved and loaded then.
void SystemData::loadReadMarksOnce()
{
    if (m_marksLoaded)
        return;
    m_marksLoaded = true;
    std::string error;
    if (auto bytes = platform::readWholeFile(m_s.files, path(kReadMarkFileName))) {
        if (!m_readMarks.load(*bytes, error)) {
            m_s.errors.DebugLog("read marks: " + error);
            keepDamaged(kReadMarkFileName, *bytes);
        }
    } else {
        m_readMarksUnreadable = presentButUnreadable(kReadMarkFileName);
    }
}

void SystemData::loadSystemFileOnce()
{
    if (m_loaded)
        return;
    m_loaded = true;
    std::string error;
    auto bytes = platform::readWholeFile(m_s.files, path(kSystemFileName));
    if (!bytes) {
        m_systemFileUnreadable = presentButUnreadable(kSystemFileName);
        return;
    }
    std::vector<runtime::ScriptValue> eternals;
    SystemFileRead result = readSystemFile(*bytes, m_seen, eternals, error);
    if (result == SystemFileRead::TooShort)
        return;
    if (result != SystemFileRead::Loaded) {
        m_s.errors.DebugLog(base::utf8ToCp932(kEternalsFailed));
        m_s.errors.DebugLog("system file: " + error);
        keepDamaged(kSystemFileName, *bytes);
        return;
    }
    runtime::VariableTable& table = m_s.eternals;
    table.clear();
    for (runtime::ScriptValue& v : eternals) {
        int32_t i = table.append(v.hash, runtime::kClassEternal);
        table.at(i) = v; // the table takes the reference
    }
}

bool SystemData::write(const char* relative, std::span<const uint8_t> bytes)
{
    std::string folder = m_s.saveFolder();
    m_s.files.createDirectories((folder.empty() ? std::string() : folder + "/") + "savedata");
    return m_s.files.writeFileAtomic(path(relative), bytes, true);
}

void SystemData::keepDamaged(const char* relative, std::span<const uint8_t> bytes)
{
    // The exit rewrites the file from what could be read, so a damaged file
    // would be lost for good; its bytes are kept beside it for the player or
    // a support request. Nothing is written while saving is disabled, as the
    // file itself is then never replaced.
    if (savingDisabled())
        return;
    std::string kept = std::string(relative) + ".damaged";
    if (write(kept.c_str(), bytes))
        m_s.errors.DebugLog("kept the damaged file as " + kept);
}

bool SystemData::presentButUnreadable(const char* relative)
{
    if (!m_s.files.stat(path(relative)))
        return false;
    m_s.errors.DebugLog(base::utf8ToCp932(std::string(relative) + " cannot be read; it is left as it is"));
    return true;
}

void SystemData::writeSystemFile()
{
    if (savingDisabled() || m_systemFileUnreadable)
        return;
    std::vector<uint8_t> bytes = persist::writeSystemFile(m_seen, m_s.eternals);
    write(kSystemFileName, bytes);
}

void SystemData::writeReadMarks()
{
    if (savingDisabled() || m_readMarksUnreadable || m_readMarks.size() == 0)
        return;
    std::vector<uint8_t> bytes = m_readMarks.serialise();
    write(kReadMarkFileName, bytes);
}

} // namespace quoril::persist
