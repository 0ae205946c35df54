#include "Runtime/Utilities/StringUtility.h"
#include <cstring>
#include "Runtime/Utilities/StringComparison.h"

namespace string_utility_detail
{
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

inline bool InSet(char c, std::string_view set)
{
    return set.find(c) != std::string_view::npos;
}
} // namespace string_utility_detail

core::string ConcatenateStrings(const char* a, const char* b)
{
    return core::string_detail::Concatenate<char, core::StringStorageDefault<char>>(kMemString, a, b);
}

core::string ConcatenateStrings(const core::string& a, const char* b)
{
    return core::string_detail::Concatenate<char, core::StringStorageDefault<char>>(kMemString, a, b);
}

core::string JoinStrings(const core::string& a, std::string_view separator, std::string_view b)
{
    core::string result(a);
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}

core::string Trim(const core::string& text, std::string_view characters)
{
    size_t first = FindFirstNotOf(text, characters, 0);
    if (first == core::string::npos)
        return core::string(kMemString);
    size_t last = FindLastNotOf(text, characters);
    return core::string(text, first, last - first + 1);
}

size_t FindFirstNotOf(std::string_view text, std::string_view characters, size_t position)
{
    for (size_t i = position; i < text.size(); ++i)
        if (!string_utility_detail::InSet(text[i], characters))
            return i;
    return core::string::npos;
}

size_t FindLastNotOf(std::string_view text, std::string_view characters, size_t position)
{
    if (text.empty())
        return core::string::npos;
    size_t i = position < text.size() ? position : text.size() - 1;
    for (;; --i)
    {
        if (!string_utility_detail::InSet(text[i], characters))
            return i;
        if (i == 0)
            return core::string::npos;
    }
}

size_t FindSubstring(std::string_view text, const char* pattern, size_t position, size_t patternLength)
{
    return text.find(pattern, position, patternLength);
}

size_t FindSubstring(std::string_view text, std::string_view pattern, size_t position)
{
    return text.find(pattern, position);
}

void Split(std::string_view text, char separator, std::vector<core::string>& output, int maxPieces)
{
    if (maxPieces == 1)
    {
        output.emplace_back(text.data(), text.size(), kMemString);
        return;
    }
    size_t start = 0;
    while (start <= text.size())
    {
        size_t cut = text.find(separator, start);
        if (cut == std::string_view::npos)
            break;
        if (cut > start)
        {
            output.emplace_back(text.data() + start, cut - start, kMemString);
            if (maxPieces == 2)
            {
                start = cut + 1;
                break;
            }
            --maxPieces;
        }
        start = cut + 1;
    }
    if (start < text.size())
        output.emplace_back(text.data() + start, text.size() - start, kMemString);
}

core::string ToLower(const core::string& text)
{
    core::string result(text, text.get_memory_label());
    ToLowerInPlace(result);
    return result;
}

core::string ToUpper(const core::string& text)
{
    core::string result(text, text.get_memory_label());
    ToUpperInPlace(result);
    return result;
}

void ToLowerInPlace(core::string& text)
{
    for (char& c : text)
        c = ToLowerAscii(c);
}

void ToUpperInPlace(core::string& text)
{
    for (char& c : text)
        c = ToUpperAscii(c);
}

void BytesToHex(const void* data, size_t count, char* output)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i)
    {
        output[2 * i] = kDigits[bytes[i] >> 4];
        output[2 * i + 1] = kDigits[bytes[i] & 15];
    }
}

core::string BytesToHexString(const void* data, size_t count)
{
    core::string result(kMemString);
    BytesToHex(data, count, result.resize_uninitialized(count * 2));
    return result;
}

void HexToBytes(const char* text, size_t count, void* output)
{
    unsigned char* bytes = static_cast<unsigned char*>(output);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(string_utility_detail::HexDigitValue(text[2 * i]) * 16 +
                                              string_utility_detail::HexDigitValue(text[2 * i + 1]));
}
