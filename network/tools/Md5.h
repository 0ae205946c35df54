#pragma once
// The MD5 message digest (RFC 1321), computed incrementally.
#include <cstddef>
#include <cstdint>

class Md5
{
  public:
    static const size_t kDigestSize = 16;

    Md5();
    void Update(const uint8_t* data, size_t length);
    // Pads, finishes and writes the 16 digest bytes; the object must be reset before it is used again.
    void Final(uint8_t digest[kDigestSize]);
    void Reset();

    // The digest as 32 lower-case hexadecimal characters and a terminating zero.
    static void Hex(const uint8_t* data, size_t length, char out[2 * kDigestSize + 1]);

  private:
    void Transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_bitCount;
    uint8_t m_buffer[64];
};
