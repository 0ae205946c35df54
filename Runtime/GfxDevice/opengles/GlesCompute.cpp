#include "Runtime/GfxDevice/opengles/GlesCompute.h"

#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Logging/LogAssert.h"

GlesComputeProgram::~GlesComputeProgram()
{
    if (m_Program != 0)
    {
        m_Api.ForgetProgram(m_Program);
        m_Api.glDeleteProgram(m_Program);
    }
}

bool GlesComputeProgram::Create(const char* source, const char* name)
{
    const std::string label = name != nullptr ? name : "<unknown>";
    if (m_Api.glDispatchCompute == nullptr || source == nullptr)
    {
        ErrorString(("GLSL: compute program '" + label + "' needs compute support").c_str());
        return false;
    }
    GLuint shader = m_Api.glCreateShader(GL_COMPUTE_SHADER);
    m_Api.glShaderSource(shader, 1, &source, nullptr);
    m_Api.glCompileShader(shader);
    GLint ok = 0;
    m_Api.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    GLuint program = 0;
    if (ok)
    {
        program = m_Api.glCreateProgram();
        m_Api.glAttachShader(program, shader);
        m_Api.glLinkProgram(program);
        m_Api.glGetProgramiv(program, GL_LINK_STATUS, &ok);
        m_Api.glDetachShader(program, shader);
    }
    if (!ok)
    {
        GLint length = 0;
        std::vector<char> text;
        if (program != 0)
            m_Api.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        else
            m_Api.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        text.assign(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
        if (program != 0)
            m_Api.glGetProgramInfoLog(program, length, nullptr, text.data());
        else
            m_Api.glGetShaderInfoLog(shader, length, nullptr, text.data());
        ErrorString(("GLSL: building compute program '" + label + "' failed: " + text.data()).c_str());
        if (program != 0)
            m_Api.glDeleteProgram(program);
        program = 0;
    }
    m_Api.glDeleteShader(shader);
    m_Program = program;
    return program != 0;
}

bool GlesBarrierTracker::Flush(GlesApi& api, GLbitfield relevant)
{
    const GLbitfield bits = m_Pending & relevant;
    if (bits == 0 || api.glMemoryBarrier == nullptr)
        return false;
    api.glMemoryBarrier(bits);
    m_Pending &= ~bits;
    ++m_Issued;
    return true;
}
