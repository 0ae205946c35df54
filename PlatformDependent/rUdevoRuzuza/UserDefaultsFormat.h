#pragma once
// The file of the user-defaults store: a typed key-value list. Reader and writer share these constants.
//
// Little-endian throughout:
//   header (16 bytes): magic "VUDF", version (u16), reserved (u16, 0), entry count (u32), CRC-32 of
//                      every byte after the header (u32)
//   entry:             kind (u8), flags (u8), key length (u32), key (UTF-8, no NUL), value
//   value:             integer: i64; float: f32 bits; double: f64 bits; string: length (u32) + UTF-8
// Keys are unique. Nothing may follow the last entry.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace UserDefaultsFormat
{
inline constexpr char kMagic[4] = {'V', 'U', 'D', 'F'};
inline constexpr uint16_t kVersion = 1;
inline constexpr size_t kHeaderSize = 16;
// Limits that keep a damaged or hostile file from asking for huge allocations.
inline constexpr size_t kMaxFileSize = 64u << 20;
inline constexpr size_t kMaxKeyLength = 64u << 10;
inline constexpr size_t kMaxStringLength = 16u << 20;
// kind + flags + key length + an empty key + the smallest value (a float).
inline constexpr size_t kMinEntrySize = 1 + 1 + 4 + 4;
} // namespace UserDefaultsFormat

enum UserDefaultsKind : uint8_t
{
    kUserDefaultsInteger = 1, // 64-bit signed
    kUserDefaultsFloat = 2,   // 32-bit
    kUserDefaultsDouble = 3,  // 64-bit
    kUserDefaultsString = 4,  // UTF-8
};

enum UserDefaultsFlags : uint8_t
{
    // Written through the player preferences: the only entries that deleting all preferences removes.
    kUserDefaultsPlayerPref = 1,
    kUserDefaultsKnownFlags = kUserDefaultsPlayerPref,
};

struct UserDefaultsValue
{
    UserDefaultsKind kind = kUserDefaultsInteger;
    uint8_t flags = 0;
    int64_t integer = 0;
    float single = 0.0f;
    double number = 0.0;
    std::string text;

    bool operator==(const UserDefaultsValue& other) const;
};

typedef std::map<std::string, UserDefaultsValue, std::less<>> UserDefaultsEntries;

// Whether the key and value can be stored (and read back): valid UTF-8 without NUL within the limits.
bool IsStorableUserDefault(std::string_view key, const UserDefaultsValue& value);
// The file's bytes for the entries.
std::string WriteUserDefaultsFile(const UserDefaultsEntries& entries);
// Fills entries (cleared first) from the bytes; on failure answers false with the reason in error and
// leaves entries empty.
bool ReadUserDefaultsFile(std::string_view bytes, UserDefaultsEntries& entries, std::string& error);
