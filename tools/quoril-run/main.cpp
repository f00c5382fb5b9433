// quoril-run: runs one script object's entry function in a bare runtime.
#include "base/cp932.h"
#include "base/message_format.h"
#include "data/folder_files.h"
#include "platform/headless/headless_platform.h"
#include "runtime/script_runtime.h"
#include "variable_json.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quoril;

namespace {

void usage()
{
    std::fprintf(stderr,
        "usage: quoril-run [--dir DIR] [--key FILE] [--answer retry|cancel] [--dump-variables] NAME\n"
        "Runs the entry function of script object NAME (looked up in DIR, default the\n"
        "current folder) until the main thread's outermost frame returns.\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir;
    std::string keyFile;
    std::string answer = "retry";
    bool dump = false;
    std::string name;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quoril-run: %s needs a value\n", option);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--dir")
            dir = value("--dir");
        else if (a == "--key")
            keyFile = value("--key");
        else if (a == "--answer")
            answer = value("--answer");
        else if (a == "--dump-variables")
            dump = true;
        else if (a == "--help" || a == "-h") {
            usage();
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
    if (name.empty()) {
        usage();
        return 2;
    }
    platform::HeadlessPlatform::Options options;
    if (!platform::parseAnswerPolicy(answer, options.answer) ||
        (options.answer != platform::AnswerPolicy::Retry && options.answer != platform::AnswerPolicy::Cancel)) {
        std::fprintf(stderr, "quoril-run: --answer takes retry or cancel\n");
        return 2;
    }
    options.clockMode = platform::HeadlessClock::Mode::Real;
    platform::HeadlessPlatform host(options);
    data::FolderFiles files(host.files(), dir.empty() ? host.files().currentDirectory() : dir);
    base::DefaultSettings settings;
    runtime::ScriptRuntime rt({host.platform(), files, settings});

    // Cancel in an error box ends the program with exit code -1.
    runtime::ErrorHooks hooks = rt.errors().hooks();
    hooks.cancel = [] { std::exit(255); };
    rt.errors().setHooks(std::move(hooks));
    rt.errors().setLogFolder(dir);

    if (!keyFile.empty()) {
        auto bytes = platform::readWholeFile(host.files(), keyFile);
        runtime::ScrambleKey key;
        if (!bytes || !runtime::scrambleKeyFromBytes(*bytes, key)) {
            std::fprintf(stderr, "quoril-run: %s is not a 1024-byte key file\n", keyFile.c_str());
            return 1;
        }
        rt.objects().setScrambleKey(key);
    }

    std::string engineName = base::utf8ToCp932(name);
    rt.objects().LoadObject(engineName);
    runtime::ScriptObject* object = rt.objects().GetScriptObject(engineName);
    if (!object)
        return 1;
    if (object->entry < 0 || static_cast<uint32_t>(object->entry) >= object->codeSize) {
        rt.errors().ErrorBox(base::formatMessage(base::engineText("[%s]実行関数が設定されていません。"),
            {std::string_view(engineName)}));
        return 1;
    }
    rt.createMainThread();
    rt.runFunction({object->code.get() + object->entry, object});
    if (dump)
        std::fputs(tools::variablesAsJson(rt).c_str(), stdout);
    return 0;
}
