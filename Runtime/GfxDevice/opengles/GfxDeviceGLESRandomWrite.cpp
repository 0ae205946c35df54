// Compute buffers by id, image and storage bindings, hidden counters and the random-write targets of pixel
// shaders on the OpenGL ES device.
#include <algorithm>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

BufferGLES* GfxDeviceGLES::FindComputeBuffer(uint32_t id) const
{
    const auto found = m_ComputeBuffers.find(id);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

bool GfxDeviceGLES::BindComputeBuffer(uint32_t id, int32_t binding, int32_t counterBinding,
                                      int32_t counterOffset, bool markUsed, bool writable)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || m_Api.glBindBufferBase == nullptr)
        return false;
    if (binding >= 0 && binding != 0x7FFFFFFF)
        m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(binding), buffer->GetGLName());
    if (markUsed)
        buffer->MarkUsed();
    if (writable)
    {
        buffer->GetStorage()->MarkWritten();
        m_Barriers.AddPending(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT |
                              GL_COMMAND_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT |
                              GL_ELEMENT_ARRAY_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT);
    }
    if (counterBinding >= 0 && counterOffset >= 0)
        m_CounterStaging->Bind(*buffer, counterBinding, counterOffset);
    return true;
}

bool GfxDeviceGLES::BindImageTexture(TextureID texture, int32_t unit)
{
    const GlesTextureRecord* record = texture != 0 ? GetTextureRecord(texture) : nullptr;
    if (record == nullptr || record->name == 0 || unit < 0 || m_Api.glBindImageTexture == nullptr)
        return false;
    const GLenum format = m_Tables.GetFormatDesc(record->format).internalFormat;
    // sRGB storage cannot be an image; no texture views are made here.
    if (format == 0 || format == GL_SRGB8 || format == GL_SRGB8_ALPHA8 || format == GL_SRGB_ALPHA_EXT ||
        m_Tables.GetFormatDesc(record->format).externalFormat == 0)
    {
        WarningString("OPENGL: the texture's format cannot be bound as an image");
        return false;
    }
    m_Api.glBindImageTexture(static_cast<GLuint>(unit), record->name, 0, GL_TRUE, 0, GL_READ_WRITE, format);
    return true;
}

void GfxDeviceGLES::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (buffer != nullptr)
        m_CounterStaging->SetValue(*static_cast<BufferGLES*>(buffer), value);
}

bool GfxDeviceGLES::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint64_t offset)
{
    if (source == nullptr || destination == nullptr)
        return false;
    return m_CounterStaging->CopyCount(*static_cast<BufferGLES*>(source),
                                       *static_cast<BufferGLES*>(destination), offset);
}

void GfxDeviceGLES::SetRandomWriteTargetTexture(uint32_t index, uint32_t texture)
{
    if (index >= kRandomWriteTargets)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, static_cast<int>(index));
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(uint32_t index, uint32_t computeBufferID)
{
    if (index >= kRandomWriteTargets)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, static_cast<int>(index));
    m_RandomWriteBuffers[index] = computeBufferID;
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
        m_RandomWriteTextures[i] = m_RandomWriteBuffers[i] = 0;
    m_RandomWriteHighest = -1;
}

bool GfxDeviceGLES::ApplyRandomWriteTargets()
{
    if (m_RandomWriteHighest < 0)
        return false;
    m_Barriers.Flush(m_Api, GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT |
                                GL_ATOMIC_COUNTER_BARRIER_BIT);
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
            BindImageTexture(m_RandomWriteTextures[i], i);
        else if (m_RandomWriteBuffers[i] != 0)
            BindComputeBuffer(m_RandomWriteBuffers[i], i, i, 4 * i, true, true);
    }
    return true;
}
