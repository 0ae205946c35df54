#include "Runtime/Utilities/CoreStringExtras.h"

core::string AppendCharCopy(const core::string& text, char c)
{
    return text + c;
}

void ResizeWithFill(core::string& text, size_t length, char c)
{
    text.resize(length, c);
}
