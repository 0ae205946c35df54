#include "Runtime/GfxDevice/opengles/GlesUniformCache.h"

#include <cstring>

namespace
{
constexpr uint32_t kNaNPattern = 0x7FC00000u;
} // namespace

uint32_t GlesUniformCache::FloatCount(const ProgramValueParam& param)
{
    const uint32_t elements = param.arraySize > 0 ? static_cast<uint32_t>(param.arraySize) : 1u;
    return static_cast<uint32_t>(param.columnCount) * elements * param.rowCount;
}

void GlesUniformCache::Build(const ProgramValueParam* params, size_t count, std::vector<int32_t>& locations)
{
    m_Entries.resize(count);
    locations.resize(count);
    uint32_t offset = 0;
    for (size_t i = 0; i < count; ++i)
    {
        m_Entries[i] = Entry{params[i].name, offset, 0};
        locations[i] = params[i].index;
        offset += FloatCount(params[i]);
    }
    m_Values.resize(offset);
    for (float& value : m_Values)
        std::memcpy(&value, &kNaNPattern, sizeof(value));
}

bool GlesUniformCache::SetValue(size_t index, const ProgramValueParam& param, const void* data,
                                uint32_t stamp, bool force)
{
    if (index >= m_Entries.size())
        return false;
    Entry& entry = m_Entries[index];
    const size_t bytes = FloatCount(param) * sizeof(float);
    // The parameter must fit the slots it was built with.
    const size_t next = index + 1 < m_Entries.size() ? m_Entries[index + 1].offset : m_Values.size();
    if (entry.offset + bytes / sizeof(float) > next)
        return false;
    float* values = m_Values.data() + entry.offset;
    if (!force && std::memcmp(values, data, bytes) == 0)
        return false;
    std::memcpy(values, data, bytes);
    entry.stamp = stamp;
    return true;
}

int GlesUniformCache::Upload(GlesApi& api, const ProgramValueParam* params, const int32_t* locations,
                             uint32_t stamp) const
{
    int uploaded = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.stamp < stamp)
            continue;
        const ProgramValueParam& param = params[i];
        const GLsizei count = param.arraySize > 0 ? param.arraySize : 1;
        const float* values = m_Values.data() + entry.offset;
        const GLint location = locations[i];
        if (param.rowCount == 4 && param.columnCount == 4)
        {
            if (param.flags & kProgramParamColumnVectors)
                api.glUniform4fv(location, 4 * count, values);
            else
                api.glUniformMatrix4fv(location, count, GL_FALSE, values);
        }
        else if (param.rowCount == 1 && param.columnCount >= 1 && param.columnCount <= 4)
        {
            const int columns = param.columnCount;
            if (param.type == kGlslParamTypeFloat)
            {
                const PFNGLUNIFORM1FVPROC functions[] = {api.glUniform1fv, api.glUniform2fv, api.glUniform3fv,
                                                         api.glUniform4fv};
                functions[columns - 1](location, count, values);
            }
            else if (param.type == kGlslParamTypeUInt)
            {
                const PFNGLUNIFORM1UIVPROC functions[] = {api.glUniform1uiv, api.glUniform2uiv,
                                                          api.glUniform3uiv, api.glUniform4uiv};
                if (functions[columns - 1] == nullptr)
                    continue;
                functions[columns - 1](location, count, reinterpret_cast<const GLuint*>(values));
            }
            else
            {
                const PFNGLUNIFORM1IVPROC functions[] = {api.glUniform1iv, api.glUniform2iv, api.glUniform3iv,
                                                         api.glUniform4iv};
                functions[columns - 1](location, count, reinterpret_cast<const GLint*>(values));
            }
        }
        else
            continue; // other shapes are cached but not uploaded
        ++uploaded;
    }
    return uploaded;
}
