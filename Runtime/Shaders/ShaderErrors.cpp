#include "Runtime/Shaders/ShaderErrors.h"
#include <tuple>

bool ShaderErrorRecord::operator<(const ShaderErrorRecord& other) const
{
    // The stack text and the second flag take no part in the order, so records differing only there
    // count as one.
    return std::tie(warning, file, platform, line, message) <
           std::tie(other.warning, other.file, other.platform, other.line, other.message);
}

void ShaderErrors::AddError(const std::string& message, int32_t line, bool warning)
{
    ShaderErrorRecord record;
    record.message = message;
    record.line = line;
    record.warning = warning ? 1 : 0;
    m_Records.insert(record);
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderErrorRecord& record : m_Records)
        if (record.warning == 0)
            return true;
    return false;
}
