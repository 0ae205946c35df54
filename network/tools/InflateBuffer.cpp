#include "network/tools/InflateBuffer.h"
#include <cstring>
#include <zlib.h>

int32_t InflateBuffer(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                      uint32_t* outputLength)
{
    *outputLength = 0;
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    int status = inflateInit(&stream);
    if (status != Z_OK)
        return status;

    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = inputLength;
    stream.next_out = output;
    stream.avail_out = outputCapacity;
    // Keep going while zlib makes progress; each call continues where the last one stopped.
    do
        status = inflate(&stream, Z_NO_FLUSH);
    while (status == Z_OK);

    if (status == Z_STREAM_END)
    {
        *outputLength = static_cast<uint32_t>(stream.total_out);
        inflateEnd(&stream);
        return 0;
    }
    inflateEnd(&stream);
    // A stream that stops without error but before its end (input ran out, output full) is a failure too.
    return status == Z_BUF_ERROR || status == Z_OK ? Z_BUF_ERROR : status;
}
