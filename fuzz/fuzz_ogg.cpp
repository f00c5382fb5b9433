// libFuzzer target: the Ogg Vorbis path over arbitrary bytes: headers, then
// decoding in steps as the stream thread asks for them.
#include "sound/ogg_decoder.h"
#include "sound/source_reader.h"

#include <cstdlib>

using namespace quoril::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryReader reader(std::span<const uint8_t>(data, size));
    OggDecoder decoder;
    std::string error;
    if (!decoder.open(reader, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    // Bounded: at most a few minutes of audio whatever the bytes claim.
    std::vector<uint8_t> out;
    for (int step = 0; step < 1000 && !decoder.ended(); ++step) {
        out.clear();
        size_t n = decoder.decode(35280, out);
        if (n > 35280 || n != out.size())
            std::abort();
    }
    return 0;
}
