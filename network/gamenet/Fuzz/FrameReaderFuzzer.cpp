// Fuzz entry point of the frame reader: bytes from the server arriving in arbitrary splits. The first
// input byte chooses the split size (0: all at once); the rest are the bytes. Every delivered frame
// must match the bytes it was cut from, and every byte fed must be either delivered or still buffered.
// The reader's log lines (a bad frame length, for most random inputs) are discarded: no line per input.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <event2/buffer.h>
#include "network/gamenet/GameFrame.h"
#include "network/gamenet/GameTcpClient.h"
#include "network/tools/GameTool.h"

namespace
{
void DiscardFrameFuzzLog(const char*)
{
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (qev_tool_set_logger(&DiscardFrameFuzzLog), true);
    (void)quiet;
    if (size < 1)
        return 0;
    const size_t step = data[0] == 0 ? size : 1 + data[0] % 97;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;

    GameNet::GameTcpClient client;
    size_t delivered = 0;
    client.SetCallbacks(nullptr, nullptr,
                        [&](uint32_t netId, uint32_t msgId, bool compressed, const char* payload, uint32_t len) {
                            const uint8_t* header = bytes + delivered;
                            if (netId != 3 || (len == 0) != (payload == nullptr) ||
                                GameNet::LoadBigEndian16(header) != len + GameNet::kRecvHeaderSize ||
                                GameNet::LoadBigEndian32(header + 2) != msgId ||
                                compressed != (header[6] == GameNet::kCompressedFlag) ||
                                (len != 0 && memcmp(payload, header + GameNet::kRecvHeaderSize, len) != 0))
                                abort();
                            delivered += GameNet::kRecvHeaderSize + len;
                        });

    evbuffer* input = evbuffer_new();
    size_t fed = 0;
    bool readable = true;
    while (fed < length && readable)
    {
        size_t chunk = std::min(step, length - fed);
        evbuffer_add(input, bytes + fed, chunk);
        fed += chunk;
        readable = client.ReadFrames(input, 3);
        client.DispatchEvents();
    }
    if (delivered + evbuffer_get_length(input) != fed)
        abort();
    evbuffer_free(input);
    return 0;
}
