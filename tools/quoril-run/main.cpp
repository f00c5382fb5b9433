// quoril-run: runs one script object's entry function in a bare runtime.
#include "base/cp932.h"
#include "base/message_format.h"
#include "data/folder_files.h"
#include "platform/headless/headless_platform.h"
#include "runtime/out_of_memory_report.h"
#include "runtime/script_runtime.h"
#include "shell/engine.h"
#include "variable_json.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace quoril;

namespace {

// Cancel in an error box ends the program with exit code -1 (255), but
// while the object itself is loaded it means the object could not be (1).
class CancelExits final : public runtime::ReportWindow {
public:
    // std::exit does not return and does not destroy main's local objects, so no code after the
    // error box runs.
    void exitAfterCancel() override { std::exit(loading ? 1 : 255); }
    // Cleared by main once the object has been looked up; from then on a cancel gives 255 instead
    // of 1.
    bool loading = true;
};

// --fixed-step: every cycle moves the stepped clock on by the same amount
// instead of sleeping, so a run is repeatable.
class FixedStepHost final : public runtime::Idler {
public:
    // Keeps a reference to the clock, so the platform that owns it must outlive this object.
    FixedStepHost(platform::HeadlessClock& clock, uint32_t step) : m_clock(clock), m_step(step) {}
    // The wait asked for is ignored: with a step of 16, ten calls move the clock on by 160 ms
    // whatever each one wanted. With a step of 0 the clock stands still here.
    bool idle(int32_t) override
    {
        m_clock.advance(m_step);
        return true;
    }

private:
    platform::HeadlessClock& m_clock;
    uint32_t m_step;
};

// The usage goes to standard error after a wrong command line and to
// standard output when asked for.
void usage(FILE* to = stderr)
{
    std::fprintf(to,
        "usage: quoril-run [--dir DIR | --game DIR] [--key FILE] [--answer retry|cancel] [--fixed-step MS]\n"
        "                  [--compile] [--echo-log] [--dump-variables] NAME\n"
        "       quoril-run --list-syscalls\n"
        "Runs the entry function of script object NAME until the main thread's\n"
        "outermost frame returns. --dir DIR looks NAME up in the one folder DIR\n"
        "(default the current folder); --game DIR registers DIR's data sources as\n"
        "the game's start-up does (archives and folders, quoril.env when present).\n"
        "The run goes on until no script thread is left or the main thread ends;\n"
        "--fixed-step MS advances game time by MS per cycle instead of real time.\n"
        "Objects are never recompiled from their sources unless --compile is given\n"
        "(then a stale object is deleted and the compiler beside its source runs).\n"
        "The debug log \"debugout.log\" is written in the data folder; --echo-log\n"
        "also prints each log line on standard output. --list-syscalls prints every\n"
        "system-call identifier with its owner, name and whether it is implemented.\n");
}

} // namespace

// Reads the options, builds either a bare runtime over one folder or a whole engine for --game,
// then loads the object and runs its entry. The status is 2 for a wrong command line, 1 when the
// key file or the object cannot be used and 0 after a run; a cancelled error box exits through
// CancelExits.
int main(int argc, char** argv)
{
    std::string dir;
    std::string game;
    std::string keyFile;
    std::string answer = "retry";
    // -1 means the option was not given, since 0 is a valid step.
    long fixedStep = -1;
    bool dump = false;
    bool echoLog = false;
    bool listCalls = false;
    bool compile = false;
    std::string name;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves `i` past it. Without one it ends
        // the program at once, so callers need no check.
        auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quoril-run: %s needs a value\n", option);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--dir")
            dir = value("--dir");
        else if (a == "--game")
            game = value("--game");
        else if (a == "--key")
            keyFile = value("--key");
        else if (a == "--answer")
            answer = value("--answer");
        else if (a == "--fixed-step") {
            std::string v = value("--fixed-step");
            char* end = nullptr;
            fixedStep = std::strtol(v.c_str(), &end, 10);
            // `*end` refuses trailing text, as in "16ms", and the empty test is needed because
            // strtol reads "" as 0 without leaving anything over. A number too large for long
            // comes back as the largest long and fails the range test, which also keeps the later
            // cast to uint32_t exact.
            if (v.empty() || *end || fixedStep < 0 || fixedStep > 1000000) {
                std::fprintf(stderr, "quoril-run: --fixed-step takes milliseconds (0..1000000)\n");
                return 2;
            }
        } else if (a == "--dump-variables")
            dump = true;
        else if (a == "--echo-log")
            echoLog = true;
        else if (a == "--list-syscalls")
            listCalls = true;
        else if (a == "--compile")
            compile = true;
        else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "quoril-run: unknown option %s\n", a.c_str());
            usage();
            return 2;
        } else if (name.empty())
            name = a;
        else {
            usage();
            return 2;
        }
    }
    // Handled before the check for NAME, because the listing needs no object.
    if (listCalls) {
        // The engine wires every subsystem's calls; nothing is read for it.
        platform::HeadlessPlatform host;
        shell::Engine wired(host.platform());
        std::fputs(runtime::syscallListing(wired.runtime().syscalls()).c_str(), stdout);
        return 0;
    }
    // --dir and --game choose different kinds of runtime, so giving both is a usage error.
    if (name.empty() || (!dir.empty() && !game.empty())) {
        usage();
        return 2;
    }
    platform::HeadlessPlatform::Options options;
    // The parser fills in the policy; one it may know besides these two is refused here.
    if (!platform::parseAnswerPolicy(answer, options.answer) ||
        (options.answer != platform::AnswerPolicy::Retry && options.answer != platform::AnswerPolicy::Cancel)) {
        std::fprintf(stderr, "quoril-run: --answer takes retry or cancel\n");
        return 2;
    }
    options.clockMode = fixedStep >= 0 ? platform::HeadlessClock::Mode::Stepped : platform::HeadlessClock::Mode::Real;
    // Empty without --game. With it, DIR becomes the platform's current folder, which is also
    // where the engine's log is put below.
    options.currentDirectory = game;
    platform::HeadlessPlatform host(options);
    runtime::OutOfMemoryReport outOfMemory(host.dialogs());

    // --dir: one plain folder and built-in settings. --game: the game's own
    // data sources and settings file, as start-up registers them.
    std::unique_ptr<data::FolderFiles> folder;
    base::DefaultSettings defaults;
    CancelExits cancelExits; // outlives the reporters that point at it
    runtime::ErrorReporter bareErrors(host.platform());
    // Built on `folder`, `defaults` and `bareErrors`, so it is declared after them: locals are
    // destroyed in reverse order and the runtime goes first.
    std::unique_ptr<runtime::ScriptRuntime> bare;
    std::unique_ptr<shell::Engine> engine;
    if (game.empty()) {
        folder = std::make_unique<data::FolderFiles>(host.files(), dir.empty() ? host.files().currentDirectory() : dir);
        bare = std::make_unique<runtime::ScriptRuntime>(runtime::RuntimeServices {host.platform(), *folder, defaults, bareErrors});
    } else {
        engine = std::make_unique<shell::Engine>(host.platform());
    }
    // Exactly one of the two exists, and the rest of main works on it through this reference.
    runtime::ScriptRuntime& rt = engine ? engine->runtime() : *bare;

    // Window, recompile setting and log are put in place before any game data or object is read,
    // so that reports made while loading already find them.
    rt.errors().services().window.set(&cancelExits);
    rt.objects().setRecompile(compile);
    rt.errors().setLogFolder(engine ? host.files().currentDirectory() : dir);
    if (echoLog)
        rt.errors().setLogEcho([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    if (engine)
        engine->prepareGameData();
    // The scheduler gets only a plain pointer; the object stays owned here.
    std::unique_ptr<FixedStepHost> stepper;
    if (fixedStep >= 0) {
        stepper = std::make_unique<FixedStepHost>(host.clock(), static_cast<uint32_t>(fixedStep));
        rt.scheduler().services().idler.set(stepper.get());
    }

    // The key has to be set before LoadObject, so that the object is read with it.
    if (!keyFile.empty()) {
        auto bytes = platform::readWholeFile(host.files(), keyFile);
        runtime::ScrambleKey key;
        if (!bytes || !runtime::scrambleKeyFromBytes(*bytes, key)) {
            std::fprintf(stderr, "quoril-run: %s is not a 1024-byte key file\n", keyFile.c_str());
            return 1;
        }
        rt.objects().setScrambleKey(key);
    }

    // Objects are looked up by CP932 name, while the command line is taken as UTF-8.
    std::string engineName = base::utf8ToCp932(name);
    rt.objects().LoadObject(engineName);
    runtime::ScriptObject* object = rt.objects().GetScriptObject(engineName);
    // The load is over, so cancelling any later error box, including the one for a missing entry,
    // gives 255.
    cancelExits.loading = false;
    if (!object)
        return 1;
    // The entry is an offset into the code: with a codeSize of 100, 0 to 99 are accepted. A
    // negative one stops at the first test, before the cast would turn it into a huge number.
    if (object->entry < 0 || static_cast<uint32_t>(object->entry) >= object->codeSize) {
        rt.errors().ErrorBox(base::formatMessage(base::engineText("[%s]実行関数が設定されていません。"),
            {std::string_view(engineName)}));
        return 1;
    }
    rt.createMainThread();
    rt.runFunction({object->code.get() + object->entry, object});
    // Done after the run and while the runtime still exists, so the final values are shown; with
    // --echo-log they follow the log lines on standard output.
    if (dump)
        std::fputs(tools::variablesAsJson(rt).c_str(), stdout);
    // `stepper` was declared after the runtime and is destroyed before it, so the scheduler must
    // let go of the pointer first.
    rt.scheduler().services().idler.set(nullptr);
    return 0;
}
