#pragma once
// Text, path and loader helpers of the platform layer. Platform text on Linux is UTF-8 held in a
// std::string, so the conversions are copies that enforce the platform's rules: nothing that is not
// valid UTF-8 crosses, and a null pointer gives the empty text, never a missing one.
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/Containers/CoreString.h"

// Strict UTF-8: no stray continuation bytes, no overlong or truncated sequences, no encoded surrogates,
// nothing above U+10FFFF.
bool IsValidUTF8(std::string_view text);

// The bytes of a C string as platform text; null or invalid UTF-8 gives the empty text.
std::string CStringToPlatformText(const char* text);
// The engine string's characters as platform text (the same rules as above).
std::string CoreStringToPlatformText(const core::string& text);
// Platform text (or null) to an engine string of label String: the text up to its first NUL; null, or
// text that is not valid UTF-8, gives the empty string.
core::string PlatformTextToCoreString(const std::string* text);

// The path of the running executable; empty when it cannot be read.
core::string GetExecutablePath();
// The paths of the shared objects loaded in the process, in the loader's order; entries without a
// path and the executable's own path are left out.
std::vector<core::string> GetLoadedImageNames();
