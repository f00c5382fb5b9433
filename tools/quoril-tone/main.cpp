// quoril-tone: writes a sine tone as a WAV (PCM or ADPCM) or Ogg Vorbis file,
// for the sample game and for authors who want a placeholder sound.
#include "quoril-tone/tone_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Turns the command line into a ToneSpec, makes the samples with sineTone and gives them to one of
// three encoders. Each value is checked as it is read, so a bad one ends the program before a
// sample is made or a file opened. The bytes are complete in memory before the output is opened.
// Status 2 means a wrong command line, 1 a failure to encode or write, and 0 success or help.
constexpr const char* kUsage =
    "usage: quoril-tone [--hz N] [--amplitude A] [--seconds S] [--rate R] [--channels 1|2] [--adpcm] OUT.wav|OUT.ogg\n"
    "  --hz N          the tone's frequency (default 1000)\n"
    "  --amplitude A   its peak, 0 to 1 of full scale (default 0.5)\n"
    "  --seconds S     its length (default 1)\n"
    "  --rate R        samples per second, 1000 to 192000 (default 44100)\n"
    "  --channels 1|2  mono or stereo (default 2)\n"
    "  --adpcm         a WAV file in Microsoft ADPCM instead of 16-bit PCM\n"
    "  OUT.ogg is written as Ogg Vorbis, any other name as WAV.\n";

// Returns the status so that main can end with "return usage()".
int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// A wrong value is a usage error that says which option and why.
int badValue(const std::string& option, const char* value, const char* want)
{
    std::fprintf(stderr, "quoril-tone: %s takes %s, not '%s'\n", option.c_str(), want, value);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Options that are not given leave the spec's own defaults in place.
    quoril::tools::ToneSpec tone;
    bool adpcm = false;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--adpcm") {
            adpcm = true;
        } else if (a == "--hz" || a == "--amplitude" || a == "--seconds" || a == "--rate" || a == "--channels") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quoril-tone: %s needs a value\n", a.c_str());
                return 2;
            }
            const char* v = argv[++i];
            char* end = nullptr;
            double d = std::strtod(v, &end);
            // All three tests are needed: the first refuses text without a number, the second
            // trailing text as in "44.1k", the third "inf", "nan" and overflow such as "1e999".
            const bool number = end != v && *end == 0 && std::isfinite(d);
            if (a == "--hz") {
                if (!number || d <= 0)
                    return badValue(a, v, "a frequency above 0");
                tone.hz = d;
            } else if (a == "--amplitude") {
                if (!number || d <= 0 || d > 1)
                    return badValue(a, v, "a number above 0 and at most 1");
                tone.amplitude = d;
            } else if (a == "--seconds") {
                if (!number || d <= 0 || d > 600)
                    return badValue(a, v, "a length above 0 and at most 600");
                tone.seconds = d;
            } else if (a == "--rate") {
                // The floor test refuses 44100.5, so the cast below loses nothing; "4.41e4" passes
                // as 44100.
                if (!number || d < 1000 || d > 192000 || d != std::floor(d))
                    return badValue(a, v, "a whole number from 1000 to 192000");
                tone.rate = static_cast<uint32_t>(d);
            } else {
                if (!number || (d != 1 && d != 2))
                    return badValue(a, v, "1 or 2");
                tone.channels = static_cast<uint16_t>(d);
            }
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            out = a;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "quoril-tone: unknown option %s\n", a.c_str());
            return usage();
        } else {
            std::fprintf(stderr, "quoril-tone: one output file only, not also %s\n", a.c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fputs("quoril-tone: no output file given\n", stderr);
        return usage();
    }
    auto samples = quoril::tools::sineTone(tone);
    // The length test keeps `size() - 4` from wrapping round on short names, and makes a bare
    // ".ogg" a WAV name. Case counts, so "a.OGG" is written as WAV too.
    bool ogg = out.size() > 4 && out.compare(out.size() - 4, 4, ".ogg") == 0;
    // The name is asked first, so --adpcm has no effect on an .ogg file.
    auto bytes = ogg ? quoril::tools::oggVorbis(samples, tone.channels, tone.rate)
        : adpcm      ? quoril::tools::adpcmWav(samples, tone.channels, tone.rate)
                     : quoril::tools::pcmWav(samples, tone.channels, tone.rate);
    // No bytes means the encoder failed; stopping before the file is opened leaves an existing one
    // untouched.
    if (bytes.empty()) {
        std::fprintf(stderr, "quoril-tone: cannot encode %s\n", out.c_str());
        return 1;
    }
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that did not open stays failed through write, so this test covers that case as
    // well.
    if (!file) {
        std::fprintf(stderr, "quoril-tone: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
