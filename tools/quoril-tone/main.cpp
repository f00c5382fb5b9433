// quoril-tone: writes a sine tone as a WAV (PCM or ADPCM) or Ogg Vorbis file,
// for the sample game and for authors who want a placeholder sound.
#include "quoril-tone/tone_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: quoril-tone [--hz N] [--amplitude A] [--seconds S] [--rate R] [--channels 1|2] [--adpcm] OUT.wav|OUT.ogg\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    quoril::tools::ToneSpec tone;
    bool adpcm = false;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--adpcm") {
            adpcm = true;
        } else if (a == "--hz" || a == "--amplitude" || a == "--seconds" || a == "--rate" || a == "--channels") {
            const char* v = value();
            if (!v)
                return usage();
            double d = std::strtod(v, nullptr);
            if (a == "--hz")
                tone.hz = d;
            else if (a == "--amplitude")
                tone.amplitude = d;
            else if (a == "--seconds")
                tone.seconds = d;
            else if (a == "--rate")
                tone.rate = static_cast<uint32_t>(d);
            else
                tone.channels = static_cast<uint16_t>(d);
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            out = a;
        } else {
            return usage();
        }
    }
    if (out.empty() || tone.channels < 1 || tone.channels > 2 || tone.rate < 1000 || tone.seconds <= 0)
        return usage();
    auto samples = quoril::tools::sineTone(tone);
    bool ogg = out.size() > 4 && out.compare(out.size() - 4, 4, ".ogg") == 0;
    auto bytes = ogg ? quoril::tools::oggVorbis(samples, tone.channels, tone.rate)
        : adpcm      ? quoril::tools::adpcmWav(samples, tone.channels, tone.rate)
                     : quoril::tools::pcmWav(samples, tone.channels, tone.rate);
    if (bytes.empty()) {
        std::fprintf(stderr, "quoril-tone: cannot encode %s\n", out.c_str());
        return 1;
    }
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "quoril-tone: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
