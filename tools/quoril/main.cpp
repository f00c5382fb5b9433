// quoril: the program a player starts; runs one game folder in a window
// or headless.
#include "command_line.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/null_audio_sink.h"
#include "platform/posix/posix_instance_lock.h"
#include "platform/posix/speechd_speech.h"
#include "platform/posix/termination_signals.h"
#include "platform/sdl/sdl_audio_sink.h"
#include "platform/sdl/sdl_platform.h"
#include "runtime/out_of_memory_report.h"
#include "runtime/syscall_table.h"
#include "shell/program.h"
#include "sound/wav_writer.h"

#include <cstdio>
#include <filesystem>
#include <memory>

using namespace quoril;

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    tools::CommandLine line;
    std::string error;
    if (!tools::parseCommandLine(args, line, error)) {
        std::fprintf(stderr, "quoril: %s\n", error.c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(tools::usageText().c_str(), stdout);
        return 0;
    }
    if (line.listSyscalls) {
        // The whole program on the headless platform binds every call it
        // offers; nothing is started or read for the list.
        platform::HeadlessPlatform host;
        platform::HeadlessWindow window;
        platform::PosixInstanceLock lock(host.platform().environment.runtimeDirectory());
        platform::NullAudioSink audio;
        shell::Program program(host.platform(), window, lock, line.program, &host.clock(), &audio);
        std::fputs(runtime::syscallListing(program.engine().runtime().syscalls()).c_str(), stdout);
        return 0;
    }
    std::error_code ec;
    std::string dir = line.gameDir.empty() ? std::filesystem::current_path(ec).string() : line.gameDir;
    if (!std::filesystem::is_directory(dir, ec)) {
        bool found = std::filesystem::exists(dir, ec);
        std::fprintf(stderr, "quoril: game folder %s %s\n", dir.c_str(), found ? "is not a folder" : "not found");
        return 2;
    }
    dir = std::filesystem::absolute(dir, ec).lexically_normal().string();
    // The run's file system starts in the game folder; the command line's
    // files are named from where quoril was started.
    for (std::string* file :
        {&line.program.inputFile, &line.program.recordFile, &line.program.audioOutFile, &line.program.screenshotFile})
        if (!file->empty())
            *file = std::filesystem::absolute(*file, ec).lexically_normal().string();
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();

    int status = 0;
    if (line.program.headless) {
        platform::HeadlessPlatform::Options options;
        options.clockMode = line.program.fixedStepMs >= 0 ? platform::HeadlessClock::Mode::Stepped
                                                          : platform::HeadlessClock::Mode::Real;
        platform::parseAnswerPolicy(line.answer, options.answer);
        options.currentDirectory = dir;
        platform::HeadlessPlatform host(options);
        platform::HeadlessWindow window;
        // SIGTERM and SIGINT end a headless run as they end one in a window:
        // through the exit sequence (the SDL window has them from SDL).
        platform::TerminationSignals signals;
        window.watchTermination(&signals);
        platform::PosixInstanceLock lock(host.platform().environment.runtimeDirectory());
        runtime::OutOfMemoryReport outOfMemory(host.dialogs());
        // The headless sound device consumes samples on the clock; with
        // --audio-out it keeps them for the WAV file written at the end.
        platform::NullAudioSink audio;
        audio.setCapture(!line.program.audioOutFile.empty());
        {
            shell::Program program(host.platform(), window, lock, line.program, &host.clock(), &audio);
            status = program.run();
        }
        if (!line.program.audioOutFile.empty()) {
            auto wav = sound::encodeWav(audio.captured(), platform::kAudioChannels, platform::kAudioRate);
            if (!host.platform().files.writeFileAtomic(line.program.audioOutFile, wav, true)) {
                std::fprintf(stderr, "quoril: cannot write %s\n", line.program.audioOutFile.c_str());
                if (status == 0)
                    status = 1;
            }
        }
    } else {
        if (!platform::SdlPlatform::displayAvailable()) {
            std::fprintf(stderr, "quoril: no display to open a window on (use --headless)\n");
            return 1;
        }
        platform::SdlPlatform host(dir);
        platform::PosixInstanceLock lock(host.platform().environment.runtimeDirectory());
        platform::SdlAudioSink audio;
        // Self-voicing speaks through the desktop's speech service when one
        // runs (headless runs say nothing).
        platform::SpeechdSpeech speech;
        shell::Program program(host.platform(), host.window(), lock, line.program, nullptr, &audio);
        program.engine().text().selfVoicing().speech().set(&speech);
        status = program.run();
    }
    return status;
}
