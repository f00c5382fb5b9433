// Reading the layout of a WAV file: its format block and where its sample
// data lies, with the step sizes the stream thread reads and writes.
#pragma once

#include "base/parse_result.h"
#include "sound/adpcm_decoder.h"
#include "sound/source_reader.h"
#include "sound/wave_format.h"

#include <string>

namespace quoril::sound {

struct WavLayout {
    WaveFormat source;      // the file's "fmt " chunk
    WaveFormat output;      // what the mixer buffer holds: the source for PCM, else 16-bit PCM
    uint64_t dataOffset = 0; // first sample byte, from the start of the file
    uint32_t dataSize = 0;   // whole blocks (frames) only
    uint32_t chunk = 0;      // bytes read per step
    uint32_t outChunk = 0;   // bytes written per step
    AdpcmParams adpcm;       // for Microsoft ADPCM
};

// Walks the RIFF chunks (each followed by its pad byte when its size is
// odd) to the "fmt " and the "data" chunk. Accepts 8- and 16-bit PCM and
// Microsoft ADPCM with one or two channels. A data chunk that claims more
// bytes than the file has is cut to what is there.
base::ParseResult<WavLayout> parseWav(SourceReader& file);

} // namespace quoril::sound
