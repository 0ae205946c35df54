// The OpenGL ES device's constant buffers, compute dispatches and compute buffer transfers, and
// transform-feedback skinning.
#include <cstdio>
#include <cstring>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogConsole.h"

void GfxDeviceGLES::UpdateConstantBuffer(uint64_t bufferID, const void* data, uint64_t size)
{
    if (size == 0 || size > 0xFFFFFFFFu)
        return;
    const int index =
        m_ConstantBuffers.FindOrCreate(static_cast<uint32_t>(bufferID), static_cast<uint32_t>(size));
    if (data != nullptr)
        m_ConstantBuffers.Write(index, 0, data, static_cast<uint32_t>(size));
}

void GfxDeviceGLES::SetConstantBufferBinding(uint32_t bufferID, uint32_t size, int binding)
{
    m_ConstantBuffers.SetBinding(m_ConstantBuffers.FindOrCreate(bufferID, size), binding);
}

bool GfxDeviceGLES::DispatchCompute(GlesComputeProgram& program, GfxBuffer* const* buffers, int bufferCount,
                                    uint32_t x, uint32_t y, uint32_t z)
{
    GLint bindings = 0;
    if (m_Api.glDispatchCompute != nullptr)
        m_Api.glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &bindings);
    if (program.GetGLProgram() == 0 || bufferCount < 0 || bufferCount > bindings)
    {
        ErrorString("OPENGL: compute dispatch without a program or with too many buffers");
        return false;
    }
    for (int i = 0; i < bufferCount; ++i)
        m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i),
                               buffers[i] != nullptr ? static_cast<BufferGLES*>(buffers[i])->GetGLName() : 0);
    m_Api.UseProgram(program.GetGLProgram());
    m_Barriers.Flush(m_Api, kGlesDispatchBarriers);
    m_Api.glDispatchCompute(x, y, z);
    // Storage buffers may be read next as storage, vertices, indices, uniforms or mapped contents.
    m_Barriers.AddPending(GL_SHADER_STORAGE_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT |
                          GL_ELEMENT_ARRAY_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT |
                          GL_BUFFER_UPDATE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT);
    return true;
}

bool GfxDeviceGLES::DispatchComputeIndirect(GlesComputeProgram& program, uint32_t argumentBufferID,
                                            uint64_t offset)
{
    BufferGLES* arguments = FindComputeBuffer(argumentBufferID);
    if (program.GetGLProgram() == 0 || arguments == nullptr || m_Api.glDispatchComputeIndirect == nullptr ||
        offset % 4 != 0 || offset > arguments->GetDesc().size || arguments->GetDesc().size - offset < 12)
    {
        ErrorString("OPENGL: indirect compute dispatch without a program or outside its argument buffer");
        return false;
    }
    m_Api.UseProgram(program.GetGLProgram());
    m_Barriers.Flush(m_Api, kGlesDispatchBarriers | GL_COMMAND_BARRIER_BIT);
    m_Api.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, arguments->GetGLName());
    m_Api.glDispatchComputeIndirect(static_cast<GLintptr>(offset));
    arguments->MarkUsed();
    m_Barriers.AddPending(GL_SHADER_STORAGE_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT |
                          GL_ELEMENT_ARRAY_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT |
                          GL_BUFFER_UPDATE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT);
    return true;
}

bool GfxDeviceGLES::SetComputeUniform(GlesComputeProgram& program, GLint location, int type, int rows,
                                      int columns, int arraySize, uint32_t byteSize, const void* data)
{
    const GLuint name = program.GetGLProgram();
    if (name == 0 || data == nullptr || rows < 1 || rows > 4 || columns < 1 || columns > 4 || arraySize < 1)
        return false;
    const int expected = rows * columns * arraySize;
    const uint32_t given = byteSize / 4;
    if (given > static_cast<uint32_t>(expected))
        ConsoleOutputFormat(
            kLogTypeWarning,
            "ComputeShader: Trying to set uniform with %u elements whereas only %i were expected. "
            "The excess data is being discarded.\n",
            given, expected);
    else if (given < static_cast<uint32_t>(expected))
    {
        char message[160];
        std::snprintf(
            message, sizeof(message),
            "ComputeShader: Trying to set uniform with %u elements whereas %i were expected. Could not set "
            "uniform.",
            given, expected);
        ErrorString(message);
        return false;
    }
    const GLsizei count = arraySize;
    const float* floats = static_cast<const float*>(data);
    if (type == 0 && columns == 1)
    {
        decltype(m_Api.glProgramUniform1fv) setters[4] = {
            m_Api.glProgramUniform1fv, m_Api.glProgramUniform2fv, m_Api.glProgramUniform3fv,
            m_Api.glProgramUniform4fv};
        setters[rows - 1](name, location, count, floats);
    }
    else if (type == 0)
    {
        // Matrices of `columns` columns and `rows` rows; a single row has no setter.
        decltype(m_Api.glProgramUniformMatrix2fv) setters[3][3] = {
            {m_Api.glProgramUniformMatrix2fv, m_Api.glProgramUniformMatrix2x3fv,
             m_Api.glProgramUniformMatrix2x4fv},
            {m_Api.glProgramUniformMatrix3x2fv, m_Api.glProgramUniformMatrix3fv,
             m_Api.glProgramUniformMatrix3x4fv},
            {m_Api.glProgramUniformMatrix4x2fv, m_Api.glProgramUniformMatrix4x3fv,
             m_Api.glProgramUniformMatrix4fv}};
        if (rows == 1)
            return false;
        setters[columns - 2][rows - 2](name, location, count, GL_FALSE, floats);
    }
    else if (type == 1)
    {
        decltype(m_Api.glProgramUniform1iv) setters[4] = {
            m_Api.glProgramUniform1iv, m_Api.glProgramUniform2iv, m_Api.glProgramUniform3iv,
            m_Api.glProgramUniform4iv};
        setters[rows - 1](name, location, count, static_cast<const GLint*>(data));
    }
    else
    {
        decltype(m_Api.glProgramUniform1uiv) setters[4] = {
            m_Api.glProgramUniform1uiv, m_Api.glProgramUniform2uiv, m_Api.glProgramUniform3uiv,
            m_Api.glProgramUniform4uiv};
        setters[rows - 1](name, location, count, static_cast<const GLuint*>(data));
    }
    return true;
}

bool GfxDeviceGLES::SkinOnGPU(GfxBuffer* source, uint32_t sourceStride, GfxBuffer* skin,
                              const GlesSkinPoseBuffer& pose, GfxBuffer* destination, uint32_t vertexCount,
                              int bonesPerVertex, uint32_t channels, bool last)
{
    // The destination must hold every vertex's skinned channels.
    const uint64_t outputSize =
        uint64_t(vertexCount) * 4 *
        ((channels & kGlesSkinPosition ? 3 : 0) + (channels & kGlesSkinNormal ? 3 : 0) +
         (channels & kGlesSkinTangent ? 4 : 0));
    if (source == nullptr || skin == nullptr || destination == nullptr ||
        destination->GetDesc().size < outputSize)
    {
        ErrorString("OPENGL: GPU skinning without buffers or into a destination too small for its vertices");
        return false;
    }
    // The skinning objects (its vertex array among them) live in the main context.
    if (m_CurrentContext != m_Context)
    {
        ErrorString("OPENGL: GPU skinning runs only while the main context is current");
        return false;
    }
    GlesSkinning::Job job{static_cast<BufferGLES*>(source)->GetGLName(),
                          sourceStride,
                          static_cast<BufferGLES*>(skin)->GetGLName(),
                          &pose,
                          static_cast<BufferGLES*>(destination)->GetGLName(),
                          vertexCount,
                          bonesPerVertex,
                          channels};
    const bool queued = m_Skinning.Skin(job, last);
    if (last && m_DefaultVertexArray != 0)
        m_Api.BindVertexArray(m_DefaultVertexArray);
    return queued;
}

void GfxDeviceGLES::SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset)
{
    if (buffer == nullptr || data == nullptr || offset > buffer->GetDesc().size ||
        size > buffer->GetDesc().size - offset)
    {
        ErrorString("OPENGL: compute buffer write outside the buffer");
        return;
    }
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    m_Barriers.Flush(m_Api, GL_BUFFER_UPDATE_BARRIER_BIT);
    m_Api.BindBuffer(gles->GetGLTarget(), gles->GetGLName());
    m_Api.glBufferSubData(gles->GetGLTarget(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                          data);
}

void GfxDeviceGLES::GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size, uint64_t offset)
{
    if (buffer == nullptr || destination == nullptr || offset > buffer->GetDesc().size ||
        size > buffer->GetDesc().size - offset || m_Api.glMapBufferRange == nullptr)
    {
        ErrorString("OPENGL: compute buffer read outside the buffer or without buffer mapping");
        return;
    }
    if (size == 0)
        return;
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    m_Barriers.Flush(m_Api, kGlesBufferReadBarriers);
    m_Api.BindBuffer(gles->GetGLTarget(), gles->GetGLName());
    const void* mapped = m_Api.glMapBufferRange(gles->GetGLTarget(), static_cast<GLintptr>(offset),
                                                static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
    if (mapped == nullptr)
    {
        ErrorString("OPENGL: compute buffer could not be mapped for reading");
        return;
    }
    memcpy(destination, mapped, static_cast<size_t>(size));
    m_Api.glUnmapBuffer(gles->GetGLTarget());
}
