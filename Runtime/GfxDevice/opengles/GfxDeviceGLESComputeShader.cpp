// Compute shader kernels on the OpenGL ES device: programs made from a kernel's GLSL text, their resources
// found by reflecting the linked program, constant buffers as uniform buffers, and dispatches with the
// kernel's bindings; and the draws without vertex buffers that procedural drawing uses.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"

struct GfxComputeProgram
{
    explicit GfxComputeProgram(GlesApi& api) : program(api) {}
    GlesComputeProgram program;
};

namespace
{
// Base type (0 float, 1 int, 2 unsigned), rows and columns of a GL uniform type; false for types that are
// not plain values (samplers, images, atomic counters).
bool DescribeComputeValueType(GLenum type, int& base, int& rows, int& columns)
{
    struct Row
    {
        GLenum type;
        int base, rows, columns;
    };
    static const Row kRows[] = {
        {GL_FLOAT, 0, 1, 1},
        {GL_FLOAT_VEC2, 0, 2, 1},
        {GL_FLOAT_VEC3, 0, 3, 1},
        {GL_FLOAT_VEC4, 0, 4, 1},
        {GL_INT, 1, 1, 1},
        {GL_INT_VEC2, 1, 2, 1},
        {GL_INT_VEC3, 1, 3, 1},
        {GL_INT_VEC4, 1, 4, 1},
        {GL_UNSIGNED_INT, 2, 1, 1},
        {GL_UNSIGNED_INT_VEC2, 2, 2, 1},
        {GL_UNSIGNED_INT_VEC3, 2, 3, 1},
        {GL_UNSIGNED_INT_VEC4, 2, 4, 1},
        {GL_FLOAT_MAT2, 0, 2, 2},
        {GL_FLOAT_MAT3, 0, 3, 3},
        {GL_FLOAT_MAT4, 0, 4, 4},
        {GL_FLOAT_MAT2x3, 0, 3, 2},
        {GL_FLOAT_MAT2x4, 0, 4, 2},
        {GL_FLOAT_MAT3x2, 0, 2, 3},
        {GL_FLOAT_MAT3x4, 0, 4, 3},
        {GL_FLOAT_MAT4x2, 0, 2, 4},
        {GL_FLOAT_MAT4x3, 0, 3, 4},
    };
    for (const Row& row : kRows)
        if (row.type == type)
        {
            base = row.base;
            rows = row.rows;
            columns = row.columns;
            return true;
        }
    return false;
}

bool IsComputeImageType(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_2D:
    case GL_IMAGE_3D:
    case GL_IMAGE_CUBE:
    case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return true;
    default:
        return false;
    }
}

bool IsComputeSamplerType(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D:
        return true;
    default:
        return false;
    }
}

std::string ComputeResourceName(GlesApi& api, GLuint program, GLenum interface, GLuint index)
{
    char name[256] = {};
    GLsizei length = 0;
    api.glGetProgramResourceName(program, interface, index, sizeof(name), &length, name);
    std::string text(name, static_cast<size_t>(std::max(0, length)));
    // Arrays report their first element; members of a named block carry the block's prefix.
    if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0)
        text.resize(text.size() - 3);
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos)
        text = text.substr(dot + 1);
    return text;
}

void UpdateOrAddComputeResource(std::vector<ComputeShaderResource>& list, bool resolved, int32_t name, int32_t bindPoint)
{
    for (ComputeShaderResource& entry : list)
        if (entry.name == name)
        {
            entry.bindPoint = bindPoint;
            return;
        }
    if (resolved)
        return;
    ComputeShaderResource entry;
    entry.name = name;
    entry.bindPoint = bindPoint;
    list.push_back(entry);
}
} // namespace

namespace
{
bool GlesLevelHasCompute(GLContextLevel level)
{
    return level == kGLLevelES31 || level == kGLLevelES31AEP || level >= kGLLevelGL43;
}
} // namespace

GfxComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size, const char* name)
{
    if (!GlesLevelHasCompute(m_Level) || m_Api.glDispatchCompute == nullptr || code == nullptr || size == 0)
        return nullptr;
    const std::string text(reinterpret_cast<const char*>(code), size);
    auto* program = new GfxComputeProgram(m_Api);
    if (!program->program.Create(text.c_str(), name != nullptr ? name : ""))
    {
        ErrorString("ERROR: Unable to link compute shader!");
        delete program;
        return nullptr;
    }
    return program;
}

void GfxDeviceGLES::DestroyComputeProgram(GfxComputeProgram*& program)
{
    delete program;
    program = nullptr;
}

void GfxDeviceGLES::ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                                   std::vector<ComputeShaderCB>& constantBuffers,
                                                   std::vector<ComputeShaderUniform>& uniforms, bool resolved)
{
    if (program == nullptr)
        return;
    const GLuint gl = program->program.GetGLProgram();
    if (!resolved)
    {
        kernel.cbs.clear();
        kernel.textures.clear();
        kernel.inBuffers.clear();
        kernel.outBuffers.clear();
    }
    uniforms.clear();

    // Uniform blocks are the constant buffers: block i reads at binding i.
    GLint blockCount = 0;
    m_Api.glGetProgramInterfaceiv(gl, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blockCount);
    for (GLint block = 0; block < blockCount; ++block)
    {
        char blockName[256] = {};
        GLsizei length = 0;
        m_Api.glGetProgramResourceName(gl, GL_UNIFORM_BLOCK, static_cast<GLuint>(block), sizeof(blockName),
                                       &length, blockName);
        const int32_t nameID = FastPropertyName::InitId(blockName);
        m_Api.glUniformBlockBinding(gl, static_cast<GLuint>(block), static_cast<GLuint>(block));
        UpdateOrAddComputeResource(kernel.cbs, resolved, nameID, block);
        const bool known = std::any_of(constantBuffers.begin(), constantBuffers.end(),
                                       [&](const ComputeShaderCB& cb) { return cb.name == nameID; });
        if (known)
            continue;
        const GLenum blockProps[] = {GL_BUFFER_DATA_SIZE, GL_NUM_ACTIVE_VARIABLES};
        GLint blockValues[2] = {};
        m_Api.glGetProgramResourceiv(gl, GL_UNIFORM_BLOCK, static_cast<GLuint>(block), 2, blockProps, 2,
                                     nullptr, blockValues);
        ComputeShaderCB cb;
        cb.name = nameID;
        cb.byteSize = blockValues[0];
        std::vector<GLint> members(static_cast<size_t>(std::max(0, blockValues[1])));
        const GLenum variablesProp = GL_ACTIVE_VARIABLES;
        if (!members.empty())
            m_Api.glGetProgramResourceiv(gl, GL_UNIFORM_BLOCK, static_cast<GLuint>(block), 1, &variablesProp,
                                         static_cast<GLsizei>(members.size()), nullptr, members.data());
        for (GLint member : members)
        {
            const GLenum props[] = {GL_TYPE, GL_OFFSET, GL_ARRAY_SIZE};
            GLint values[3] = {};
            m_Api.glGetProgramResourceiv(gl, GL_UNIFORM, static_cast<GLuint>(member), 3, props, 3, nullptr,
                                         values);
            ComputeShaderParam param;
            int base = 0, rows = 1, columns = 1;
            if (!DescribeComputeValueType(static_cast<GLenum>(values[0]), base, rows, columns))
                continue;
            param.name = FastPropertyName::InitId(
                ComputeResourceName(m_Api, gl, GL_UNIFORM, static_cast<GLuint>(member)).c_str());
            param.type = base;
            param.offset = values[1];
            param.arraySize = values[2] > 1 ? values[2] : 0;
            // A vector is one row of `rows` components here: column count = components.
            param.rowCount = columns > 1 ? rows : 1;
            param.colCount = columns > 1 ? columns : rows;
            cb.params.push_back(param);
        }
        constantBuffers.push_back(cb);
    }

    // Storage blocks are the buffers the kernel reads and writes.
    GLint storageCount = 0;
    m_Api.glGetProgramInterfaceiv(gl, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &storageCount);
    for (GLint block = 0; block < storageCount; ++block)
    {
        char blockName[256] = {};
        GLsizei length = 0;
        m_Api.glGetProgramResourceName(gl, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block),
                                       sizeof(blockName), &length, blockName);
        const GLenum prop = GL_BUFFER_BINDING;
        GLint binding = 0;
        m_Api.glGetProgramResourceiv(gl, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block), 1, &prop, 1,
                                     nullptr, &binding);
        UpdateOrAddComputeResource(kernel.outBuffers, resolved, FastPropertyName::InitId(blockName), binding);
    }

    // Loose uniforms: samplers, images, and values set one by one.
    GLint uniformCount = 0;
    m_Api.glGetProgramInterfaceiv(gl, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniformCount);
    int nextUnit = 0;
    for (GLint index = 0; index < uniformCount; ++index)
    {
        const GLenum props[] = {GL_BLOCK_INDEX, GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE};
        GLint values[4] = {};
        m_Api.glGetProgramResourceiv(gl, GL_UNIFORM, static_cast<GLuint>(index), 4, props, 4, nullptr,
                                     values);
        if (values[0] != -1 || values[2] < 0)
            continue;
        const GLenum type = static_cast<GLenum>(values[1]);
        const int32_t nameID =
            FastPropertyName::InitId(ComputeResourceName(m_Api, gl, GL_UNIFORM, static_cast<GLuint>(index)).c_str());
        int base = 0, rows = 1, columns = 1;
        if (IsComputeSamplerType(type))
        {
            const int unit = nextUnit++;
            m_Api.glProgramUniform1iv(gl, values[2], 1, &unit);
            UpdateOrAddComputeResource(kernel.textures, resolved, nameID, unit);
        }
        else if (IsComputeImageType(type))
        {
            GLint unit = 0;
            m_Api.glGetUniformiv(gl, values[2], &unit);
            UpdateOrAddComputeResource(kernel.outBuffers, resolved, nameID, unit);
        }
        else if (DescribeComputeValueType(type, base, rows, columns))
        {
            ComputeShaderUniform uniform;
            uniform.words[0] = nameID;
            uniform.words[1] = values[2];
            uniform.words[2] = base;
            uniform.words[3] = rows;
            uniform.words[4] = columns;
            uniform.words[5] = std::max(1, values[3]);
            uniforms.push_back(uniform);
        }
    }
}

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const int32_t* sizes, uint32_t* handles)
{
    for (int i = 0; i < count; ++i)
    {
        handles[i] = 0;
        if (!GlesLevelHasCompute(m_Level) || sizes[i] <= 0)
            continue;
        GLuint name = 0;
        m_Api.glGenBuffers(1, &name);
        const std::vector<uint8_t> zeros(static_cast<size_t>(sizes[i]), 0);
        m_Api.BindBuffer(GL_UNIFORM_BUFFER, name);
        m_Api.glBufferData(GL_UNIFORM_BUFFER, sizes[i], zeros.data(), GL_DYNAMIC_DRAW);
        handles[i] = ++m_ComputeConstantBufferCounter;
        m_ComputeConstantBuffers[handles[i]] = name;
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, uint32_t* handles)
{
    for (int i = 0; i < count; ++i)
    {
        auto found = m_ComputeConstantBuffers.find(handles[i]);
        if (found != m_ComputeConstantBuffers.end())
        {
            m_Api.glDeleteBuffers(1, &found->second);
            m_ComputeConstantBuffers.erase(found);
        }
        handles[i] = 0;
    }
}

bool GfxDeviceGLES::SetComputeUniform(GfxComputeProgram* program, const ComputeShaderUniform& uniform,
                                      uint32_t byteCount, const void* data)
{
    if (program == nullptr)
        return false;
    return SetComputeUniform(program->program, uniform.words[1], uniform.words[2], uniform.words[3],
                             uniform.words[4], uniform.words[5], byteCount, data);
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(const ComputeConstantBufferTables& tables)
{
    for (int i = 0; i < tables.count; ++i)
    {
        if (tables.bindPoints[i] < 0)
            continue;
        auto found = m_ComputeConstantBuffers.find(tables.handles[i]);
        if (found == m_ComputeConstantBuffers.end())
            continue;
        m_Api.BindBuffer(GL_UNIFORM_BUFFER, found->second);
        if ((tables.dirtyMask >> i) & 1)
            m_Api.glBufferSubData(GL_UNIFORM_BUFFER, 0, tables.sizes[i], tables.data + tables.offsets[i]);
        m_Api.glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(tables.bindPoints[i]), found->second);
    }
}

void GfxDeviceGLES::UpdateComputeResources(const ComputeResourceTables& tables)
{
    for (int i = 0; i < tables.textureCount; ++i)
    {
        const GlesTextureRecord* record = tables.textureIDs[i] != 0
                                              ? GetTextureRecord(static_cast<TextureID>(tables.textureIDs[i]))
                                              : nullptr;
        if (record != nullptr)
            m_Api.BindTexture(tables.textureBindPoints[i], record->target, record->name);
    }
    for (int i = 0; i < tables.inBufferCount; ++i)
        if (tables.inBufferIDs[i] != 0)
            BindComputeBuffer(tables.inBufferIDs[i], tables.inBufferBindPoints[i],
                              tables.inBufferCounters[i].bindpoint, tables.inBufferCounters[i].offset, true,
                              false);
    for (int i = 0; i < tables.outCount; ++i)
    {
        const uint32_t bindPoint = static_cast<uint32_t>(tables.outBindPoints[i]);
        if (bindPoint & kComputeOutTextureBit)
        {
            if (tables.outTextureIDs[i] != 0)
                BindImageTexture(static_cast<TextureID>(tables.outTextureIDs[i]),
                                 static_cast<int32_t>(bindPoint & ~kComputeOutTextureBit));
        }
        else if (tables.outBufferIDs[i] != 0)
            BindComputeBuffer(tables.outBufferIDs[i], static_cast<int32_t>(bindPoint),
                              tables.outCounters[i].bindpoint, tables.outCounters[i].offset, true, true);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z)
{
    if (program != nullptr)
        DispatchCompute(program->program, nullptr, 0, x, y, z);
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(GfxComputeProgram* program, uint32_t argumentBufferID,
                                                   uint32_t offset)
{
    if (program != nullptr)
        DispatchComputeIndirect(program->program, argumentBufferID, offset);
}

void GfxDeviceGLES::DrawNullGeometry(int32_t topology, uint32_t vertexCount, uint32_t instanceCount)
{
    // A declaration without channels: no attribute is fed.
    static const GlesVertexDeclaration kNoChannels;
    GfxDrawRange range;
    range.topology = topology;
    range.vertexCount = vertexCount;
    range.instanceCount = instanceCount;
    DrawBuffers(nullptr, 0, nullptr, 0, &range, 1, &kNoChannels, 0);
}
