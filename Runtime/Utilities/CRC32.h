#pragma once
// CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320), computed by table. A running value starts at
// CRC32Init, takes bytes through CRC32Update and gives the checksum through CRC32Final:
//
//     uint32_t crc = CRC32Init();
//     crc = CRC32Update(crc, data, size);
//     uint32_t checksum = CRC32Final(crc);
#include <cstddef>
#include <cstdint>

inline uint32_t CRC32Init()
{
    return 0xFFFFFFFFu;
}

uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t length);

inline uint32_t CRC32Final(uint32_t crc)
{
    return ~crc;
}

// Init, Update and Final over one range.
inline uint32_t CRC32Compute(const void* bytes, size_t length)
{
    return CRC32Final(CRC32Update(CRC32Init(), bytes, length));
}

// The 32-bit id of a property name: the CRC-32 of its UTF-8 form (0 for a null or empty name). The
// UTF-16 form takes a managed string's code units; text that is all ASCII is hashed unit by unit, other
// text through its UTF-8 form (an unpaired surrogate counts as U+FFFD).
uint32_t PropertyNameFromString(const char16_t* units, size_t length);
uint32_t PropertyNameFromString(const char* utf8, size_t length);
