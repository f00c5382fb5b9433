// The option table of quoril and its parser.
#include "command_line.h"

#include <charconv>
#include <functional>

namespace quoril::tools {

namespace {

// Turns the program's arguments into a CommandLine through one table, which also supplies the help
// text. parseCommandLine looks up each option's row, settles whether it has a value, and calls the
// row's apply function, which checks the value and stores it. Rules that involve two options wait
// until all arguments are read, so their order does not matter. An error text travels back from
// the row to the parser, which puts the option's name in front; an empty text means success.
struct Option {
    const char* name;
    const char* value; // nullptr: a switch
    const char* help;
    // Applies the value; returns an error text or "".
    std::function<std::string(CommandLine&, const std::string&)> apply;
};

// The whole text must be the number: "12ms", "+5" and an empty string are refused, as is a value
// too large for 64 bits. `out` changes only on success, so a default survives a bad value.
std::string number(const std::string& text, int64_t low, int64_t high, int64_t& out)
{
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v < low || v > high)
        return "takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    out = v;
    return "";
}

const std::vector<Option>& options()
{
    // Built on the first call and kept for the rest of the run, so pointers to its rows stay
    // valid.
    static const std::vector<Option> kOptions = {
        {"--headless", nullptr, "run without a window or sound device (message boxes go to standard error)",
            [](CommandLine& c, const std::string&) {
                c.program.headless = true;
                return std::string();
            }},
        {"--answer", "retry|cancel|ok|yes|no", "how headless message boxes are answered (default retry)",
            [](CommandLine& c, const std::string& v) {
                // main hands this word to parseAnswerPolicy without checking a result, so a wrong
                // one has to be refused here.
                if (v != "retry" && v != "cancel" && v != "ok" && v != "yes" && v != "no")
                    return std::string("takes retry, cancel, ok, yes or no");
                c.answer = v;
                return std::string();
            }},
        {"--max-ms", "N", "end the run (through the exit sequence) at game time N ms",
            [](CommandLine& c, const std::string& v) { return number(v, 0, INT32_MAX, c.program.maxGameMs); }},
        {"--frames", "N", "end the run after N presented frames",
            [](CommandLine& c, const std::string& v) { return number(v, 0, INT32_MAX, c.program.maxFrames); }},
        {"--fixed-step", "MS", "headless: every cycle moves game time by MS instead of following the clock",
            [](CommandLine& c, const std::string& v) {
                int64_t ms = 0;
                std::string e = number(v, 0, 1000000, ms);
                // The cast loses nothing, as the upper limit of 1000000 fits in 32 bits. After an
                // error it stores 0, but the parse then fails as a whole.
                c.program.fixedStepMs = static_cast<int32_t>(ms);
                return e;
            }},
        {"--input", "FILE", "replay the timed events of FILE on the game clock (docs/input.md)",
            [](CommandLine& c, const std::string& v) {
                c.program.inputFile = v;
                return std::string();
            }},
        {"--record", "FILE", "write every event this run receives to FILE, in the --input format",
            [](CommandLine& c, const std::string& v) {
                c.program.recordFile = v;
                return std::string();
            }},
        {"--audio-out", "FILE.wav", "headless: write the sound the mixer produced to FILE.wav (44100 Hz stereo 16-bit)",
            [](CommandLine& c, const std::string& v) {
                c.program.audioOutFile = v;
                return std::string();
            }},
        {"--self-voicing", nullptr,
            "say every message and its speaker through the speech service (remembered; the menu switches it off)",
            [](CommandLine& c, const std::string&) {
                c.program.selfVoicing = true;
                return std::string();
            }},
        {"--screenshot", "FILE.png", "write the front page (what the game shows) to FILE.png when the program ends",
            [](CommandLine& c, const std::string& v) {
                c.program.screenshotFile = v;
                return std::string();
            }},
        {"--list-syscalls", nullptr,
            "print every system call with its owner, name and implemented|placeholder, and end",
            [](CommandLine& c, const std::string&) {
                c.listSyscalls = true;
                return std::string();
            }},
        {"--help", nullptr, "show this text",
            [](CommandLine& c, const std::string&) {
                c.help = true;
                return std::string();
            }},
    };
    return kOptions;
}

} // namespace

// Stops at the first mistake and leaves in `out` what was applied before it, so the caller should
// use `out` only after true. An option given twice keeps the later value.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error)
{
    // A separate flag, because an empty argument also counts as the folder and leaves gameDir
    // empty.
    bool dirGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is taken as a folder name, not as an option.
        if (a.size() > 1 && a[0] == '-') {
            std::string name = a;
            std::string value;
            bool inlineValue = false;
            // Splits at the first "=" only, so "--input=a=b" gives the value "a=b". Arguments with
            // a single dash are not split.
            if (size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                inlineValue = true;
            }
            if (name == "-h")
                name = "--help";
            const Option* found = nullptr;
            for (const Option& o : options())
                if (name == o.name)
                    found = &o;
            if (!found) {
                error = "unknown option " + name + " (see --help)";
                return false;
            }
            if (found->value && !inlineValue) {
                if (i + 1 >= args.size()) {
                    error = name + " needs " + found->value;
                    return false;
                }
                // Takes the next argument whatever it looks like and steps over it. "--max-ms -5"
                // therefore reaches the range check and fails there, rather than being read as an
                // option -5.
                value = args[++i];
            } else if (!found->value && inlineValue) {
                // Refuses "--headless=1" instead of quietly dropping the value.
                error = name + " takes no value";
                return false;
            }
            std::string problem = found->apply(out, value);
            if (!problem.empty()) {
                error = name + " " + problem;
                return false;
            }
        } else if (!dirGiven) {
            out.gameDir = a;
            dirGiven = true;
        } else {
            error = "only one game folder can be given (" + a + ")";
            return false;
        }
    }
    // A negative step stands for "not given"; main uses the same test to choose between the
    // stepped and the real clock.
    if (out.program.fixedStepMs >= 0 && !out.program.headless) {
        error = "--fixed-step needs --headless";
        return false;
    }
    // A step of 0 is allowed on its own, and only a limit above 0 conflicts with it.
    if (out.program.fixedStepMs == 0 && out.program.maxGameMs > 0) {
        // Game time stands still: the run would never end.
        error = "--max-ms is never reached with --fixed-step 0";
        return false;
    }
    // Only the headless branch of main captures sound and writes the file; in a window the option
    // would have no effect.
    if (!out.program.audioOutFile.empty() && !out.program.headless) {
        error = "--audio-out needs --headless";
        return false;
    }
    return true;
}

std::string usageText()
{
    std::string text = "usage: quoril [options] [GAME_DIR]\n"
                       "Runs the game in GAME_DIR (default: the current folder) in a window, or\n"
                       "with --headless without one. The exit status is the program's own.\n\noptions:\n";
    for (const Option& o : options()) {
        std::string left = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : std::string());
        // Help texts line up at column 32. "  --headless" is padded to it, while the --answer
        // entry is already 33 characters long and gets two spaces instead.
        if (left.size() < 32)
            left.resize(32, ' ');
        else
            left += "  ";
        text += left + o.help + "\n";
    }
    return text;
}

} // namespace quoril::tools
