// A sound device on the headless audio device and a stepped clock, over a
// temporary folder of sound files, with measurements of what it produced.
#pragma once

#include "data/folder_files.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/null_audio_sink.h"
#include "platform/posix/posix_file_system.h"
#include "quoril-tone/tone_files.h"
#include "sound/sound_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace quoril::testing {

class RecordingSoundLog final : public sound::SoundLog {
public:
    void reportError(std::string_view text) override { boxes.emplace_back(text); }
    void debugLog(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> boxes; // CP932
    std::vector<std::string> lines;
};

// Level and shape of one channel of a stretch of stereo output.
struct Stretch {
    double rms = 0;
    int maxStep = 0;      // largest difference of neighbouring samples
    int zeroCrossings = 0; // rising ones
    size_t silentRun = 0;  // longest run of exact zeros
};

class SoundHarness : public ::testing::Test {
protected:
    SoundHarness()
    {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
            ("quoril-sound-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
        m_gameFiles = std::make_unique<data::FolderFiles>(m_fs, m_dir.string());
        m_sink.setCapture(true);
        m_device = std::make_unique<sound::SoundDevice>(sound::SoundServices {*m_gameFiles, m_fs, m_clock, m_sink, m_log});
    }
    ~SoundHarness() override
    {
        m_device.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(m_dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void writeTone(const std::string& name, const tools::ToneSpec& t)
    {
        auto samples = tools::sineTone(t);
        write(name, tools::pcmWav(samples, t.channels, t.rate));
    }

    // Moves the clock on in steps of `step` ms, pumping the device each time.
    void run(uint32_t ms, uint32_t step = 10)
    {
        for (uint32_t done = 0; done < ms; done += step) {
            m_clock.advance(std::min(step, ms - done));
            m_device->pump();
        }
    }
    // Output frames so far, and the frame at a time since the device opened.
    size_t frames() const { return m_sink.captured().size() / 2; }
    static size_t frameAt(double ms) { return static_cast<size_t>(ms * 44.1); }

    // The largest step of a sine at half scale: the signal's own.
    static constexpr int kHysteresis = 1000;
    static int ownStep(double hz) { return static_cast<int>(2 * 3.14159265 * hz * 16384 / 44100) + 2; }

    // Channel 0 left, 1 right, of output frames [from, to).
    Stretch measure(size_t from, size_t to, int channel) const
    {
        const auto& s = m_sink.captured();
        Stretch r;
        to = std::min(to, frames());
        double sum = 0;
        size_t run = 0;
        bool high = true;
        for (size_t i = from; i < to; ++i) {
            int v = s[2 * i + channel];
            sum += static_cast<double>(v) * v;
            run = v == 0 ? run + 1 : 0;
            r.silentRun = std::max(r.silentRun, run);
            if (i > from) {
                int prev = s[2 * (i - 1) + channel];
                r.maxStep = std::max(r.maxStep, std::abs(v - prev));
                // With hysteresis, so coding noise near zero does not count.
                if (!high && v >= kHysteresis) {
                    high = true;
                    ++r.zeroCrossings;
                } else if (high && v <= -kHysteresis) {
                    high = false;
                }
            }
        }
        r.rms = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
        return r;
    }
    // The first and one past the last frame that is not silent.
    // Frames below `floor` count as silent (coding noise after a tone).
    std::pair<size_t, size_t> audibleSpan(size_t from = 0, int floor = 0) const
    {
        const auto& s = m_sink.captured();
        size_t first = frames(), last = 0;
        for (size_t i = from; i < frames(); ++i) {
            if (std::abs(s[2 * i]) > floor || std::abs(s[2 * i + 1]) > floor) {
                first = std::min(first, i);
                last = i + 1;
            }
        }
        return {first, last};
    }

    std::filesystem::path m_dir;
    platform::PosixFileSystem m_fs;
    platform::HeadlessClock m_clock {platform::HeadlessClock::Mode::Stepped};
    platform::NullAudioSink m_sink;
    RecordingSoundLog m_log;
    std::unique_ptr<data::FolderFiles> m_gameFiles;
    std::unique_ptr<sound::SoundDevice> m_device;
};

} // namespace quoril::testing
