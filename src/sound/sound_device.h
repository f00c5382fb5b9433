// The sound device: the mixer on one audio sink, the list of playing
// streams, and the stream thread that decodes files into their buffers.
#pragma once

#include "base/game_files.h"
#include "platform/audio_sink.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "sound/mixer.h"
#include "sound/sound_log.h"
#include "sound/sound_stream.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quoril::sound {

struct SoundServices {
    base::GameFiles& files;     // finds sound files by name
    platform::FileSystem& fs;   // reopens them for each step
    platform::Clock& clock;     // the millisecond clock of fades and deadlines
    platform::AudioSink& sink;  // the device
    SoundLog& log;
};

// Operations are called on the script thread; the stream thread (or, on a
// sink that is pulled by the clock, pump()) does all file work and is the
// only one to touch buffers of streams. Ids are positive; 0 and unknown ids
// are ignored by every operation.
//
// Locks: the stream-list lock, then the mixer's device lock, never the
// other way round.
class SoundDevice {
public:
    explicit SoundDevice(const SoundServices& services);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // 0 ready, -1 failed earlier, 1 failed now (opens the sink on first
    // call). A failure is written to the debug log once; the game then runs
    // silently.
    int OpenSoundDevice();
    bool ready() const { return m_ready; }

    // A new stream of `name` (then `name2` when not empty) at `volume` per
    // mille; 0 when the device is not ready. The thread starts it on its
    // next pass.
    int32_t StartStream(std::string_view name, std::string_view name2, int32_t volume, int32_t loops);
    // The next start is a fast voice / starts with this pan.
    void setFastVoiceOnce() { m_nextFastVoice = true; }
    void setStartPanOnce(int32_t pan) { m_nextPan = pan; }

    // The replacement that starts when the current file (the second, when
    // there is one) ends.
    void QueueStream(int32_t id, std::string_view name, std::string_view name2, int32_t loops);
    void StopStream(int32_t id);
    // Stops every stream and waits until the thread removed them all;
    // starts the thread on first use.
    void StopAllStreams();
    void SetStreamVolume(int32_t id, int32_t volume);
    void FadeStream(int32_t id, int32_t target, int32_t ms);
    // As FadeStream, then stop; a stream not started yet, or ms <= 0, stops at once.
    void FadeOutStream(int32_t id, int32_t target, int32_t ms);
    void PauseStream(int32_t id);
    void ResumeStream(int32_t id);
    // Hundredths of dB on the far side, -10000..10000.
    void SetStreamPan(int32_t id, int32_t pan);
    void SetStreamFrequency(int32_t id, int32_t hz);
    // 1 playing, -1 playing with its source exhausted, 0 unknown or stopped.
    int32_t StreamStatus(int32_t id);
    void ClearStreamEnd(int32_t id);

    // On a sink pulled by the clock: runs the stream passes and mixes up to
    // the clock's now, in 10 ms slices with a pass every 100 ms, so runs on
    // a stepped clock sound the same every time. Shows waiting reports.
    void pump();
    // Shows the reports the stream thread left.
    void deliverReports();

    // Stops everything, ends the thread and closes the sink (exit).
    void shutdown();

    size_t streamCount();
    Mixer& mixer() { return m_mixer; }

private:
    using StreamList = std::list<std::unique_ptr<SoundStream>>;

    SoundStream* find(int32_t id);
    void ensureThread();
    void threadMain();
    // One pass over every stream at time `now`; `pause` sleeps 10 ms
    // between streams with the locks released.
    void runPass(uint32_t now, bool pause);
    // Steps 1-6 for one stream, under the stream-list lock; false when the
    // stream is to be removed.
    bool processStream(SoundStream& s, uint32_t now);
    bool startPlaying(SoundStream& s, uint32_t now);
    // Opens `name` as the stream's current file; false when it is missing
    // or unreadable (reported).
    bool openFile(SoundStream& s, const std::string& name, bool first);
    void fill(SoundStream& s, int steps, uint32_t now);
    void fillWav(SoundStream& s, int steps, std::vector<uint8_t>& out);
    void fillOgg(SoundStream& s, int steps, std::vector<uint8_t>& out);
    // The end of the current file: loop, switch files, or end.
    void endOfFile(SoundStream& s);
    void removeStream(SoundStream& s);
    void report(std::string text, bool box);

    base::GameFiles& m_files;
    platform::FileSystem& m_fs;
    platform::Clock& m_clock;
    platform::AudioSink& m_sink;
    SoundLog& m_log;
    Mixer m_mixer;

    std::mutex m_listLock;
    std::condition_variable m_passDone;
    StreamList m_streams;
    int32_t m_nextId = 0;
    bool m_ready = false;
    bool m_failed = false;
    bool m_nextFastVoice = false;
    std::optional<int32_t> m_nextPan;

    std::thread m_thread;
    std::condition_variable m_wake;
    bool m_stopThread = false;
    uint32_t m_lastPass = 0;
    bool m_passedOnce = false;
    uint32_t m_mixedTo = 0; // pump(): the clock time mixed so far

    std::mutex m_reportLock;
    std::vector<std::pair<std::string, bool>> m_reports; // text, shown as a box
};

} // namespace quoril::sound
