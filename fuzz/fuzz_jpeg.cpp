// libFuzzer target: the JPEG reader and its size query.
#include "graphics/jpeg_decoder.h"
#include "library_picture_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quoril::graphics::fuzzLibraryReader({data, size},
        [](std::span<const uint8_t> b, quoril::graphics::PageList& p) { return quoril::graphics::decodeJpeg(b, p); },
        quoril::graphics::readJpegSize);
    return 0;
}
