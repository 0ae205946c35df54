#pragma once
// The keyboard's emoji filter: a change of the input text is refused when its replacement text holds an
// emoji. The text is walked by composed character sequences (a base character with the marks, variation
// selectors, modifiers and joined characters that belong to it); a sequence is an emoji when, with c1
// its first UTF-16 unit and c2 its second (0 when it has one):
//   - c1 is a high surrogate: the sequence has two units or more and c1 c2 form a code point from
//     U+1D000 to U+1F9FF (a lone high surrogate is none);
//   - otherwise the sequence has two units or more and c2 is U+20E3 (combining enclosing keycap);
//   - otherwise c1 is one of 163 listed symbols (U+00A9, U+00AE, U+203C, ... U+3299).
#include <string>
#include <string_view>

bool IsEmojiSymbol(char16_t c);
// Whether a UTF-16 text holds an emoji.
bool ContainsEmoji(std::u16string_view text);
// UTF-8 to UTF-16; ill-formed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
