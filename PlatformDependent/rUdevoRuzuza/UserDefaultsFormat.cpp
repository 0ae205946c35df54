#include "PlatformDependent/rUdevoRuzuza/UserDefaultsFormat.h"
#include <cstring>
#include "PlatformDependent/rUdevoRuzuza/PlatformText.h"
#include "Runtime/Utilities/CRC32.h"

bool UserDefaultsValue::operator==(const UserDefaultsValue& other) const
{
    if (kind != other.kind || flags != other.flags)
        return false;
    switch (kind)
    {
    case kUserDefaultsInteger:
        return integer == other.integer;
    case kUserDefaultsFloat:
        return std::memcmp(&single, &other.single, sizeof(single)) == 0;
    case kUserDefaultsDouble:
        return std::memcmp(&number, &other.number, sizeof(number)) == 0;
    case kUserDefaultsString:
        return text == other.text;
    }
    return false;
}

namespace
{
void PutBytes(std::string& out, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads little-endian values and byte ranges; every read is checked against the bytes left.
class Cursor
{
  public:
    explicit Cursor(std::string_view bytes) : m_Bytes(bytes) {}
    size_t Left() const { return m_Bytes.size() - m_Offset; }
    bool Get(int count, uint64_t& value)
    {
        if (Left() < static_cast<size_t>(count))
            return false;
        value = 0;
        for (int i = 0; i < count; ++i)
            value |= static_cast<uint64_t>(static_cast<uint8_t>(m_Bytes[m_Offset + i])) << (8 * i);
        m_Offset += count;
        return true;
    }
    bool Take(size_t count, std::string_view& range)
    {
        if (Left() < count)
            return false;
        range = m_Bytes.substr(m_Offset, count);
        m_Offset += count;
        return true;
    }

  private:
    std::string_view m_Bytes;
    size_t m_Offset = 0;
};

bool IsStorableText(std::string_view text, size_t limit)
{
    return text.size() <= limit && text.find('\0') == std::string_view::npos && IsValidUTF8(text);
}

bool Fail(std::string& error, const char* reason, UserDefaultsEntries& entries)
{
    error = reason;
    entries.clear();
    return false;
}
} // namespace

bool IsStorableUserDefault(std::string_view key, const UserDefaultsValue& value)
{
    if (!IsStorableText(key, UserDefaultsFormat::kMaxKeyLength) ||
        (value.flags & ~kUserDefaultsKnownFlags) != 0)
        return false;
    switch (value.kind)
    {
    case kUserDefaultsInteger:
    case kUserDefaultsFloat:
    case kUserDefaultsDouble:
        return true;
    case kUserDefaultsString:
        return IsStorableText(value.text, UserDefaultsFormat::kMaxStringLength);
    }
    return false;
}

std::string WriteUserDefaultsFile(const UserDefaultsEntries& entries)
{
    std::string body;
    for (const auto& [key, value] : entries)
    {
        PutBytes(body, value.kind, 1);
        PutBytes(body, value.flags, 1);
        PutBytes(body, key.size(), 4);
        body += key;
        switch (value.kind)
        {
        case kUserDefaultsInteger:
            PutBytes(body, static_cast<uint64_t>(value.integer), 8);
            break;
        case kUserDefaultsFloat:
        {
            uint32_t bits;
            std::memcpy(&bits, &value.single, sizeof(bits));
            PutBytes(body, bits, 4);
            break;
        }
        case kUserDefaultsDouble:
        {
            uint64_t bits;
            std::memcpy(&bits, &value.number, sizeof(bits));
            PutBytes(body, bits, 8);
            break;
        }
        case kUserDefaultsString:
            PutBytes(body, value.text.size(), 4);
            body += value.text;
            break;
        }
    }
    std::string file(UserDefaultsFormat::kMagic, sizeof(UserDefaultsFormat::kMagic));
    PutBytes(file, UserDefaultsFormat::kVersion, 2);
    PutBytes(file, 0, 2);
    PutBytes(file, entries.size(), 4);
    PutBytes(file, CRC32Compute(body.data(), body.size()), 4);
    return file + body;
}

bool ReadUserDefaultsFile(std::string_view bytes, UserDefaultsEntries& entries, std::string& error)
{
    entries.clear();
    if (bytes.size() > UserDefaultsFormat::kMaxFileSize)
        return Fail(error, "the file is larger than the store allows", entries);
    Cursor cursor(bytes);
    std::string_view magic;
    uint64_t version = 0, reserved = 0, count = 0, checksum = 0;
    if (!cursor.Take(sizeof(UserDefaultsFormat::kMagic), magic) || !cursor.Get(2, version) ||
        !cursor.Get(2, reserved) || !cursor.Get(4, count) || !cursor.Get(4, checksum))
        return Fail(error, "the header is cut short", entries);
    if (std::memcmp(magic.data(), UserDefaultsFormat::kMagic, sizeof(UserDefaultsFormat::kMagic)) != 0)
        return Fail(error, "the file does not start with the store's magic", entries);
    if (version != UserDefaultsFormat::kVersion || reserved != 0)
        return Fail(error, "the file has an unknown version", entries);
    if (CRC32Compute(bytes.data() + UserDefaultsFormat::kHeaderSize,
                     bytes.size() - UserDefaultsFormat::kHeaderSize) != checksum)
        return Fail(error, "the checksum does not match the contents", entries);
    if (count > cursor.Left() / UserDefaultsFormat::kMinEntrySize)
        return Fail(error, "the entry count exceeds what the file can hold", entries);
    for (uint64_t i = 0; i < count; ++i)
    {
        uint64_t kind = 0, flags = 0, keyLength = 0;
        std::string_view key;
        if (!cursor.Get(1, kind) || !cursor.Get(1, flags) || !cursor.Get(4, keyLength))
            return Fail(error, "an entry is cut short", entries);
        if (keyLength > UserDefaultsFormat::kMaxKeyLength)
            return Fail(error, "a key length is out of range", entries);
        if (!cursor.Take(keyLength, key))
            return Fail(error, "a key runs past the end of the file", entries);
        if (!IsStorableText(key, UserDefaultsFormat::kMaxKeyLength))
            return Fail(error, "a key is not valid text", entries);
        if ((flags & ~uint64_t(kUserDefaultsKnownFlags)) != 0)
            return Fail(error, "an entry has unknown flags", entries);
        UserDefaultsValue value;
        value.kind = static_cast<UserDefaultsKind>(kind);
        value.flags = static_cast<uint8_t>(flags);
        uint64_t bits = 0;
        switch (kind)
        {
        case kUserDefaultsInteger:
            if (!cursor.Get(8, bits))
                return Fail(error, "a value is cut short", entries);
            value.integer = static_cast<int64_t>(bits);
            break;
        case kUserDefaultsFloat:
        {
            if (!cursor.Get(4, bits))
                return Fail(error, "a value is cut short", entries);
            uint32_t single = static_cast<uint32_t>(bits);
            std::memcpy(&value.single, &single, sizeof(single));
            break;
        }
        case kUserDefaultsDouble:
            if (!cursor.Get(8, bits))
                return Fail(error, "a value is cut short", entries);
            std::memcpy(&value.number, &bits, sizeof(bits));
            break;
        case kUserDefaultsString:
        {
            std::string_view text;
            if (!cursor.Get(4, bits))
                return Fail(error, "a value is cut short", entries);
            if (bits > UserDefaultsFormat::kMaxStringLength)
                return Fail(error, "a string length is out of range", entries);
            if (!cursor.Take(bits, text))
                return Fail(error, "a string runs past the end of the file", entries);
            if (!IsStorableText(text, UserDefaultsFormat::kMaxStringLength))
                return Fail(error, "a string is not valid text", entries);
            value.text = std::string(text);
            break;
        }
        default:
            return Fail(error, "an entry has an unknown kind", entries);
        }
        if (!entries.emplace(std::string(key), std::move(value)).second)
            return Fail(error, "a key appears twice", entries);
    }
    if (cursor.Left() != 0)
        return Fail(error, "bytes follow the last entry", entries);
    return true;
}
