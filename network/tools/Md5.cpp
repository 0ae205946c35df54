#include "network/tools/Md5.h"
#include "network/tools/GameTool.h"
#include <cstring>

namespace
{
// Per-step shift amounts and the sine-derived constants T[i] = floor(2^32 * |sin(i + 1)|).
const uint8_t kMd5Shifts[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};
const uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

inline uint32_t Md5RotateLeft(uint32_t value, int count)
{
    return (value << count) | (value >> (32 - count));
}

// The process-wide buffer that receives each hexadecimal digest of qev_tool_md5_hex.
char gMd5ResultBuffer[256];
} // namespace

Md5::Md5()
{
    Reset();
}

void Md5::Reset()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_bitCount = 0;
    memset(m_buffer, 0, sizeof(m_buffer));
}

void Md5::Transform(const uint8_t block[64])
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) // little-endian words, whatever the machine's order
        words[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
                   uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int index;
        if (i < 16)
        {
            f = (b & c) | (~b & d);
            index = i;
        }
        else if (i < 32)
        {
            f = (b & d) | (c & ~d);
            index = (5 * i + 1) & 15;
        }
        else if (i < 48)
        {
            f = b ^ c ^ d;
            index = (3 * i + 5) & 15;
        }
        else
        {
            f = c ^ (b | ~d);
            index = (7 * i) & 15;
        }
        uint32_t rotated = Md5RotateLeft(a + f + kMd5Sines[i] + words[index], kMd5Shifts[i]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void Md5::Update(const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    size_t used = static_cast<size_t>((m_bitCount >> 3) & 63);
    m_bitCount += static_cast<uint64_t>(length) << 3;
    if (used > 0)
    {
        size_t take = 64 - used < length ? 64 - used : length;
        memcpy(m_buffer + used, data, take);
        data += take;
        length -= take;
        if (used + take < 64)
            return;
        Transform(m_buffer);
    }
    for (; length >= 64; data += 64, length -= 64)
        Transform(data);
    if (length > 0)
        memcpy(m_buffer, data, length);
}

void Md5::Final(uint8_t digest[kDigestSize])
{
    // Padding: one 1 bit, zeros up to 56 bytes modulo 64, then the message length in bits, little-endian.
    uint64_t bitCount = m_bitCount;
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<uint8_t>(bitCount >> (8 * i));
    static const uint8_t kPadding[64] = {0x80};
    size_t used = static_cast<size_t>((bitCount >> 3) & 63);
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<uint8_t>(m_state[i] >> (8 * j));
}

void Md5::Hex(const uint8_t* data, size_t length, char out[2 * kDigestSize + 1])
{
    static const char kHexDigits[] = "0123456789abcdef";
    Md5 md5;
    md5.Update(data, length);
    uint8_t digest[kDigestSize];
    md5.Final(digest);
    for (size_t i = 0; i < kDigestSize; ++i)
    {
        out[2 * i] = kHexDigits[digest[i] >> 4];
        out[2 * i + 1] = kHexDigits[digest[i] & 15];
    }
    out[2 * kDigestSize] = '\0';
}

extern "C" const char* qev_tool_md5_hex(const uint8_t* bytes, int32_t length)
{
    if (!GameTool::IsUsableBuffer(bytes, length, "qev_tool_md5_hex"))
    {
        gMd5ResultBuffer[0] = '\0';
        return gMd5ResultBuffer;
    }
    static const uint8_t kEmpty[1] = {0};
    Md5::Hex(length > 0 ? bytes : kEmpty, static_cast<size_t>(length), gMd5ResultBuffer);
    return gMd5ResultBuffer;
}
