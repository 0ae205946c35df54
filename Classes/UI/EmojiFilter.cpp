#include "Classes/UI/EmojiFilter.h"
#include <cstdint>
#include "Runtime/Utilities/UTF16String.h"

namespace
{
struct SymbolRange
{
    char16_t first, last;
};

// The single symbols that count as emoji on their own.
constexpr SymbolRange kEmojiSymbols[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

constexpr int CountSymbols()
{
    int count = 0;
    for (const SymbolRange& range : kEmojiSymbols)
        count += range.last - range.first + 1;
    return count;
}
static_assert(CountSymbols() == 163, "the emoji symbol table lists 163 code points");

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The code point at i and its length in units (a lone surrogate is itself).
uint32_t CodePointAt(std::u16string_view text, size_t i, size_t& units)
{
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
    {
        units = 2;
        return 0x10000u + ((static_cast<uint32_t>(text[i]) - 0xD800u) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00u);
    }
    units = 1;
    return text[i];
}

// Code points that extend the sequence before them.
bool IsExtending(uint32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The length in units of the composed character sequence that starts at i.
size_t SequenceLength(std::u16string_view text, size_t i)
{
    size_t units = 0;
    CodePointAt(text, i, units);
    size_t end = i + units;
    while (end < text.size())
    {
        size_t nextUnits = 0;
        const uint32_t next = CodePointAt(text, end, nextUnits);
        if (next == 0x200D)
        {
            // A zero-width joiner takes the character after it into the sequence.
            end += nextUnits;
            if (end < text.size())
            {
                CodePointAt(text, end, nextUnits);
                end += nextUnits;
            }
            continue;
        }
        if (!IsExtending(next))
            break;
        end += nextUnits;
    }
    return end - i;
}

bool IsEmojiSequence(std::u16string_view sequence)
{
    const char16_t c1 = sequence[0];
    const char16_t c2 = sequence.size() > 1 ? sequence[1] : 0;
    if (IsHighSurrogate(c1))
    {
        if (sequence.size() < 2)
            return false;
        const uint32_t codePoint = 0x10000u + ((static_cast<uint32_t>(c1) - 0xD800u) << 10) + (static_cast<uint32_t>(c2) - 0xDC00u);
        return codePoint >= 0x1D000 && codePoint <= 0x1F9FF;
    }
    if (sequence.size() >= 2 && c2 == 0x20E3)
        return true;
    return IsEmojiSymbol(c1);
}
} // namespace

bool IsEmojiSymbol(char16_t c)
{
    for (const SymbolRange& range : kEmojiSymbols)
    {
        if (c >= range.first && c <= range.last)
            return true;
    }
    return false;
}

bool ContainsEmoji(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const size_t length = SequenceLength(text, i);
        if (IsEmojiSequence(text.substr(i, length)))
            return true;
        i += length;
    }
    return false;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    // At most one unit per byte.
    std::u16string out(text.size(), u'\0');
    out.resize(ConvertUTF8ToUTF16(text.data(), text.size(), out.data()));
    return out;
}
