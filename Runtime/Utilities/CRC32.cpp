#include "Runtime/Utilities/CRC32.h"
#include <array>
#include "Runtime/Utilities/UTF16String.h"

namespace crc32_detail
{
constexpr std::array<uint32_t, 256> MakeCRC32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCRC32Table = MakeCRC32Table();
} // namespace crc32_detail

uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i)
        crc = crc32_detail::kCRC32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t PropertyNameFromString(const char* utf8, size_t length)
{
    if (utf8 == nullptr)
        return 0;
    return CRC32Compute(utf8, length);
}

uint32_t PropertyNameFromString(const char16_t* units, size_t length)
{
    if (units == nullptr)
        return 0;
    uint32_t crc = CRC32Init();
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = units[i] < 128;
    if (ascii)
    {
        for (size_t i = 0; i < length; ++i)
        {
            const uint8_t byte = static_cast<uint8_t>(units[i]);
            crc = CRC32Update(crc, &byte, 1);
        }
        return CRC32Final(crc);
    }
    const core::string utf8 = ConvertUTF16ToUTF8(units, length, kMemString);
    return CRC32Compute(utf8.data(), utf8.size());
}
