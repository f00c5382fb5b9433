// libFuzzer target: the WAV chunk walk, then every step of the data the
// stream thread would read and decode from what the walk found.
#include "sound/adpcm_decoder.h"
#include "sound/source_reader.h"
#include "sound/wav_parser.h"

#include <cstdlib>

using namespace quoril::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    MemoryReader reader(bytes);
    auto w = parseWav(reader);
    if (!w) {
        if (w.problem().what.empty())
            std::abort();
        return 0;
    }
    if (w->dataOffset + w->dataSize > size || w->chunk == 0 || w->dataSize % w->source.blockAlign != 0)
        std::abort();
    std::vector<uint8_t> step(w->chunk);
    for (uint64_t at = 0; at < w->dataSize; at += w->chunk) {
        size_t n = reader.readAt(w->dataOffset + at, step);
        if (w->source.tag == kFormatAdpcm) {
            std::vector<int16_t> out;
            (void)decodeAdpcm(w->adpcm, std::span<const uint8_t>(step.data(), n), out);
            if (out.size() * 2 > w->outChunk)
                std::abort();
        }
    }
    return 0;
}
