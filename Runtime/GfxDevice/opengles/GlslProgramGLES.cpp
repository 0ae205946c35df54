#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslSource.h"
#include "Runtime/Logging/LogAssert.h"

const GlesVertexAttributeName kGlesVertexAttributeNames[kGlesVertexAttributeNameCount] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0},        {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},          {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3},        {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5},        {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

namespace
{
std::string InfoLog(GlesApi& api, GLuint object, bool program)
{
    GLint length = 0;
    (program ? api.glGetProgramiv : api.glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    (program ? api.glGetProgramInfoLog : api.glGetShaderInfoLog)(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint CompileStage(GlesApi& api, GLenum type, const std::string& text, const char* name)
{
    GLuint shader = api.glCreateShader(type);
    const char* source = text.c_str();
    api.glShaderSource(shader, 1, &source, nullptr);
    api.glCompileShader(shader);
    GLint compiled = 0;
    api.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    const std::string message = std::string("GLSL: compiling the ") + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                " stage of '" + name + "' failed: " + InfoLog(api, shader, false);
    ErrorString(message.c_str());
    api.glDeleteShader(shader);
    return 0;
}
} // namespace

GlslProgramGLES::~GlslProgramGLES()
{
    if (m_Program != 0)
    {
        m_Api.ForgetProgram(m_Program);
        m_Api.glDeleteProgram(m_Program);
    }
}

void GlslProgramGLES::SplitStages(const char* source, std::string& vertex, std::string& fragment)
{
    core::string rest, common;
    const core::string vertexBlock = ExtractStageBlock("VERTEX", source, &rest);
    const core::string fragmentBlock = ExtractStageBlock("FRAGMENT", rest.c_str(), &common);
    // A stage is the common part (declarations outside every block) followed by its block, trimmed; a
    // block of white space only is no stage.
    auto stage = [&](const core::string& block) {
        std::string text = block.size() > 2 ? std::string(common.c_str()) + block.c_str() : std::string(block.c_str());
        const size_t first = text.find_first_not_of(" \n\t");
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
    };
    vertex = stage(vertexBlock);
    fragment = stage(fragmentBlock);
}

bool GlslProgramGLES::BindAttributes(GlesApi& api, const char* vertexText, GLuint program, int maxAttributes,
                                     uint32_t& channelMask)
{
    uint32_t mask = 0;
    int count = 0;
    for (const GlesVertexAttributeName& entry : kGlesVertexAttributeNames)
    {
        if (std::strstr(vertexText, entry.name) == nullptr)
            continue;
        if (count >= maxAttributes)
        {
            char message[128];
            std::snprintf(message, sizeof(message), "Shader uses too many vertex attributes for this platform (max is %i)",
                          maxAttributes);
            ErrorString(message);
            return false;
        }
        api.glBindAttribLocation(program, static_cast<GLuint>(count), entry.name);
        ++count;
        mask |= 1u << entry.channel;
    }
    channelMask = mask;
    return true;
}

int GlslProgramGLES::GetChannelLocation(int channel) const
{
    return channel >= 0 && channel < kGlesVertexChannelCount ? m_ChannelLocations[channel] : -1;
}

bool GlslProgramGLES::Create(const char* source, const char* name)
{
    m_Name = name != nullptr ? name : "<unknown>";
    std::string vertexText, fragmentText;
    SplitStages(source != nullptr ? source : "", vertexText, fragmentText);
    if (vertexText.empty() || fragmentText.empty())
    {
        const std::string message = "GLSL: '" + m_Name + "' has no vertex or no fragment stage";
        ErrorString(message.c_str());
        return false;
    }
    GLuint vertex = CompileStage(m_Api, GL_VERTEX_SHADER, vertexText, m_Name.c_str());
    // OpenGL ES fragment stages need a float precision; one is added when the text states none.
    fragmentText = AddFragmentPrecision(fragmentText, IsGLESLevel(m_Api.GetLevel()),
                                        GetGraphicsCaps().gles.hasHighPrecisionFragment);
    GLuint fragment = vertex != 0 ? CompileStage(m_Api, GL_FRAGMENT_SHADER, fragmentText, m_Name.c_str()) : 0;
    if (fragment == 0)
    {
        if (vertex != 0)
            m_Api.glDeleteShader(vertex);
        return false;
    }
    GLuint program = m_Api.glCreateProgram();
    m_Api.glAttachShader(program, vertex);
    m_Api.glAttachShader(program, fragment);
    GLint maxAttributes = 0;
    m_Api.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttributes);
    uint32_t mask = 0;
    bool ok = BindAttributes(m_Api, vertexText.c_str(), program, maxAttributes, mask);
    if (ok)
    {
        m_Api.glLinkProgram(program);
        GLint linked = 0;
        m_Api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            const std::string message = "GLSL: linking '" + m_Name + "' failed: " + InfoLog(m_Api, program, true);
            ErrorString(message.c_str());
            ok = false;
        }
    }
    m_Api.glDetachShader(program, vertex);
    m_Api.glDetachShader(program, fragment);
    m_Api.glDeleteShader(vertex);
    m_Api.glDeleteShader(fragment);
    if (!ok)
    {
        m_Api.glDeleteProgram(program);
        return false;
    }
    m_Program = program;
    m_ChannelMask = mask;
    // Locations were handed out densely in table order, one per table name found.
    int location = 0;
    for (const GlesVertexAttributeName& entry : kGlesVertexAttributeNames)
        if (std::strstr(vertexText.c_str(), entry.name) != nullptr)
            m_ChannelLocations[entry.channel] = static_cast<int8_t>(location++);
    return true;
}
