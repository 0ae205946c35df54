#pragma once
// Comparison and prefix/suffix tests over C strings and text views. Bytes compare as unsigned values;
// case folding is ASCII only (A-Z to a-z), with no locale.
#include <cstddef>
#include <string_view>

// Difference of the first unequal bytes, 0 when equal.
int CompareStrings(const char* a, const char* b);
int CompareStringsNoCase(const char* a, const char* b);
// The same over views: past the end of the shorter text the missing byte counts as 0.
int CompareStrings(std::string_view a, std::string_view b);
int CompareStringsNoCase(std::string_view a, std::string_view b);
// Over at most n bytes; stops at the end of a.
int CompareStringsN(const char* a, const char* b, size_t n);
int CompareStringsNoCaseN(const char* a, const char* b, size_t n);

// An empty prefix always matches.
bool BeginsWith(const char* text, const char* prefix);
bool BeginsWith(std::string_view text, std::string_view prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(std::string_view text, std::string_view prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWith(std::string_view text, std::string_view suffix);
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(std::string_view text, std::string_view suffix);

// True when the text is one or more ASCII letters followed by "://".
bool StartsWithScheme(std::string_view text);

// The standard substring search over C strings: the first occurrence or null.
const char* FindString(const char* text, const char* pattern);

inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}
inline bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}
