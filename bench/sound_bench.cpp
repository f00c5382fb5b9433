// Sound hot paths beside their peers, in CPU time: mixing music, a voice and
// four effects (all Ogg) against the playing time they fill; decoding a
// 3-minute Ogg file through the stream path against a bare libvorbisfile
// decode; decoding 60 s of ADPCM against copying as many PCM bytes.
#include "data/folder_files.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/null_audio_sink.h"
#include "platform/posix/posix_file_system.h"
#include "quoril-tone/tone_files.h"
#include "sound/adpcm_decoder.h"
#include "sound/ogg_decoder.h"
#include "sound/sound_device.h"
#include "sound/source_reader.h"
#include "sound/wav_parser.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace quoril;

namespace {

// CPU time of all threads of the process. Waiting costs nothing here, so the figures show work
// done and not time passed.
double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Music-like content: a chord with a slow tremolo and some noise, so the
// encoder has real work and the decoder real packets.
std::vector<int16_t> musicLike(double seconds, unsigned seed)
{
    // Counts frames, not samples: 60 s make 2,646,000 frames, and out holds twice as many values,
    // left and right in turn.
    const size_t frames = static_cast<size_t>(seconds * 44100);
    std::vector<int16_t> out(frames * 2);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-1, 1);
    // The seed picks one of five pitches as well as the noise: seed 1 gives 220 Hz, seed 4 gives
    // 550 Hz, seed 5 gives 110 Hz. Seeds 1 and 6 share a pitch but not their noise.
    const double base = 110.0 * (1 + seed % 5);
    for (size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / 44100;
        double v = std::sin(2 * M_PI * base * t) + 0.5 * std::sin(2 * M_PI * base * 1.5 * t) +
            0.3 * std::sin(2 * M_PI * base * 2.01 * t);
        // The factor swings between 0 and 1 once every two seconds.
        v *= 0.5 + 0.5 * std::sin(2 * M_PI * 0.5 * t);
        // Keeps the sum in range: the three sines reach at most 1.8, so v stays within 0.25 * 1.8
        // + 0.05 = 0.5, and the casts below cannot overflow an int16_t.
        v = 0.25 * v + 0.05 * noise(rng);
        out[2 * i] = static_cast<int16_t>(v * 32767);
        // A slightly lower level on the right, so the two channels are not identical.
        out[2 * i + 1] = static_cast<int16_t>(v * 30000);
    }
    return out;
}

void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Drops every message, so no printing falls into the timed part.
struct SilentLog final : sound::SoundLog {
    void reportError(std::string_view) override {}
    void debugLog(std::string_view) override {}
};

void mixing(const std::filesystem::path& dir)
{
    // Music and voice of 60 s, four effects of 10 s that loop.
    writeFile(dir / "music.ogg", tools::oggVorbis(musicLike(60, 1), 2, 44100));
    writeFile(dir / "voice.ogg", tools::oggVorbis(musicLike(60, 2), 2, 44100));
    // Seeds 3 to 6, so no effect repeats the audio of the music, the voice or another effect.
    for (int i = 0; i < 4; ++i)
        writeFile(dir / ("se" + std::to_string(i) + ".ogg"), tools::oggVorbis(musicLike(10, 3 + i), 2, 44100));
    platform::PosixFileSystem fs;
    data::FolderFiles files(fs, dir.string());
    // Best of three rounds, each beside the same audio decoded by bare
    // libvorbisfile right after it: on a shared machine the load moves both
    // figures, their ratio much less.
    double best = 1e9, bestPeer = 1e9;
    uint64_t frames = 0;
    size_t bytes = 0;
    for (int round = 0; round < 3; ++round) {
        platform::HeadlessClock clock;
        platform::NullAudioSink sink;
        SilentLog log;
        // Built anew each round, with a fresh clock and sink, so every round starts at time zero.
        // It is declared after the objects it is given and is therefore destroyed before them.
        sound::SoundDevice device({files, fs, clock, sink, log});
        double start = cpuSeconds();
        device.StartStream("music.ogg", "", 1000, 1);
        device.StartStream("voice.ogg", "", 1000, 0);
        for (int i = 0; i < 4; ++i)
            device.StartStream("se" + std::to_string(i) + ".ogg", "", 700, 1);
        // 6,000 steps of 10 ms make the 60 s of audio. The clock is moved by hand, so a round
        // lasts only as long as the work does, and it moves before pump() so that the device sees
        // time that has passed.
        for (int ms = 0; ms < 60000; ms += 10) {
            clock.advance(10);
            device.pump();
        }
        best = std::min(best, cpuSeconds() - start);
        frames = sink.framesPulled();

        double t0 = cpuSeconds();
        // Reset for each round, so the printed count is that of one round. 360 s of audio at
        // 176,400 bytes a second come to 63,504,000 bytes.
        bytes = 0;
        auto decodeAll = [&](const std::filesystem::path& p, int times) {
            for (int i = 0; i < times; ++i) {
                OggVorbis_File vf;
                if (ov_fopen(p.c_str(), &vf) != 0)
                    return;
                // 35,280 bytes are 0.2 s of 16-bit stereo at 44,100 Hz. ov_read may return less
                // per call, so the loop adds up what it really got.
                char buffer[35280];
                int section = 0;
                long n;
                // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. The loop
                // stops at 0, the end of the stream, and also at a negative error code.
                while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0)
                    bytes += static_cast<size_t>(n);
                ov_clear(&vf);
            }
        };
        decodeAll(dir / "music.ogg", 1);
        decodeAll(dir / "voice.ogg", 1);
        for (int i = 0; i < 4; ++i)
            decodeAll(dir / ("se" + std::to_string(i) + ".ogg"), 6);
        // The best peer round may be another one than the best mixing round; the two minima are
        // kept apart.
        bestPeer = std::min(bestPeer, cpuSeconds() - t0);
    }
    std::printf(
        "mixing 6 Ogg streams for 60 s of audio: %.3f s CPU = %.2f %% of one core (goal <= 1 %%); %llu frames\n", best,
        best / 60 * 100, static_cast<unsigned long long>(frames));
    std::printf(
        "  the same audio decoded by bare libvorbisfile: %.3f s = %.2f %% of one core: ratio %.2fx; %zu bytes\n",
        bestPeer, bestPeer / 60 * 100, best / bestPeer, bytes);
}

void oggDecode(const std::filesystem::path& dir)
{
    auto path = dir / "long.ogg";
    writeFile(path, tools::oggVorbis(musicLike(180, 9), 2, 44100));
    platform::PosixFileSystem fs;
    uint64_t size = std::filesystem::file_size(path);
    double best = 1e9, bestPeer = 1e9;
    size_t ours = 0, theirs = 0;
    for (int round = 0; round < 3; ++round) {
        double t0 = cpuSeconds();
        // Opening the file and reading its headers counts on this side, as ov_fopen does on the
        // other.
        sound::PathReader reader(fs, path.string(), 0, size);
        sound::OggDecoder decoder;
        std::string error;
        if (!decoder.open(reader, error)) {
            std::printf("ogg: %s\n", error.c_str());
            return;
        }
        std::vector<uint8_t> step;
        ours = 0;
        while (!decoder.ended()) {
            // clear() keeps the vector's memory, so later steps reuse it and the loop measures
            // decoding, not allocation.
            step.clear();
            ours += decoder.decode(35280, step);
        }
        best = std::min(best, cpuSeconds() - t0);

        double t1 = cpuSeconds();
        OggVorbis_File vf;
        if (ov_fopen(path.c_str(), &vf) != 0)
            return;
        char buffer[35280];
        int section = 0;
        theirs = 0;
        long n;
        while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0)
            theirs += static_cast<size_t>(n);
        ov_clear(&vf);
        bestPeer = std::min(bestPeer, cpuSeconds() - t1);
    }
    std::printf("3-minute Ogg: stream path %.3f s, libvorbisfile %.3f s: ratio %.2fx (goal <= 1.1x); %zu and %zu bytes\n",
        best, bestPeer, best / bestPeer, ours, theirs);
}

// Works in memory from start to end, so it needs no folder and no file access enters the times.
void adpcmDecode()
{
    auto pcm = musicLike(60, 11);
    auto file = tools::adpcmWav(pcm, 2, 44100);
    sound::MemoryReader reader(file);
    auto w = sound::parseWav(reader);
    if (!w)
        return;
    std::span<const uint8_t> body(file.data() + w->dataOffset, w->dataSize);
    // The division counts whole blocks only, and the / 2 turns output bytes into 16-bit samples.
    // The buffer is allocated before the rounds, so its cost is not timed.
    std::vector<int16_t> out(sound::adpcmOutputBytes(w->adpcm, w->dataSize / w->source.blockAlign) / 2);
    std::vector<uint8_t> copy(pcm.size() * 2);
    double best = 1e9, bestPeer = 1e9;
    for (int round = 0; round < 7; ++round) {
        double t0 = cpuSeconds();
        // Samples that one full chunk decodes to, the distance o moves each step. The loop relies
        // on chunk being above zero, or at would never advance.
        size_t perStep = sound::adpcmOutputBytes(w->adpcm, w->chunk / w->source.blockAlign) / 2;
        int16_t* o = out.data();
        for (size_t at = 0; at < body.size(); at += w->chunk, o += perStep) {
            // The last piece may be shorter than a chunk, and the output span shrinks with every
            // step to the room that is left.
            auto in = body.subspan(at, std::min<size_t>(w->chunk, body.size() - at));
            sound::decodeAdpcmInto(w->adpcm, in, std::span<int16_t>(o, out.data() + out.size() - o));
        }
        best = std::min(best, cpuSeconds() - t0);
        double t1 = cpuSeconds();
        // The 10,584,000 bytes make exactly 300 pieces of 35,280. The min only matters if the
        // length above changes.
        for (size_t at = 0; at < copy.size(); at += 35280)
            std::memcpy(copy.data() + at, reinterpret_cast<const uint8_t*>(pcm.data()) + at, std::min<size_t>(35280, copy.size() - at));
        bestPeer = std::min(bestPeer, cpuSeconds() - t1);
    }
    // The check value is one decoded sample plus one copied byte. It has no meaning of its own;
    // printing it uses both results, so neither loop can be dropped as having no effect.
    std::printf("60 s ADPCM: decode %.4f s, copying the PCM bytes %.4f s: ratio %.1fx (goal <= 10x); check %d\n", best,
        bestPeer, best / bestPeer, out.empty() ? 0 : out[out.size() / 2] + copy[copy.size() / 3]);
}

} // namespace

// With an argument ("mixing", "ogg" or "adpcm") runs only that part, for
// profilers.
int main(int argc, char** argv)
{
    // Without an argument all three parts run. A word that matches none of them runs nothing, and
    // the folder is just made and removed.
    std::string only = argc > 1 ? argv[1] : "";
    auto dir = std::filesystem::temp_directory_path() / ("quoril-sound-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (only.empty() || only == "mixing")
        mixing(dir);
    if (only.empty() || only == "ogg")
        oggDecode(dir);
    if (only.empty() || only == "adpcm")
        adpcmDecode();
    std::filesystem::remove_all(dir);
    return 0;
}
