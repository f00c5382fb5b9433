// What the command line asks of one run of the program.
#pragma once

#include <cstdint>
#include <string>

namespace quoril::shell {

struct ProgramOptions {
    bool headless = false;
    int64_t maxGameMs = -1;  // --max-ms: end the run at this game time
    int64_t maxFrames = -1;  // --frames: end the run after this many presented frames
    int32_t fixedStepMs = -1; // --fixed-step: each cycle moves the stepped clock by this much
    std::string inputFile;   // --input: events to replay on the game clock
    std::string recordFile;  // --record: write the events this run receives
    std::string audioOutFile; // --audio-out: headless, write what the mixer produced as a WAV file
    bool selfVoicing = false; // --self-voicing: switch self-voicing on (remembered in the user settings)
    std::string screenshotFile; // --screenshot: write the front page at exit as a PNG file
};

} // namespace quoril::shell
