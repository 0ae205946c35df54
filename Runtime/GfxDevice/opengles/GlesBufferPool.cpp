#include "Runtime/GfxDevice/opengles/GlesBufferPool.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr GLenum kUsageHints[kGlesBufferUsageCount] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,  GL_STATIC_DRAW,  GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
};
static_assert(sizeof(kUsageHints) / sizeof(kUsageHints[0]) == kGlesBufferUsageCount);

bool IsIndexUsage(int usage)
{
    return usage >= kGlesBufferStaticIndex && usage <= kGlesBufferStreamIndex;
}

// Frames of disuse after which the trim deletes a free buffer: 59 for tiny buffers, 9 from 300,000 bytes.
bool IsStale(uint32_t frame, const DataBufferGLES& buffer)
{
    const float unused = static_cast<float>(frame - buffer.GetLastUseFrame());
    const float sizeTerm = std::min(static_cast<float>(buffer.GetSize()) * 0.00016666666f, 50.0f);
    return unused + sizeTerm >= 59.0f;
}
} // namespace

GLenum GetGlesBufferUsageHint(int usage)
{
    return usage >= 0 && usage < kGlesBufferUsageCount ? kUsageHints[usage] : GL_DYNAMIC_DRAW;
}

bool IsGlesBufferUsageExact(int usage)
{
    return usage == kGlesBufferDynamicVertex || usage == kGlesBufferDynamicIndex ||
           usage == kGlesBufferCompute;
}

DataBufferGLES::DataBufferGLES(GlesBufferPool& pool, uint64_t size, int usage, bool clear)
    : m_Pool(pool), m_Size(size), m_Usage(usage), m_UsageHint(GetGlesBufferUsageHint(usage))
{
    if (usage < 0 || usage >= kGlesBufferUsageCount)
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d\n", usage);
    if (clear)
    {
        Allocate(size, nullptr);
        Clear(0, size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name == 0)
        return;
    m_Pool.m_Api.ForgetBuffer(m_Name);
    m_Pool.m_Api.glDeleteBuffers(1, &m_Name);
}

// Every creation, upload, mapping and copy goes through one binding point: the copy-write target where the
// context has it (binding it disturbs no vertex input), else the array or element target of the kind.
GLenum DataBufferGLES::BindForUpdate()
{
    GlesApi& api = m_Pool.m_Api;
    if (m_Pool.m_HasCopyBuffer)
    {
        api.glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
        return GL_COPY_WRITE_BUFFER;
    }
    const GLenum target = IsIndexUsage(m_Usage) ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    api.BindBuffer(target, m_Name);
    return target;
}

void DataBufferGLES::Allocate(uint64_t size, const void* data)
{
    if (m_Name == 0)
        m_Pool.m_Api.glGenBuffers(1, &m_Name);
    const GLenum target = BindForUpdate();
    m_Pool.m_Api.glBufferData(target, static_cast<GLsizeiptr>(size), data, m_UsageHint);
    m_Size = size;
    m_AllocationFrame = m_Pool.m_Frame;
    m_Allocated = true;
}

void DataBufferGLES::EnsureAllocated(uint64_t size)
{
    if (!m_Allocated || m_Size < size)
        Allocate(std::max(size, m_Size), nullptr);
}

bool DataBufferGLES::Upload(uint64_t offset, uint64_t size, const void* data)
{
    if (offset > m_Size || size > m_Size - offset)
    {
        ErrorString("OPENGL: buffer upload outside the buffer");
        return false;
    }
    m_LastWriteFrame = m_Pool.m_Frame;
    if (!m_Allocated)
    {
        if (offset == 0 && size == m_Size)
        {
            Allocate(size, data);
            return true;
        }
        Allocate(m_Size, nullptr);
    }
    if (data != nullptr && size > 0)
    {
        const GLenum target = BindForUpdate();
        m_Pool.m_Api.glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                                     data);
    }
    return true;
}

void* DataBufferGLES::Map(uint64_t offset, uint64_t length, GLbitfield access)
{
    GlesApi& api = m_Pool.m_Api;
    if (!m_Pool.m_HasMapBufferRange || m_MappedTarget != 0 || offset > m_Size || length > m_Size - offset ||
        length == 0)
        return nullptr;
    EnsureAllocated(m_Size);
    const GLenum target = BindForUpdate();
    void* mapped =
        api.glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), access);
    if (mapped == nullptr)
        return nullptr;
    m_MappedTarget = target;
    m_ReadOnlyMap = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return mapped;
}

void DataBufferGLES::FlushMapped(uint64_t offset, uint64_t length)
{
    if (m_MappedTarget == 0 || length == 0)
        return;
    BindForUpdate();
    m_Pool.m_Api.glFlushMappedBufferRange(m_MappedTarget, static_cast<GLintptr>(offset),
                                          static_cast<GLsizeiptr>(length));
}

bool DataBufferGLES::Unmap()
{
    if (m_MappedTarget == 0)
        return true;
    BindForUpdate();
    const bool kept = m_Pool.m_Api.glUnmapBuffer(m_MappedTarget) != GL_FALSE;
    m_MappedTarget = 0;
    if (!m_ReadOnlyMap)
        m_LastWriteFrame = m_Pool.m_Frame;
    return kept;
}

bool DataBufferGLES::CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset,
                              uint64_t size)
{
    GlesApi& api = m_Pool.m_Api;
    if (!m_Pool.m_HasCopyBuffer || sourceOffset > source.m_Size || size > source.m_Size - sourceOffset ||
        destinationOffset > m_Size || size > m_Size - destinationOffset || !source.m_Allocated)
    {
        ErrorString("OPENGL: buffer copy outside the buffers or without buffer copies");
        return false;
    }
    EnsureAllocated(m_Size);
    api.glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
    api.glBindBuffer(GL_COPY_READ_BUFFER, source.m_Name);
    api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sourceOffset),
                            static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
    m_LastWriteFrame = m_Pool.m_Frame;
    return true;
}

void DataBufferGLES::Clear(uint64_t offset, uint64_t length)
{
    if (length == 0 || offset > m_Size || length > m_Size - offset)
        return;
    void* mapped = Map(offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped != nullptr)
    {
        std::memset(mapped, 0, static_cast<size_t>(length));
        Unmap();
        return;
    }
    // Without buffer mapping (OpenGL ES 2.0) the zeros are uploaded.
    const std::vector<uint8_t> zeros(static_cast<size_t>(length), 0);
    Upload(offset, length, zeros.data());
}

void DataBufferGLES::MarkWritten()
{
    m_LastWriteFrame = m_Pool.m_Frame;
}

void DataBufferGLES::MarkUsed()
{
    m_LastUseFrame = m_Pool.m_Frame;
}

bool DataBufferGLES::IsInUse() const
{
    return m_Pool.m_CompletedFrame < m_LastUseFrame && m_LastUseFrame <= m_Pool.m_Frame;
}

GlesBufferPool::GlesBufferPool(GlesApi& api, bool useFences)
    : m_Api(api),
      m_UseFences(useFences && GetGraphicsCaps().gles.hasSyncObjects && api.glFenceSync != nullptr),
      m_HasCopyBuffer(GetGraphicsCaps().gles.hasCopyBuffer && api.glCopyBufferSubData != nullptr),
      m_HasMapBufferRange(GetGraphicsCaps().gles.hasMapBufferRange && api.glMapBufferRange != nullptr)
{
}

GlesBufferPool::~GlesBufferPool()
{
    DestroyAll(true);
}

size_t GlesBufferPool::GetFreeCount(int usage) const
{
    return usage >= 0 && usage < kGlesBufferUsageCount ? m_Free[usage].size() : 0;
}

DataBufferGLES* GlesBufferPool::Acquire(uint64_t size, int usage, bool clear)
{
    const bool exact = IsGlesBufferUsageExact(usage);
    const uint64_t wanted = exact ? size : std::max(size, kGlesMinBufferSize);
    if (usage >= 0 && usage < kGlesBufferUsageCount)
    {
        std::multimap<uint64_t, DataBufferGLES*>& list = m_Free[usage];
        const auto found = list.lower_bound(wanted);
        const uint64_t limit = exact ? size : std::max(size * 3 / 2, kGlesMinBufferSize);
        if (found != list.end() && found->first <= limit)
        {
            DataBufferGLES* buffer = found->second;
            list.erase(found);
            if (clear)
            {
                buffer->EnsureAllocated(buffer->GetSize());
                buffer->Clear(0, size);
            }
            return buffer;
        }
    }
    return new DataBufferGLES(*this, wanted, usage, clear);
}

void GlesBufferPool::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->GetUsage() < 0 || buffer->GetUsage() >= kGlesBufferUsageCount)
    {
        delete buffer;
        return;
    }
    if (buffer->IsInUse())
        m_Pending.push_back(buffer);
    else
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
}

void GlesBufferPool::AdvanceFrame()
{
    if (m_UseFences)
    {
        // Fences are polled, never waited on: the oldest ones the GPU has passed move the completed frame.
        while (!m_Fences.empty())
        {
            const Fence& oldest = m_Fences.front();
            if (m_Api.glClientWaitSync(oldest.sync, 0, 0) != GL_ALREADY_SIGNALED)
                break;
            m_CompletedFrame = oldest.frame;
            m_Api.glDeleteSync(oldest.sync);
            m_Fences.pop_front();
        }
        m_Fences.push_back(Fence{m_Api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_Frame});
    }
    else
        ++m_CompletedFrame;
    ++m_Frame;
    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInUse())
        {
            ++i;
            continue;
        }
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
    }
    if (m_Frame % 10 == 0)
        Trim();
}

void GlesBufferPool::Trim()
{
    for (std::multimap<uint64_t, DataBufferGLES*>& list : m_Free)
        for (auto it = list.begin(); it != list.end();)
        {
            if (IsStale(m_Frame, *it->second) && !it->second->IsInUse())
            {
                delete it->second;
                it = list.erase(it);
            }
            else
                ++it;
        }
}

void GlesBufferPool::Forget()
{
    DestroyAll(false);
    m_Fences.clear();
}

void GlesBufferPool::DestroyAll(bool withGL)
{
    for (DataBufferGLES* buffer : m_Pending)
    {
        if (!withGL)
            buffer->ForgetGLName();
        delete buffer;
    }
    m_Pending.clear();
    for (std::multimap<uint64_t, DataBufferGLES*>& list : m_Free)
    {
        for (auto& entry : list)
        {
            if (!withGL)
                entry.second->ForgetGLName();
            delete entry.second;
        }
        list.clear();
    }
    if (withGL)
        for (const Fence& fence : m_Fences)
            m_Api.glDeleteSync(fence.sync);
    m_Fences.clear();
}
