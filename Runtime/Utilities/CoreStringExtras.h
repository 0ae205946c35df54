#pragma once
// Two small engine-string operations.
#include <cstddef>
#include "Runtime/Containers/CoreString.h"

// A copy of the text with the character appended (the copy keeps the text's label).
core::string AppendCharCopy(const core::string& text, char c);
// Grows the text to the length with the character, or cuts it there.
void ResizeWithFill(core::string& text, size_t length, char c);
