#include "Runtime/GfxDevice/opengles/BufferGLES.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kComputeTargets = kGfxBufferTargetStructured | kGfxBufferTargetRaw |
                                     kGfxBufferTargetAppend | kGfxBufferTargetCounter |
                                     kGfxBufferTargetIndirectArgs;
}

BufferGLES::BufferGLES(GlesBufferPool& pool, const GfxBufferDesc& desc, const void* initialData)
    : GfxBuffer(desc), m_Pool(pool), m_Target(TargetFor(desc.target)), m_UsageKind(UsageKindFor(desc))
{
    EnsureStorage(m_Storage, desc.size, m_UsageKind);
    if (desc.target & (kGfxBufferTargetAppend | kGfxBufferTargetCounter))
        EnsureStorage(m_CounterStorage, 4, kGlesBufferCompute);
    // Every buffer has GL storage of its size from the start, so a draw or dispatch never binds a buffer
    // without a data store.
    if (initialData != nullptr)
        m_Storage->Upload(0, desc.size, initialData);
    else
        m_Storage->EnsureAllocated(m_Storage->GetSize());
}

BufferGLES::~BufferGLES()
{
    if (m_Writing && m_Mapped)
        m_Storage->Unmap();
    m_Pool.Release(m_Storage);
    m_Pool.Release(m_CounterStorage);
}

GLenum BufferGLES::TargetFor(uint32_t targetBits)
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

int BufferGLES::UsageKindFor(const GfxBufferDesc& desc)
{
    if (desc.target & kComputeTargets)
        return kGlesBufferCompute;
    if (desc.target & kGfxBufferTargetIndex)
        return desc.usage <= 2 ? kGlesBufferStaticIndex + static_cast<int>(desc.usage)
                               : kGlesBufferDynamicIndex;
    if (desc.target & kGfxBufferTargetVertex)
        return desc.usage <= 3 ? static_cast<int>(desc.usage) : kGlesBufferDynamicVertex;
    return kGlesBufferStaticVertex;
}

void BufferGLES::EnsureStorage(DataBufferGLES*& slot, uint64_t size, int kind)
{
    if (slot != nullptr && (slot->GetSize() < size || slot->IsInUse()))
    {
        m_Pool.Release(slot);
        slot = nullptr;
    }
    if (slot != nullptr)
    {
        if (kind == kGlesBufferGpuWrittenVertex)
            slot->EnsureAllocated(size);
        return;
    }
    slot = m_Pool.Acquire(size, kind, (GetDesc().target & kComputeTargets) != 0);
    if (kind == kGlesBufferGpuWrittenVertex)
        slot->EnsureAllocated(size);
}

void BufferGLES::Update(const void* data)
{
    EnsureStorage(m_Storage, GetDesc().size, m_UsageKind);
    m_Storage->Upload(0, GetDesc().size, data);
}

void* BufferGLES::BeginWrite(uint64_t offset, uint64_t size)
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
    m_Mapped = false;
    // Only a write of the whole buffer may take a fresh storage: the new one holds none of the old bytes.
    const bool whole = offset == 0 && size == total;
    if (whole)
        EnsureStorage(m_Storage, total, m_UsageKind);
    if (size > 0)
    {
        const GLbitfield access =
            GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | (whole ? GL_MAP_INVALIDATE_BUFFER_BIT : 0);
        if (void* mapped = m_Storage->Map(offset, size, access))
        {
            m_Mapped = true;
            return mapped;
        }
    }
    m_Shadow.resize(size);
    return m_Shadow.data();
}

void BufferGLES::EndWrite(uint64_t bytesWritten)
{
    if (!m_Writing)
        return;
    m_Writing = false;
    const uint64_t bytes = bytesWritten < m_WriteSize ? bytesWritten : m_WriteSize;
    if (m_Mapped)
    {
        m_Mapped = false;
        m_Storage->FlushMapped(0, bytes);
        if (!m_Storage->Unmap())
            ErrorString("GLES: a mapped buffer's contents were lost while it was written");
        return;
    }
    if (bytes > 0)
        m_Storage->Upload(m_WriteOffset, bytes, m_Shadow.data());
    // Static buffers are rarely written again: their CPU copy goes.
    if (GetDesc().usage == 0)
        std::vector<uint8_t>().swap(m_Shadow);
}

void BufferGLES::MarkUsed()
{
    m_Storage->MarkUsed();
    if (m_CounterStorage != nullptr)
        m_CounterStorage->MarkUsed();
}
