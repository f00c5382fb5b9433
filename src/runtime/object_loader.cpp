// Loading, reloading and searching script objects, and recompiling stale
// objects from their sources in a development setup.
#include "runtime/object_loader.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "base/name_hash.h"
#include "base/sjis_text.h"
#include "base/game_files.h"
#include "platform/platform.h"
#include "runtime/error_reporter.h"

#include <cstring>

namespace quoril::runtime {

namespace {

constexpr size_t kMaxNameLength = 127;
// A source counts as newer only when it is later than the object by more
// than 40 file-time units (4 microseconds).
constexpr uint64_t kFreshnessSlack = 40;

std::string loadFailedMessage() { return base::engineText("QuorilObj : ファイル [%s] の読み込みで失敗しました"); }
std::string nameTooLongMessage() { return base::engineText("ファイル名[%s]が長すぎます%d文字以内にしてください。"); }
std::string functionMissingMessage()
{
    return base::engineText("関数 [%08X] がメモリ上に発見できませんでした。\n"
                            "関数が存在する場合には、$load_libraryを忘れていませんか？\n"
                            "グループ指定(@～～)は正しく行われていますか？");
}
std::string noEntryMessage() { return base::engineText("[%s]実行関数が設定されていません。"); }
std::string noSourceMessage() { return base::engineText("LoadObject : ファイル[%s.qro]が存在しません。"); }
std::string compilerStartedMessage() { return base::engineText("LoadObject : コンパイラ[%s]を起動しました ソース[%s]"); }
std::string compilerFailedMessage() { return base::engineText("LoadObject : コンパイラ[%s]を起動できません ソース[%s]"); }

// Reads a whole data file through the game-data lookup.
bool readGameFile(base::GameFiles& files, const std::string& name, std::vector<uint8_t>& out)
{
    auto file = files.probe(name);
    if (!file)
        return false;
    uint64_t size = files.lookupSize(name);
    if (size > (uint64_t(1) << 31))
        return false;
    out.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out.size()) {
        size_t n = file->read(std::span<uint8_t>(out.data() + done, out.size() - done));
        if (n == 0)
            break;
        done += n;
    }
    out.resize(done);
    return done == size;
}

std::string parentFolder(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

ObjectLoader::ObjectLoader(base::GameFiles& files, ErrorReporter& errors, platform::Platform& platform,
    const base::ServiceSlot<ReadMarks>& readMarks)
    : m_files(files), m_errors(errors), m_processes(platform.processes), m_clock(platform.clock), m_fs(platform.files),
      m_readMarks(readMarks), m_key(builtInScrambleKey())
{
}

ObjectLoader::~ObjectLoader() = default;

std::string ObjectLoader::objectName(std::string_view request)
{
    std::string name(base::baseNamePart(request));
    name += ".qro";
    return base::toUpperAscii(name);
}

bool ObjectLoader::readObject(ScriptObject& into, const std::string& name)
{
    std::vector<uint8_t> bytes;
    if (!readGameFile(m_files, name, bytes))
        return false;
    base::ParseResult<ObjectImage> parsed = parseObject(bytes, m_key);
    if (!parsed) {
        // The box names the object; the log says what is wrong with it.
        m_errors.DebugLog(parsed.inFile(name).problem().text());
        return false;
    }
    ObjectImage& image = parsed.value();
    into.functions = std::move(image.functions);
    into.codeSize = static_cast<uint32_t>(image.code.size());
    into.code = std::make_unique<uint8_t[]>(image.code.size() + kCodeMargin);
    if (!image.code.empty())
        std::memcpy(into.code.get(), image.code.data(), image.code.size());
    std::memset(into.code.get() + image.code.size(), 0, kCodeMargin);
    into.entry = image.entry == kNoEntry ? -1 : static_cast<int32_t>(image.entry);
    into.readMarkCount = image.readMarkCount;
    return true;
}

void ObjectLoader::registerScenarioSources()
{
    for (const char* source : {"scenario", "scenario9", "scenario8", "scenario7", "scenario6", "scenario5",
             "scenario4", "scenario3", "scenario2", "scenario1"})
        m_files.addSource(source, false);
}

ScriptObject* ObjectLoader::GetScriptObject(std::string_view request)
{
    std::string name = objectName(request);
    if (name.size() > kMaxNameLength) {
        // A script's fault like the loader's other reports: with the script
        // position, in the debug log, and silent in release mode.
        m_errors.ScriptError(nameTooLongMessage(), {std::string_view(base::baseNamePart(request)), int64_t(kMaxNameLength)});
        // Go on with the name cut to its field, on a character boundary.
        name = std::string(base::prefixWithin(name, kMaxNameLength));
    }
    while (true) {
        ScriptObject* existing = nullptr;
        for (auto& object : m_objects)
            if (base::equalsNoCase(object->name, name))
                existing = object.get();
        if (existing && existing->stamp == m_files.time(name))
            return existing;

        ScriptObject fresh;
        bool found = m_files.exists(name);
        if (!found) {
            registerScenarioSources();
            found = m_files.exists(name);
        }
        fresh.stamp = m_files.time(name);
        if (found && readObject(fresh, name)) {
            fresh.name = name;
            fresh.nameHash = base::nameHash(name);
            ScriptObject* target = existing;
            if (existing) {
                // Refill in place; the old code stays alive for frames and
                // call caches that still point into it.
                existing->retiredCode.push_back(std::move(existing->code));
                existing->retiredSizes.push_back(existing->codeSize);
                existing->functions = std::move(fresh.functions);
                existing->code = std::move(fresh.code);
                existing->codeSize = fresh.codeSize;
                existing->entry = fresh.entry;
                existing->readMarkCount = fresh.readMarkCount;
                existing->stamp = fresh.stamp;
            } else {
                m_objects.push_back(std::make_unique<ScriptObject>(std::move(fresh)));
                target = m_objects.back().get();
            }
            target->readMarks = m_readMarks->attach(name, target->readMarkCount);
            return target;
        }
        std::string text = base::formatMessage(loadFailedMessage(), {std::string_view(request)});
        if (!m_errors.RetryBox(text))
            return nullptr;
    }
}

CodeAddress ObjectLoader::lookupFunction(uint32_t hash, const ScriptObject* own) const
{
    if (own) {
        for (const auto& f : own->functions)
            if (f.hash == hash && f.offset < own->codeSize)
                return {own->code.get() + f.offset, const_cast<ScriptObject*>(own)};
    }
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        ScriptObject& object = **it;
        for (const auto& f : object.functions)
            if (f.hash == hash && f.offset < object.codeSize)
                return {object.code.get() + f.offset, &object};
    }
    return {};
}

CodeAddress ObjectLoader::FindFunction(uint32_t hash, const ScriptObject* own)
{
    while (true) {
        if (CodeAddress found = lookupFunction(hash, own))
            return found;
        // Shown even in release mode: a missing function is never a script
        // fault that the game could run past.
        m_errors.setReleaseMode(false);
        m_releaseMode = false;
        if (!m_errors.RetryBox(base::formatMessage(functionMissingMessage(), {int64_t(hash)})))
            return {};
    }
}

CodeAddress ObjectLoader::StartObject(std::string_view name)
{
    ScriptObject* object = GetScriptObject(name);
    bool hasEntry = object && object->entry >= 0 && static_cast<uint32_t>(object->entry) < object->codeSize;
    if (object && !hasEntry)
        m_errors.ScriptError(noEntryMessage(), {std::string_view(name)});
    if (!hasEntry)
        return {};
    return {object->code.get() + object->entry, object};
}

ScriptObject* ObjectLoader::ObjectAt(const uint8_t* address) const
{
    if (!address)
        return nullptr;
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if ((*it)->holdsAny(address))
            return it->get();
    return nullptr;
}

void ObjectLoader::FreeAllObjects() { m_objects.clear(); }

void ObjectLoader::LoadObject(std::string_view request)
{
    if (!m_recompile || m_releaseMode || m_errors.releaseMode())
        return;
    std::string base(base::baseNamePart(request));
    std::string objectName = base + ".qro";
    while (true) {
        if (std::optional<std::string> object = m_files.path(objectName)) {
            uint64_t objectTime = m_files.time(objectName);
            // Objects inside archives have no time of their own: they are
            // never recompiled (and never deleted).
            if (objectTime == 0)
                return;
            std::string parent = parentFolder(parentFolder(*object));
            std::string utf8Base = base::cp932ToUtf8(base);
            for (const char* ext : {".txt", ".qrs"}) {
                std::string source = (parent.empty() ? std::string() : parent + "/") + utf8Base + ext;
                auto info = m_fs.stat(source);
                if (!info || info->isDirectory)
                    continue;
                if (info->writeTime > objectTime + kFreshnessSlack) {
                    m_fs.removeFile(*object);
                    compile(source);
                    registerScenarioSources();
                }
                return;
            }
            return; // no source to compare with: the object stays
        }
        std::optional<std::string> source = m_files.path(base + ".txt");
        if (!source)
            source = m_files.path(base + ".qrs");
        if (source) {
            compile(*source);
            registerScenarioSources();
            return;
        }
        if (!m_errors.RetryBox(base::formatMessage(noSourceMessage(), {std::string_view(base)})))
            return;
        registerScenarioSources();
    }
}

int64_t ObjectLoader::startCompiler(const std::string& sourcePath)
{
    // The compiler lies beside the source and runs in the source's folder.
    std::string folder = parentFolder(sourcePath);
    std::string compiler = (folder.empty() ? std::string(".") : folder) + "/QuorilCompile";
    int64_t process = m_processes.start({compiler, "/f", "/t", "/d", "/txt", "/s" + sourcePath}, folder);
    // The log says which program ran on which source: a recompile deletes
    // the object first, so it must never happen unnoticed.
    m_errors.DebugLog(base::formatMessage(process < 0 ? compilerFailedMessage() : compilerStartedMessage(),
        {std::string_view(base::utf8ToCp932(compiler)), std::string_view(base::utf8ToCp932(sourcePath))}));
    return process;
}

void ObjectLoader::compile(const std::string& sourcePath)
{
    int64_t process = startCompiler(sourcePath);
    if (process < 0)
        return; // nothing will ever send a completion notice
    // The compiler's notice reaches the window (compileDone); its exit counts
    // as the notice too. A compiler that hangs is given up after a minute.
    uint32_t start = m_clock.realMs();
    while (!m_compiler->compileDone() && !m_processes.finished(process)) {
        if (m_clock.realMs() - start > 60000)
            return;
        m_clock.sleepMs(10);
    }
    m_clock.sleepMs(100);
}

} // namespace quoril::runtime
