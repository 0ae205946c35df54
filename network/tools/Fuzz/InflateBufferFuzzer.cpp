// Fuzz entry point of the bounded inflater that compressed server payloads go through. The first two
// input bytes choose the output room (big-endian), the rest is the stream. A success must give what
// zlib's own one-shot decompression gives within the same room; a failure must report no output.
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>
#include "network/tools/InflateBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0xFFFF)
        return 0;
    const uint32_t capacity = (uint32_t(data[0]) << 8) | data[1];
    const uint8_t* stream = data + 2;
    const uint32_t streamLength = uint32_t(size - 2);

    // One spare byte after the room: writing into it is an overrun.
    std::vector<uint8_t> output(capacity + 1, 0xA5);
    uint32_t length = 0xFFFFFFFFu;
    int32_t status = InflateBuffer(stream, streamLength, output.data(), capacity, &length);
    if (output[capacity] != 0xA5)
        abort();
    if (status != 0)
    {
        if (length != 0)
            abort();
        return 0;
    }
    if (length > capacity)
        abort();

    std::vector<uint8_t> reference(capacity + 1);
    uLongf referenceLength = capacity;
    uLong consumed = streamLength;
    if (uncompress2(reference.data(), &referenceLength, stream, &consumed) != Z_OK ||
        referenceLength != length || memcmp(reference.data(), output.data(), length) != 0)
        abort();
    return 0;
}
