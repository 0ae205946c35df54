#pragma once
// Engine-string helpers: concatenation, joining, trimming, searching, splitting, ASCII case changes
// and hexadecimal text.
#include <cstddef>
#include <string_view>
#include <vector>
#include "Runtime/Containers/CoreString.h"

// a followed by b (label String).
core::string ConcatenateStrings(const char* a, const char* b);
core::string ConcatenateStrings(const core::string& a, const char* b);

// A copy of a (with a's label); the separator goes between a and b only when both are non-empty.
core::string JoinStrings(const core::string& a, std::string_view separator, std::string_view b);

// The part between the first and the last character not in the set (with the text's label); an
// empty string of label String when every character is in the set.
core::string Trim(const core::string& text, std::string_view characters = " \t\r\n");

// Index of the first character at or after position that is not in the set, or npos (-1).
size_t FindFirstNotOf(std::string_view text, std::string_view characters, size_t position = 0);
// Searching backwards from position (or the last character when position is beyond it); npos when none.
size_t FindLastNotOf(std::string_view text, std::string_view characters, size_t position = core::string::npos);
// Index of the first occurrence of the pattern at or after position, npos when none; an empty
// pattern answers the position (npos when the position is past the end).
size_t FindSubstring(std::string_view text, const char* pattern, size_t position, size_t patternLength);
size_t FindSubstring(std::string_view text, std::string_view pattern, size_t position = 0);

// Cuts the text at every separator, skipping empty pieces. maxPieces 1 keeps the whole text as one
// piece; otherwise, once maxPieces - 1 pieces were taken, the rest (when non-empty) is the last
// piece; 0 or less means no limit. Pieces (label String) are appended to output.
void Split(std::string_view text, char separator, std::vector<core::string>& output, int maxPieces = 0);

// ASCII only: copies keep the source's label.
core::string ToLower(const core::string& text);
core::string ToUpper(const core::string& text);
void ToLowerInPlace(core::string& text);
void ToUpperInPlace(core::string& text);

// Two lowercase digits per byte; the output (2 * count characters) is not terminated.
void BytesToHex(const void* data, size_t count, char* output);
core::string BytesToHexString(const void* data, size_t count);
// count bytes from 2 * count hex digits ('0'-'9', 'a'-'f', 'A'-'F'; any other character counts 0).
void HexToBytes(const char* text, size_t count, void* output);
