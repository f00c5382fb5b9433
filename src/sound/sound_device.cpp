// The stream list, the stream thread's passes and the operations on streams.
#include "sound/sound_device.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "base/sjis_text.h"
#include "sound/pcm_shape.h"
#include "sound/volume_scale.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

namespace quoril::sound {

namespace {

constexpr uint32_t kBufferBytes = 705600;  // 4 s of 44.1 kHz stereo 16-bit
// 211680 bytes are 1.2 s at 176400 bytes per second. The extra one makes a queue of exactly 1.2 s
// still refill, because the test is "less than".
constexpr uint32_t kRefillBelow = 211681;  // keep at least this much queued
// 0.2 s of 44.1 kHz stereo 16-bit sound.
constexpr uint32_t kOggStep = 35280;
constexpr int32_t kPassMs = 100;
// The thread skips a pass that would begin sooner than this after the start of the last one.
constexpr int32_t kThreadMinPassMs = 80;
constexpr uint32_t kSliceMs = 10;

bool contains(const std::string& name, std::string_view part)
{
    return name.find(part) != std::string::npos;
}

int32_t elapsed(uint32_t now, uint32_t since)
{
    // Unsigned subtraction survives the wrap of the millisecond counter: now 5 and since
    // 0xFFFFFFFB give 10. The sign is right while the two times lie less than about 24.8 days
    // apart.
    return static_cast<int32_t>(now - since);
}

} // namespace

SoundDevice::SoundDevice(const SoundServices& services)
    : m_files(services.files), m_fs(services.fs), m_clock(services.clock), m_sink(services.sink), m_log(services.log)
{
}

SoundDevice::~SoundDevice()
{
    shutdown();
}

int SoundDevice::OpenSoundDevice()
{
    if (m_ready)
        return 0;
    if (m_failed)
        return -1;
    uint32_t now = m_clock.realMs();
    // The sink and m_mixedTo get the same start time, so pump() begins mixing exactly where the
    // sink was told it starts.
    if (m_sink.open(m_mixer, now)) {
        m_ready = true;
        m_mixedTo = now;
        return 0;
    }
    // No sound card: the game goes on silently, and says so once.
    m_failed = true;
    m_log.debugLog(base::engineText("DirectSoundのイニシャライズに失敗しました"));
    return 1;
}

// No file is touched here. A missing one still gets an id; the next pass reports it and drops the
// stream.
int32_t SoundDevice::StartStream(std::string_view name, std::string_view name2, int32_t volume, int32_t loops)
{
    deliverReports();
    if (OpenSoundDevice() != 0)
        return 0;
    ensureThread();
    auto s = std::make_unique<SoundStream>();
    s->loops = loops;
    s->volume = volume;
    s->fastVoice = m_nextFastVoice;
    if (m_nextPan) {
        s->panPending = true;
        s->pan = *m_nextPan;
    }
    // openFile() searches the name for ".wav" and ".ogg" in lower case, so names must be lowered
    // before they are stored.
    s->name = base::toLowerAscii(name);
    s->name2 = base::toLowerAscii(name2);
    m_nextFastVoice = false;
    m_nextPan.reset();
    std::lock_guard lock(m_listLock);
    // Ids stay positive when the counter wraps.
    m_nextId = m_nextId == INT32_MAX ? 1 : m_nextId + 1;
    s->id = m_nextId;
    // A pass sleeping between two streams is already past the head, so a stream added meanwhile is
    // first handled by the pass after it.
    m_streams.push_front(std::move(s));
    return m_nextId;
}

// The caller must hold m_listLock and may use the pointer only while holding it, since a pass
// erases streams under that lock.
SoundStream* SoundDevice::find(int32_t id)
{
    if (id == 0)
        return nullptr;
    for (auto& s : m_streams)
        if (s->id == id)
            return s.get();
    return nullptr;
}

void SoundDevice::QueueStream(int32_t id, std::string_view name, std::string_view name2, int32_t loops)
{
    std::lock_guard lock(m_listLock);
    SoundStream* s = find(id);
    if (!s)
        return;
    // A second call before the switch replaces the waiting files.
    s->hasQueue = true;
    s->queued = base::toLowerAscii(name);
    s->queued2 = base::toLowerAscii(name2);
    if (s->active) {
        // The current file keeps playing until the switch.
        s->endReached = false;
        // Nonzero without bit 30, so endOfFile() still moves from a first file to its second. With
        // 0 the stream would end there, before the queued file's turn.
        s->loops = 1;
        s->queuedLoops = loops;
        s->endDeadline.clear();
    }
}

// Clears the flag only; the next pass to reach the stream releases its buffer and erases it.
void SoundDevice::StopStream(int32_t id)
{
    std::lock_guard lock(m_listLock);
    if (SoundStream* s = find(id))
        s->active = false;
}

void SoundDevice::StopAllStreams()
{
    deliverReports();
    ensureThread();
    {
        std::lock_guard lock(m_listLock);
        for (auto& s : m_streams)
            s->active = false;
    }
    // Without a thread nobody else would remove the streams, so the pass runs right here. Inactive
    // streams fail processStream() at its first test, so this one pass empties the list.
    if (!m_thread.joinable()) {
        runPass(m_clock.realMs(), false);
    } else {
        // The wait gives up the list lock so that the thread can erase. One pass may not be
        // enough, hence the loop on the list itself rather than on a single notification.
        std::unique_lock lock(m_listLock);
        while (!m_streams.empty())
            m_passDone.wait_for(lock, std::chrono::milliseconds(50));
    }
    deliverReports();
}

void SoundDevice::SetStreamVolume(int32_t id, int32_t volume)
{
    std::lock_guard lock(m_listLock);
    if (SoundStream* s = find(id)) {
        s->volume = volume;
        s->volumeChanged = true;
        // A running fade would overwrite the new volume in its next step. Ending it also drops a
        // stop that was to follow the fade, as that is looked at only while fading.
        s->fading = false;
    }
}

void SoundDevice::FadeStream(int32_t id, int32_t target, int32_t ms)
{
    std::lock_guard lock(m_listLock);
    if (SoundStream* s = find(id)) {
        s->fading = true;
        s->fadeStart = m_clock.realMs();
        // At least 1, because processStream() divides by it.
        s->fadeDuration = std::max(ms, 1);
        // Each pass stores the faded level in volume, so a fade begun during another one continues
        // from the level reached, without a jump.
        s->fadeStartVolume = s->volume;
        s->fadeDelta = target - s->volume;
        s->stopAfterFade = false;
    }
}

// The lock is taken twice because FadeStream() locks the same non-recursive mutex itself. The
// stream may be erased in between, so it is looked up again.
void SoundDevice::FadeOutStream(int32_t id, int32_t target, int32_t ms)
{
    {
        std::lock_guard lock(m_listLock);
        SoundStream* s = find(id);
        if (!s)
            return;
        if (!s->buffer || ms <= 0) {
            s->active = false;
            return;
        }
    }
    FadeStream(id, target, ms);
    std::lock_guard lock(m_listLock);
    // Must follow FadeStream(), which clears this flag.
    if (SoundStream* s = find(id))
        s->stopAfterFade = true;
}

void SoundDevice::PauseStream(int32_t id)
{
    std::lock_guard lock(m_listLock);
    if (SoundStream* s = find(id)) {
        // A stream already paused (-1) keeps its state, so its buffer is not stopped again.
        // Dropping a waiting resume lets the later call win.
        if (s->pauseState == 0)
            s->pauseState = 1;
        s->resumeRequested = false;
    }
}

void SoundDevice::ResumeStream(int32_t id)
{
    std::lock_guard lock(m_listLock);
    // The pass handles a pause before a resume, so a pause and a resume made between two passes
    // leave the stream playing.
    if (SoundStream* s = find(id))
        s->resumeRequested = true;
}

void SoundDevice::SetStreamPan(int32_t id, int32_t pan)
{
    std::lock_guard lock(m_listLock);
    if (SoundStream* s = find(id)) {
        s->pan = std::clamp(pan, -kPanRange, kPanRange);
        s->panPending = true;
    }
}

void SoundDevice::SetStreamFrequency(int32_t id, int32_t hz)
{
    std::lock_guard lock(m_listLock);
    if (SoundStream* s = find(id)) {
        s->frequency = static_cast<uint32_t>(std::max(hz, 0));
        s->frequencyPending = true;
    }
}

int32_t SoundDevice::StreamStatus(int32_t id)
{
    deliverReports();
    std::lock_guard lock(m_listLock);
    SoundStream* s = find(id);
    if (!s || !s->active)
        return 0;
    // The -1 lasts until ClearStreamEnd() or QueueStream() resets it, even if the stream loops on.
    return s->endReached ? -1 : 1;
}

void SoundDevice::ClearStreamEnd(int32_t id)
{
    std::lock_guard lock(m_listLock);
    if (SoundStream* s = find(id))
        s->endReached = false;
}

size_t SoundDevice::streamCount()
{
    std::lock_guard lock(m_listLock);
    return m_streams.size();
}

void SoundDevice::pump()
{
    if (m_ready && !m_sink.pullsOnItsOwn()) {
        uint32_t now = m_clock.realMs();
        while (elapsed(now, m_mixedTo) > 0) {
            // With m_mixedTo at 1000 and the clock at 1025 the slices end at 1010, 1020 and 1025.
            uint32_t t = m_mixedTo + std::min<uint32_t>(kSliceMs, now - m_mixedTo);
            // The pass comes before the slice is mixed and gets the mixed time, not the clock's,
            // so refills land at the same place in the sound however late pump() is called.
            if (!m_passedOnce || elapsed(m_mixedTo, m_lastPass) >= kPassMs) {
                m_passedOnce = true;
                m_lastPass = m_mixedTo;
                runPass(m_mixedTo, false);
            }
            m_sink.pump(t);
            m_mixedTo = t;
        }
    }
    deliverReports();
}

void SoundDevice::deliverReports()
{
    std::vector<std::pair<std::string, bool>> reports;
    {
        std::lock_guard lock(m_reportLock);
        // Swapped out under the lock and shown after it, so the stream thread can go on reporting
        // while an error box is open.
        reports.swap(m_reports);
    }
    for (auto& [text, box] : reports) {
        if (box)
            m_log.reportError(text);
        else
            m_log.debugLog(text);
    }
}

void SoundDevice::report(std::string text, bool box)
{
    std::lock_guard lock(m_reportLock);
    m_reports.emplace_back(std::move(text), box);
}

void SoundDevice::shutdown()
{
    if (m_ready) {
        // Must come before m_stopThread is set: the thread is still needed to remove the streams.
        StopAllStreams();
        // A device pulled by the clock plays the stops' short ramps out, so
        // what it produced ends in silence rather than mid-wave.
        if (!m_sink.pullsOnItsOwn())
            m_sink.pump(m_mixedTo + kSliceMs);
    }
    {
        std::lock_guard lock(m_listLock);
        // Set under the list lock, so the thread cannot miss it between testing the flag and going
        // to sleep. The lock is given up before the join, since the thread needs it to leave its
        // wait.
        m_stopThread = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_sink.close();
    m_ready = false;
    std::lock_guard lock(m_listLock);
    m_streams.clear();
}

void SoundDevice::ensureThread()
{
    // No thread is made for a sink driven by pump(), nor once shutdown() has begun.
    if (m_thread.joinable() || m_stopThread || !m_sink.pullsOnItsOwn())
        return;
    m_thread = std::thread(&SoundDevice::threadMain, this);
}

void SoundDevice::threadMain()
{
    std::unique_lock lock(m_listLock);
    while (!m_stopThread) {
        m_wake.wait_for(lock, std::chrono::milliseconds(kPassMs), [this] { return m_stopThread; });
        if (m_stopThread)
            break;
        uint32_t now = m_clock.realMs();
        if (!m_ready || m_streams.empty() || (m_passedOnce && elapsed(now, m_lastPass) < kThreadMinPassMs))
            continue;
        m_passedOnce = true;
        m_lastPass = now;
        // runPass() takes this lock itself, so it has to be free here.
        lock.unlock();
        runPass(now, true);
        lock.lock();
    }
}

void SoundDevice::runPass(uint32_t now, bool pause)
{
    std::unique_lock lock(m_listLock);
    // Only this pass removes streams; starts add at the head, which leaves
    // the iterator valid while the lock is released between streams.
    for (auto it = m_streams.begin(); it != m_streams.end();) {
        SoundStream& s = **it;
        if (!processStream(s, now)) {
            removeStream(s);
            it = m_streams.erase(it);
        } else {
            ++it;
        }
        if (pause && it != m_streams.end()) {
            m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stopThread; });
            if (m_stopThread)
                break;
            // The sleep has moved the clock on, and the next stream's fades and deadlines need the
            // present time.
            now = m_clock.realMs();
        }
    }
    m_passDone.notify_all();
}

// Requests are applied first, then the buffer is refilled, then fades and deadlines are checked. A
// stream that becomes inactive on the way is removed in the same pass. The device lock is held
// only for short stretches, not during file reads and decoding.
bool SoundDevice::processStream(SoundStream& s, uint32_t now)
{
    // A stopped stream goes at once: nothing more is read for it.
    if (!s.active)
        return false;
    // The first pass opens the file and creates the buffer. A pause requested before that takes
    // effect in this same pass, below.
    if (!s.buffer && !startPlaying(s, now))
        return false;
    {
        std::lock_guard device(m_mixer.deviceLock());
        if (s.pauseState == 1) {
            s.buffer->stop();
            s.pauseState = -1;
        }
        if (s.resumeRequested) {
            s.resumeRequested = false;
            // A resume on a stream that was not paused leaves the buffer alone.
            if (s.pauseState != 0)
                s.buffer->play();
            s.pauseState = 0;
        }
        if (s.volumeChanged) {
            s.volumeChanged = false;
            s.buffer->setAttenuation(attenuationFromVolume(s.volume));
        }
        if (s.panPending) {
            s.panPending = false;
            s.buffer->setPan(s.pan);
        }
        if (s.frequencyPending) {
            s.frequencyPending = false;
            s.buffer->setFrequency(s.frequency);
        }
    }
    uint32_t queued;
    {
        std::lock_guard device(m_mixer.deviceLock());
        queued = s.buffer->queuedBytes();
    }
    // One step a pass is enough: an Ogg step at 44.1 kHz stereo lasts 200 ms while passes are
    // meant to be 100 ms apart, so the queue grows up to the limit.
    if (queued < kRefillBelow)
        fill(s, 1, now);
    if (s.fading) {
        int32_t l = std::min(std::abs(elapsed(now, s.fadeStart)), s.fadeDuration);
        // From 1000 with a delta of -800 over 500 ms, 250 ms give -400 and so 600. The product is
        // taken in 64 bits because time and delta together can exceed 32. At the full duration the
        // division is exact and gives the target.
        s.volume = static_cast<int32_t>(static_cast<int64_t>(l) * s.fadeDelta / s.fadeDuration) + s.fadeStartVolume;
        {
            std::lock_guard device(m_mixer.deviceLock());
            s.buffer->setAttenuation(attenuationFromVolume(s.volume));
        }
        if (l == s.fadeDuration) {
            s.fading = false;
            if (s.stopAfterFade)
                s.active = false;
        }
    }
    if (s.endDeadline.reached(now)) {
        s.endDeadline.clear();
        s.endReached = true;
    }
    if (s.stopDeadline.reached(now)) {
        s.stopDeadline.clear();
        s.active = false;
    }
    return s.active;
}

bool SoundDevice::startPlaying(SoundStream& s, uint32_t now)
{
    if (!openFile(s, s.name, true))
        return false;
    {
        std::lock_guard device(m_mixer.deviceLock());
        // Cut to whole blocks, so a sample frame is not split where the write position wraps.
        s.buffer = m_mixer.createBuffer(kBufferBytes - kBufferBytes % s.output.blockAlign, s.output);
    }
    // Two steps are queued before play() so the buffer does not start empty. fill() takes the
    // device lock itself, so it must run before the lock below.
    fill(s, 2, now);
    std::lock_guard device(m_mixer.deviceLock());
    s.buffer->setAttenuation(attenuationFromVolume(s.volume));
    s.volumeChanged = false;
    if (s.panPending)
        s.buffer->setPan(s.pan);
    if (s.frequencyPending)
        s.buffer->setFrequency(s.frequency);
    s.panPending = s.frequencyPending = false;
    s.buffer->play();
    return true;
}

bool SoundDevice::openFile(SoundStream& s, const std::string& name, bool first)
{
    auto missing = [&](const std::string& why) {
        if (!why.empty())
            report(name + ": " + why, false);
        report(base::formatMessage(base::engineText("ファイル[%s]が発見できませんでした。"), {std::string_view(name)}), true);
        return false;
    };
    // Where the bytes start in their real file and how many are the sound
    // file's own, both of the file that is opened.
    uint64_t base = 0;
    uint64_t size = 0;
    {
        // The probe is closed at the end of this block; only its offset and size are carried on to
        // the reader.
        auto in = m_files.probeWithSize(name);
        if (!in)
            return missing("");
        base = static_cast<uint64_t>(std::max<int64_t>(in->stream->tell(), 0));
        size = in->size;
    }
    auto path = m_files.path(name);
    if (!path)
        return missing("");
    auto reader = std::make_unique<PathReader>(m_fs, *path, base, size);
    std::string error;
    WaveFormat format;
    if (contains(name, ".wav")) {
        auto layout = parseWav(*reader);
        if (!layout)
            return missing(layout.problem().text());
        s.wav = std::move(layout).value();
        s.isOgg = false;
        s.ogg.reset();
        format = s.wav.output;
    } else if (contains(name, ".ogg")) {
        // Opened in a local, so a bad file leaves the stream's current decoder in place.
        auto ogg = std::make_unique<OggDecoder>();
        if (!ogg->open(*reader, error))
            return missing(error);
        s.ogg = std::move(ogg);
        s.isOgg = true;
        format = s.ogg->format();
    } else {
        return missing("neither a .wav nor an .ogg file");
    }
    // Handing over the pointer keeps the reader object, on which an Ogg decoder was opened, at the
    // same address.
    s.reader = std::move(reader);
    s.dataPosition = 0;
    // The buffer is created once, from the first file's format, so later files are fitted to that
    // format when filling.
    if (first)
        s.output = format;
    else if (format.rate != s.output.rate)
        report(name + ": plays at " + std::to_string(s.output.rate) + " Hz like the file before it", false);
    return true;
}

void SoundDevice::fill(SoundStream& s, int steps, uint32_t now)
{
    std::vector<uint8_t> bytes;
    if (s.exhausted) {
        // A fifth of a second cut to whole blocks: 176400 bytes per second give 35280. It keeps
        // the queue supplied until the stop deadline.
        uint32_t step = s.output.bytesPerSecond / 5;
        appendSilence(bytes, s.output, steps * (step - step % s.output.blockAlign));
    } else if (s.isOgg) {
        fillOgg(s, steps, bytes);
    } else {
        fillWav(s, steps, bytes);
    }
    if (s.fastVoice && s.output.channels == 1 && s.output.bits == 16)
        bytes = compressVoice(bytes);
    uint32_t queued;
    {
        std::lock_guard device(m_mixer.deviceLock());
        s.buffer->write(s.writePosition, bytes);
        // In a buffer of 705600 bytes, 35280 bytes written at 688000 leave the position at 17680.
        // The size is taken after compressVoice(), which may have changed it.
        s.writePosition = static_cast<uint32_t>((s.writePosition + bytes.size()) % s.buffer->size());
        queued = s.buffer->queuedBytes();
    }
    // endOfFile() armed these while the step was being built. Only after the write is it known how
    // much sound lies before the end: 211680 bytes at 176400 per second put it 1200 ms from now.
    for (Deadline* d : {&s.endDeadline, &s.stopDeadline}) {
        if (d->state == Deadline::State::Pending) {
            d->state = Deadline::State::At;
            d->at = now + static_cast<uint32_t>(static_cast<uint64_t>(queued) * 1000 / s.output.bytesPerSecond);
        }
    }
}

void SoundDevice::fillWav(SoundStream& s, int steps, std::vector<uint8_t>& out)
{
    const WavLayout& w = s.wav;
    // Never past the end of the data, so the last step may be short. dataPosition stays below
    // dataSize between steps because endOfFile() resets it.
    uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(steps) * w.chunk, w.dataSize - s.dataPosition);
    std::vector<uint8_t> raw(want);
    size_t got = s.reader->readAt(w.dataOffset + s.dataPosition, raw);
    // Bytes the file no longer has play as silence.
    std::fill(raw.begin() + static_cast<std::ptrdiff_t>(got), raw.end(), w.source.bits == 8 ? 0x80 : 0);
    std::vector<uint8_t> pcm;
    // Happens for a file with no data: the silence still moves the queue on, and the end is
    // handled below.
    if (want == 0) {
        appendSilence(pcm, w.output, static_cast<size_t>(steps) * w.outChunk);
    } else if (w.source.tag == kFormatAdpcm) {
        std::vector<int16_t> samples;
        // The decoder stands first in the condition so that it runs, and fills samples, even after
        // a short read.
        bool intact = decodeAdpcm(w.adpcm, raw, samples) && got == want;
        if (!intact && !s.damageReported) {
            s.damageReported = true;
            report(s.name + ": damaged or missing ADPCM blocks play as silence", false);
        }
        // The host's byte order is the output's little-endian one.
        static_assert(std::endian::native == std::endian::little);
        pcm.resize(samples.size() * 2);
        std::memcpy(pcm.data(), samples.data(), pcm.size());
    } else {
        pcm = std::move(raw);
    }
    if (!w.output.samePcmShape(s.output) && w.output.bits && s.output.bits)
        pcm = convertPcm(pcm, w.output, s.output);
    // Appended, because fillOgg() may already have put the end of an Ogg file into out.
    out.insert(out.end(), pcm.begin(), pcm.end());
    // Advances by the bytes wanted, not those read, so a file cut short still reaches its end.
    s.dataPosition += want;
    if (s.dataPosition >= w.dataSize)
        endOfFile(s);
}

void SoundDevice::fillOgg(SoundStream& s, int steps, std::vector<uint8_t>& out)
{
    const size_t want = static_cast<size_t>(steps) * kOggStep;
    size_t produced = 0;
    int emptyEnds = 0;
    // The next file continues within the same step, so a loop has no gap.
    while (produced < want && !s.exhausted && s.isOgg && s.ogg) {
        size_t n;
        if (s.ogg->format().samePcmShape(s.output)) {
            // Straight into the step: no copy in between.
            size_t at = out.size();
            out.resize(at + (want - produced));
            n = s.ogg->decodeInto(std::span<uint8_t>(out.data() + at, want - produced));
            out.resize(at + n);
        } else {
            std::vector<uint8_t> part;
            n = s.ogg->decode(want - produced, part);
            part = convertPcm(part, s.ogg->format(), s.output);
            out.insert(out.end(), part.begin(), part.end());
        }
        produced += n;
        if (!s.ogg->ended())
            continue;
        // A file without audio would loop here for ever.
        emptyEnds = n == 0 ? emptyEnds + 1 : 0;
        if (emptyEnds > 2)
            break;
        endOfFile(s);
    }
    if (!s.isOgg && !s.exhausted) {
        // A queued WAV file took over: the rest of the step comes from it.
        if (produced < want)
            fillWav(s, 1, out);
        return;
    }
    if (out.size() < want)
        appendSilence(out, s.output, want - out.size());
}

void SoundDevice::endOfFile(SoundStream& s)
{
    s.dataPosition = 0;
    // Bit 30 with a count of 3 gives three plays: the ends leave 2, then 1, then 0, and 0 stops
    // the stream. The end of a first file counts as well, so a pair of files needs 2.
    if (s.loops & kCountedLoops) {
        int32_t left = s.loops & (kCountedLoops - 1);
        s.loops = left <= 1 ? 0 : s.loops - 1;
    }
    // For a next file that cannot be opened: what is already queued plays out, then the end is
    // flagged and the stream stops.
    auto ended = [&] {
        s.endDeadline.arm();
        s.stopDeadline.arm();
        s.exhausted = true;
    };
    // A queued file waits for the second file when there is one. It is tested before looping, so
    // it also breaks an endless loop.
    if (s.hasQueue && (s.inSecondFile || s.name2.empty())) {
        s.loops = s.queuedLoops;
        s.name = s.queued;
        s.name2 = s.queued2;
        s.hasQueue = false;
        s.queued.clear();
        s.queued2.clear();
        s.inSecondFile = false;
        // StreamStatus() thus turns to -1 once the old file has been heard to its end, although
        // the new one follows directly.
        s.endDeadline.arm();
        if (!openFile(s, s.name, false))
            ended();
        return;
    }
    if (!s.name2.empty() && !s.inSecondFile && s.loops != 0) {
        s.inSecondFile = true;
        if (!openFile(s, s.name2, false))
            ended();
        return;
    }
    // Not armed again while an earlier end is still flagged.
    if (!s.endReached)
        s.endDeadline.arm();
    if (s.loops == 0) {
        // Played once: from its last sample on the stream is silent, and
        // it stops when that has played.
        s.stopDeadline.arm();
        s.exhausted = true;
        return;
    }
    // Again from the start: a WAV file by its data position, an Ogg file
    // from its headers.
    if (s.isOgg && !openFile(s, s.inSecondFile ? s.name2 : s.name, false))
        ended();
}

void SoundDevice::removeStream(SoundStream& s)
{
    // A stream whose first file failed to open, or that was stopped before its first pass, has no
    // buffer.
    if (!s.buffer)
        return;
    std::lock_guard device(m_mixer.deviceLock());
    s.buffer->release();
    s.buffer.reset();
}

} // namespace quoril::sound
