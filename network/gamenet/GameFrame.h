#pragma once
// Byte layout of the game server frames and the big-endian helpers shared by the frame reader and
// writer, the schema codec, the tests and the fuzz entry points.
//
// From the server: u16 total length (header included), u32 message id, u8 flag (1: zlib payload),
// payload. To the server: u16 total length (header included), u32 message id, payload.
#include <cstdint>
#include <cstring>

namespace GameNet
{
constexpr uint32_t kRecvHeaderSize = 7;
constexpr uint32_t kSendHeaderSize = 6;
constexpr uint32_t kMaxFrameSize = 0xFFFF;
constexpr uint8_t kCompressedFlag = 1;
// Every outgoing frame is built in one buffer of this size.
constexpr uint32_t kSendBufferSize = 30720;
constexpr uint32_t kMaxSendPayload = kSendBufferSize - kSendHeaderSize;
// Limit of an inflated downstream payload.
constexpr uint32_t kMaxInflatedPayload = 1048576;

inline uint16_t LoadBigEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t LoadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint64_t LoadBigEndian64(const uint8_t* p)
{
    return (uint64_t(LoadBigEndian32(p)) << 32) | LoadBigEndian32(p + 4);
}

inline void StoreBigEndian16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline void StoreBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline void StoreBigEndian64(uint8_t* p, uint64_t v)
{
    StoreBigEndian32(p, uint32_t(v >> 32));
    StoreBigEndian32(p + 4, uint32_t(v));
}

// Writes the 6-byte upstream header and the payload into out. Returns the frame length, or 0 when
// the frame does not fit the capacity (nothing is written then).
inline uint32_t BuildUpstreamFrame(uint8_t* out, uint32_t capacity, uint32_t msgId, const void* payload,
                                   uint32_t len)
{
    if (capacity < kSendHeaderSize || len > capacity - kSendHeaderSize || len > kMaxFrameSize - kSendHeaderSize)
        return 0;
    StoreBigEndian16(out, static_cast<uint16_t>(len + kSendHeaderSize));
    StoreBigEndian32(out + 2, msgId);
    if (len != 0)
        memcpy(out + kSendHeaderSize, payload, len);
    return len + kSendHeaderSize;
}
}
