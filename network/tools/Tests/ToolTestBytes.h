#pragma once
// Deterministic test bytes shared by the tools' tests and the reference tables computed for them:
// byte i of an n-byte input is (i * 131 + n * 7 + salt) mod 256.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> ToolTestBytes(size_t n, int salt)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + n * 7 + salt);
    return bytes;
}

// Lower-case hexadecimal text of the bytes.
inline std::string ToolTestHex(const uint8_t* bytes, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}
