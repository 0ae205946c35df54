#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslSource.h"
#include "Runtime/Logging/LogAssert.h"

const GlesVertexAttributeName kGlesVertexAttributeNames[kGlesVertexAttributeNameCount] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

namespace
{
GLuint CompileStage(GlesApi& api, GLenum type, const std::string& text, const char* name)
{
    std::string log;
    const GLuint shader = api.CompileShader(type, text, &log);
    if (shader == 0)
        ErrorString((std::string("GLSL: compiling the ") +
                     (type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage of '" + name +
                     "' failed: " + log)
                        .c_str());
    return shader;
}
} // namespace

GlslProgramGLES::~GlslProgramGLES()
{
    for (const Variant& variant : m_Variants)
    {
        m_Api.ForgetProgram(variant.program);
        m_Api.glDeleteProgram(variant.program);
    }
}

void GlslProgramGLES::SplitStages(const char* source, std::string& vertex, std::string& fragment)
{
    core::string rest, common;
    const core::string vertexBlock = ExtractStageBlock("VERTEX", source, &rest);
    const core::string fragmentBlock = ExtractStageBlock("FRAGMENT", rest.c_str(), &common);
    // A stage is the common part (declarations outside every block) followed by its block, trimmed; a
    // block of white space only is no stage.
    auto stage = [&](const core::string& block)
    {
        std::string text =
            block.size() > 2 ? std::string(common.c_str()) + block.c_str() : std::string(block.c_str());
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
            std::snprintf(message, sizeof(message),
                          "Shader uses too many vertex attributes for this platform (max is %i)",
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
    // OpenGL ES fragment stages need a float precision; one is added when the text states none.
    fragmentText = AddFragmentPrecision(fragmentText, IsGLESLevel(m_Api.GetLevel()),
                                        GetGraphicsCaps().gles.hasHighPrecisionFragment);
    uint32_t mask = 0;
    const GLuint program = Link(vertexText, fragmentText, mask);
    if (program == 0)
        return false;
    m_ChannelMask = mask;
    // Locations were handed out densely in table order, one per table name found.
    int location = 0;
    for (const GlesVertexAttributeName& entry : kGlesVertexAttributeNames)
        if (std::strstr(vertexText.c_str(), entry.name) != nullptr)
            m_ChannelLocations[entry.channel] = static_cast<int8_t>(location++);
    // Later variants patch the instancing size into these texts.
    m_Stages[0] = {std::move(vertexText), {}};
    m_Stages[1] = {std::move(fragmentText), {}};
    for (Stage& stage : m_Stages)
        stage.tokenPositions = FindInstancingTokenPositions(stage.text);
    ReflectUniforms(program);
    m_Variants.push_back(Variant{0, program, {}, {}});
    InitVariant(m_Variants.back());
    m_Current = 0;
    return true;
}

GLuint GlslProgramGLES::Link(const std::string& vertexText, const std::string& fragmentText, uint32_t& mask)
{
    GLuint vertex = CompileStage(m_Api, GL_VERTEX_SHADER, vertexText, m_Name.c_str());
    GLuint fragment = vertex != 0 ? CompileStage(m_Api, GL_FRAGMENT_SHADER, fragmentText, m_Name.c_str()) : 0;
    if (fragment == 0)
    {
        if (vertex != 0)
            m_Api.glDeleteShader(vertex);
        return 0;
    }
    GLuint program = m_Api.glCreateProgram();
    m_Api.glAttachShader(program, vertex);
    m_Api.glAttachShader(program, fragment);
    GLint maxAttributes = 0;
    m_Api.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttributes);
    bool ok = BindAttributes(m_Api, vertexText.c_str(), program, maxAttributes, mask);
    if (ok)
    {
        m_Api.glLinkProgram(program);
        GLint linked = 0;
        m_Api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            const std::string message =
                "GLSL: linking '" + m_Name + "' failed: " + m_Api.GetInfoLog(program, true);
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
        return 0;
    }
    return program;
}

void GlslProgramGLES::ReflectUniforms(GLuint program)
{
    GLint count = 0, longest = 0;
    m_Api.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    m_Api.glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<char> name(static_cast<size_t>(std::max(longest, 1)) + 1, '\0');
    int unit = 0;
    for (GLint i = 0; i < count; ++i)
    {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        m_Api.glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                                 &size, &type, name.data());
        std::string text(name.data(), static_cast<size_t>(std::max(length, 0)));
        // Arrays are reported as "name[0]"; the location of the whole array is that of "name".
        if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0)
            text.resize(text.size() - 3);
        // Uniforms of uniform blocks have no location of their own.
        if (m_Api.glGetUniformLocation(program, text.c_str()) < 0)
            continue;
        GlslUniformInfo info;
        std::string matrix;
        int columns = 0, rows = 0;
        const bool vectorized =
            type == GL_FLOAT_VEC4 && ParseGlslVectorizedMatrixName(text, matrix, columns, rows);
        info.builtinMatrix = FindBuiltinInstanceMatrixSlot(vectorized ? matrix.c_str() : text.c_str());
        // Built-in matrices are 4x4: one matrix of four rows, or a plain mat4.
        if (info.builtinMatrix >= 0 &&
            !(vectorized ? columns == 4 && rows == 4 && size == 4 : type == GL_FLOAT_MAT4 && size == 1))
            info.builtinMatrix = -1;
        info.vectorized = vectorized;
        info.name = std::move(text);
        info.type = type;
        info.arraySize = size;
        info.textureUnit = IsSamplerType(type) ? unit++ : -1;
        if (info.builtinMatrix >= 0 && m_BuiltinUniforms[info.builtinMatrix] < 0)
            m_BuiltinUniforms[info.builtinMatrix] = static_cast<int>(m_Uniforms.size());
        m_Uniforms.push_back(std::move(info));
    }
    GLint blocks = 0;
    if (m_Api.glGetActiveUniformBlockName != nullptr)
        m_Api.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint i = 0; i < blocks; ++i)
    {
        GLsizei length = 0;
        char blockName[256] = {};
        m_Api.glGetActiveUniformBlockName(program, static_cast<GLuint>(i), sizeof(blockName), &length,
                                          blockName);
        m_UniformBlocks.emplace_back(blockName, static_cast<size_t>(std::max(length, 0)));
    }
}

bool ParseGlslVectorizedMatrixName(const std::string& uniform, std::string& name, int& columns, int& rows)
{
    static constexpr char kPrefix[] = "hlslcc_mtx";
    constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
    if (uniform.size() <= kPrefixLength + 3 || uniform.compare(0, kPrefixLength, kPrefix) != 0 ||
        uniform[kPrefixLength + 1] != 'x')
        return false;
    columns = uniform[kPrefixLength] - '0';
    rows = uniform[kPrefixLength + 2] - '0';
    if (columns < 2 || columns > 4 || rows < 2 || rows > 4)
        return false;
    name = uniform.substr(kPrefixLength + 3);
    return true;
}

int GlslProgramGLES::GetBuiltinMatrixUniform(int slot) const
{
    return slot >= 0 && slot < kBuiltinInstanceMatrixCount ? m_BuiltinUniforms[slot] : -1;
}

bool GlslProgramGLES::SetBuiltinMatrix(int slot, const float* matrix)
{
    const int uniform = GetBuiltinMatrixUniform(slot);
    if (uniform < 0 || m_Variants.empty() || m_VariantFailed)
        return false;
    Variant& variant = m_Variants[m_Current];
    const GLint location = variant.locations[static_cast<size_t>(uniform)];
    const uint8_t bit = static_cast<uint8_t>(1u << slot);
    if (location < 0 ||
        ((variant.builtinSent & bit) && std::memcmp(variant.builtinValues[slot], matrix, 64) == 0))
        return false;
    std::memcpy(variant.builtinValues[slot], matrix, 64);
    variant.builtinSent |= bit;
    // A vectorised matrix is four vec4 columns; the same 16 floats either way.
    if (m_Uniforms[static_cast<size_t>(uniform)].vectorized)
        m_Api.glUniform4fv(location, 4, matrix);
    else
        m_Api.glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
    return true;
}

int GlslProgramGLES::FindUniformBlock(const char* name) const
{
    for (size_t i = 0; i < m_UniformBlocks.size(); ++i)
        if (m_UniformBlocks[i] == name)
            return static_cast<int>(i);
    return -1;
}

void GlslProgramGLES::InitVariant(Variant& variant)
{
    // Locations by name, so every variant answers for the uniforms variant 0 reflected; samplers take
    // their texture units.
    variant.locations.resize(m_Uniforms.size());
    for (size_t i = 0; i < m_UniformBlocks.size(); ++i)
    {
        const GLuint block = m_Api.glGetUniformBlockIndex(variant.program, m_UniformBlocks[i].c_str());
        if (block != GL_INVALID_INDEX)
            m_Api.glUniformBlockBinding(variant.program, block, static_cast<GLuint>(i));
    }
    m_Api.UseProgram(variant.program);
    for (size_t i = 0; i < m_Uniforms.size(); ++i)
    {
        variant.locations[i] = m_Api.glGetUniformLocation(variant.program, m_Uniforms[i].name.c_str());
        if (m_Uniforms[i].textureUnit >= 0 && variant.locations[i] >= 0)
            m_Api.glUniform1i(variant.locations[i], m_Uniforms[i].textureUnit);
    }
}

bool GlslProgramGLES::SelectVariant(int instancingArraySize)
{
    m_VariantFailed = false;
    if (m_Variants.empty())
        return false;
    if (m_Variants[m_Current].instancingArraySize == instancingArraySize)
        return false;
    auto found = std::lower_bound(m_Variants.begin(), m_Variants.end(), instancingArraySize,
                                  [](const Variant& v, int size) { return v.instancingArraySize < size; });
    if (found != m_Variants.end() && found->instancingArraySize == instancingArraySize)
    {
        m_Current = static_cast<size_t>(found - m_Variants.begin());
        return true;
    }
    // A size that failed once is not compiled again (nor its errors logged again).
    if (std::find(m_FailedSizes.begin(), m_FailedSizes.end(), instancingArraySize) != m_FailedSizes.end())
    {
        m_VariantFailed = true;
        return false;
    }
    std::string texts[2];
    for (int i = 0; i < 2; ++i)
    {
        texts[i] = m_Stages[i].text;
        PatchInstancingTokens(texts[i], m_Stages[i].tokenPositions, instancingArraySize);
    }
    uint32_t mask = 0;
    const GLuint program = Link(texts[0], texts[1], mask);
    if (program == 0)
    {
        // The previous variant was built for another array size: drawing with it would read past the
        // instance data, so draws are skipped until a variant that builds is selected.
        m_VariantFailed = true;
        m_FailedSizes.push_back(instancingArraySize);
        return false;
    }
    found = m_Variants.insert(found, Variant{instancingArraySize, program, {}, {}});
    InitVariant(*found);
    LocateParameters(*found);
    m_Current = static_cast<size_t>(found - m_Variants.begin());
    ++m_CompiledVariants;
    return true;
}

void GlslProgramGLES::SetParameters(const ProgramParameterSet* params)
{
    m_Parameters = params;
    std::vector<int32_t> locations;
    if (params != nullptr)
        m_UniformCache.Build(params->values.data(), params->values.size(), locations);
    for (Variant& variant : m_Variants)
        LocateParameters(variant);
}

void GlslProgramGLES::LocateParameters(Variant& variant)
{
    variant.parameterLocations.clear();
    variant.nextUploadStamp = 1;
    if (m_Parameters == nullptr)
        return;
    for (const ProgramValueParam& param : m_Parameters->values)
        variant.parameterLocations.push_back(
            m_Api.glGetUniformLocation(variant.program, FastPropertyName::GetName(param.name)));
}

bool GlslProgramGLES::ApplyParameters(const uint8_t* data, size_t size,
                                      GlesConstantBufferSet& constantBuffers, bool bindConstantBuffers,
                                      std::vector<GfxTextureBinding>& textures)
{
    if (m_Parameters == nullptr || m_Variants.empty())
        return false;
    return ApplyGlslParameters(*m_Parameters, data, size, m_Stamp, m_UniformCache, constantBuffers,
                               bindConstantBuffers, textures);
}

int GlslProgramGLES::PrepareForDraw(int instancingArraySize)
{
    if (m_Variants.empty())
        return 0;
    SelectVariant(instancingArraySize);
    if (m_VariantFailed || m_Parameters == nullptr)
        return 0;
    Variant& variant = m_Variants[m_Current];
    m_Api.UseProgram(variant.program);
    const int uploaded = m_UniformCache.Upload(m_Api, m_Parameters->values.data(),
                                               variant.parameterLocations.data(), variant.nextUploadStamp);
    // Values applied from now on carry a newer stamp than everything this upload sent.
    variant.nextUploadStamp = ++m_Stamp;
    return uploaded;
}

int GlslProgramGLES::FindUniform(const char* name) const
{
    for (size_t i = 0; i < m_Uniforms.size(); ++i)
        if (m_Uniforms[i].name == name)
            return static_cast<int>(i);
    return -1;
}

GLint GlslProgramGLES::GetUniformLocation(int uniform) const
{
    if (m_Variants.empty() || uniform < 0 || static_cast<size_t>(uniform) >= m_Uniforms.size())
        return -1;
    return m_Variants[m_Current].locations[static_cast<size_t>(uniform)];
}

bool IsSamplerType(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_ARRAY_SHADOW:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_INT_SAMPLER_3D:
    case GL_INT_SAMPLER_CUBE:
    case GL_INT_SAMPLER_2D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_MULTISAMPLE:
    case GL_SAMPLER_EXTERNAL_OES:
        return true;
    default:
        return false;
    }
}
