#include "Runtime/Utilities/StringComparison.h"
#include <cstring>

namespace string_comparison_detail
{
inline int FoldedByte(char c)
{
    return static_cast<unsigned char>(ToLowerAscii(c));
}
inline int PlainByte(char c)
{
    return static_cast<unsigned char>(c);
}

template <int (*Byte)(char)>
int CompareTerminated(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        int ca = Byte(*a);
        int cb = Byte(*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

template <int (*Byte)(char)>
int CompareTerminatedN(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        int ca = Byte(a[i]);
        int cb = Byte(b[i]);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

template <int (*Byte)(char)>
int CompareViews(std::string_view a, std::string_view b)
{
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
    {
        int ca = Byte(a[i]);
        int cb = Byte(b[i]);
        if (ca != cb)
            return ca - cb;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() > b.size() ? Byte(a[common]) : -Byte(b[common]);
}

template <int (*Byte)(char)>
bool SameBytes(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (Byte(a[i]) != Byte(b[i]))
            return false;
    return true;
}

template <int (*Byte)(char)>
bool BeginsWithTerminated(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
        if (*text == 0 || Byte(*text) != Byte(*prefix))
            return false;
    return true;
}
} // namespace string_comparison_detail


int CompareStrings(const char* a, const char* b)
{
    return string_comparison_detail::CompareTerminated<string_comparison_detail::PlainByte>(a, b);
}

int CompareStringsNoCase(const char* a, const char* b)
{
    return string_comparison_detail::CompareTerminated<string_comparison_detail::FoldedByte>(a, b);
}

int CompareStrings(std::string_view a, std::string_view b)
{
    return string_comparison_detail::CompareViews<string_comparison_detail::PlainByte>(a, b);
}

int CompareStringsNoCase(std::string_view a, std::string_view b)
{
    return string_comparison_detail::CompareViews<string_comparison_detail::FoldedByte>(a, b);
}

int CompareStringsN(const char* a, const char* b, size_t n)
{
    return string_comparison_detail::CompareTerminatedN<string_comparison_detail::PlainByte>(a, b, n);
}

int CompareStringsNoCaseN(const char* a, const char* b, size_t n)
{
    return string_comparison_detail::CompareTerminatedN<string_comparison_detail::FoldedByte>(a, b, n);
}

bool BeginsWith(const char* text, const char* prefix)
{
    return string_comparison_detail::BeginsWithTerminated<string_comparison_detail::PlainByte>(text, prefix);
}

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && string_comparison_detail::SameBytes<string_comparison_detail::PlainByte>(text.data(), prefix.data(), prefix.size());
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    return string_comparison_detail::BeginsWithTerminated<string_comparison_detail::FoldedByte>(text, prefix);
}

bool BeginsWithCaseInsensitive(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && string_comparison_detail::SameBytes<string_comparison_detail::FoldedByte>(text.data(), prefix.data(), prefix.size());
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    return textLength >= suffixLength &&
           string_comparison_detail::SameBytes<string_comparison_detail::PlainByte>(text + textLength - suffixLength, suffix, suffixLength);
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return EndsWith(text.data(), text.size(), suffix.data(), suffix.size());
}

bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    return textLength >= suffixLength &&
           string_comparison_detail::SameBytes<string_comparison_detail::FoldedByte>(text + textLength - suffixLength, suffix, suffixLength);
}

bool EndsWithCaseInsensitive(std::string_view text, std::string_view suffix)
{
    return EndsWithCaseInsensitive(text.data(), text.size(), suffix.data(), suffix.size());
}

bool StartsWithScheme(std::string_view text)
{
    size_t letters = 0;
    while (letters < text.size() && IsAsciiLetter(text[letters]))
        ++letters;
    return letters > 0 && text.substr(letters, 3) == "://";
}

const char* FindString(const char* text, const char* pattern)
{
    return strstr(text, pattern);
}
