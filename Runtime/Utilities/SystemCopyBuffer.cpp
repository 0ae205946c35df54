#include "Runtime/Utilities/SystemCopyBuffer.h"

namespace system_copy_buffer_detail
{
// Built on first use (after the memory manager) and destroyed at process exit.
core::string& CopyBuffer()
{
    static core::string buffer(kMemString);
    return buffer;
}
} // namespace system_copy_buffer_detail

core::string GetSystemCopyBuffer()
{
    return system_copy_buffer_detail::CopyBuffer();
}

void SetSystemCopyBuffer(const core::string& text)
{
    // A copy of the characters with the buffer's own label, whatever the text's label or borrowing.
    system_copy_buffer_detail::CopyBuffer().assign(text.data(), text.size());
}
