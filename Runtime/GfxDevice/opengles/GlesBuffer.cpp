#include "Runtime/GfxDevice/opengles/GlesBuffer.h"

#include "Runtime/Logging/LogAssert.h"

GlesBuffer::GlesBuffer(GlesApi& api, const GfxBufferDesc& desc)
    : GfxBuffer(desc), m_Api(api), m_Target(TargetFor(desc.target))
{
    m_Api.glGenBuffers(1, &m_Name);
}

GlesBuffer::~GlesBuffer()
{
    m_Api.ForgetBuffer(m_Name);
    m_Api.glDeleteBuffers(1, &m_Name);
}

GLenum GlesBuffer::TargetFor(uint32_t targetBits)
{
    if (targetBits & kGfxBufferTargetIndex)
        return GL_ELEMENT_ARRAY_BUFFER;
    if (targetBits & kGfxBufferTargetIndirectArgs)
        return GL_DRAW_INDIRECT_BUFFER;
    if (targetBits &
        (kGfxBufferTargetStructured | kGfxBufferTargetRaw | kGfxBufferTargetAppend | kGfxBufferTargetCounter))
        return GL_SHADER_STORAGE_BUFFER;
    return GL_ARRAY_BUFFER;
}

GLenum GlesBuffer::UsageFor(uint32_t usage)
{
    return usage == 0 ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
}

void GlesBuffer::Update(const void* data)
{
    m_Api.BindBuffer(m_Target, m_Name);
    m_Api.glBufferData(m_Target, static_cast<GLsizeiptr>(GetDesc().size), data, UsageFor(GetDesc().usage));
}

void* GlesBuffer::BeginWrite(uint64_t offset, uint64_t size)
{
    const uint64_t total = GetDesc().size;
    if (m_Writing || offset > total || size > total - offset)
    {
        ErrorString("GLES: buffer write outside the buffer or already open");
        return nullptr;
    }
    m_WriteOffset = offset;
    m_WriteSize = size;
    m_Writing = true;
    // Where GL maps buffer ranges, the window is the mapped range itself (the written part flushed at the
    // end, the rest keeping its contents); otherwise a CPU copy uploaded at the end.
    m_Mapped = nullptr;
    if (m_Api.glMapBufferRange != nullptr && size > 0)
    {
        m_Api.BindBuffer(m_Target, m_Name);
        m_Mapped =
            m_Api.glMapBufferRange(m_Target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                                   GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT);
        if (m_Mapped != nullptr)
            return m_Mapped;
    }
    m_Staging.resize(size);
    return m_Staging.data();
}

void GlesBuffer::EndWrite(uint64_t bytesWritten)
{
    if (!m_Writing)
        return;
    m_Writing = false;
    const uint64_t bytes = bytesWritten < m_WriteSize ? bytesWritten : m_WriteSize;
    if (m_Mapped != nullptr)
    {
        m_Mapped = nullptr;
        m_Api.BindBuffer(m_Target, m_Name);
        if (bytes > 0)
            m_Api.glFlushMappedBufferRange(m_Target, 0, static_cast<GLsizeiptr>(bytes));
        if (m_Api.glUnmapBuffer(m_Target) == GL_FALSE)
            ErrorString("GLES: a mapped buffer's contents were lost while it was written");
        return;
    }
    if (bytes == 0)
        return;
    m_Api.BindBuffer(m_Target, m_Name);
    m_Api.glBufferSubData(m_Target, static_cast<GLintptr>(m_WriteOffset), static_cast<GLsizeiptr>(bytes),
                          m_Staging.data());
}
