#include "Runtime/GfxDevice/opengles/GlesConstantBuffers.h"

#include <cstring>

int GlesConstantBufferSet::Find(uint32_t id, uint32_t size) const
{
    const uint64_t key = Key(id, size);
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].key == key)
            return static_cast<int>(i);
    return -1;
}

int GlesConstantBufferSet::FindOrCreate(uint32_t id, uint32_t size)
{
    if (size == 0)
        return -1;
    const int found = Find(id, size);
    if (found >= 0)
        return found;
    Entry entry;
    entry.key = Key(id, size);
    entry.data.assign(size, 0);
    m_Entries.push_back(std::move(entry));
    return static_cast<int>(m_Entries.size() - 1);
}

bool GlesConstantBufferSet::Write(int index, uint32_t offset, const void* data, uint32_t size)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size() || data == nullptr)
        return false;
    Entry& entry = m_Entries[static_cast<size_t>(index)];
    if (offset > entry.data.size() || size > entry.data.size() - offset)
        return false;
    if (std::memcmp(entry.data.data() + offset, data, size) != 0)
    {
        std::memcpy(entry.data.data() + offset, data, size);
        entry.dirty = true;
    }
    return true;
}

void GlesConstantBufferSet::SetBinding(int index, int binding)
{
    if (index >= 0 && static_cast<size_t>(index) < m_Entries.size())
        m_Entries[static_cast<size_t>(index)].binding = static_cast<int16_t>(binding);
}

int GlesConstantBufferSet::Apply(GlesBufferPool& pool)
{
    GlesApi& api = pool.GetApi();
    if (api.glBindBufferBase == nullptr)
        return 0;
    int uploads = 0;
    for (Entry& entry : m_Entries)
    {
        if (entry.binding < 0)
            continue;
        if (entry.buffer == nullptr || entry.dirty)
        {
            // Renaming: new contents never go into a buffer the GPU may still read.
            if (entry.buffer != nullptr && entry.buffer->IsInUse())
            {
                pool.Release(entry.buffer);
                entry.buffer = nullptr;
            }
            if (entry.buffer == nullptr)
                entry.buffer = pool.Acquire(entry.data.size(), kGlesBufferUniform, false);
            entry.buffer->Upload(0, entry.data.size(), entry.data.data());
            entry.dirty = false;
            ++uploads;
        }
        api.glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(entry.binding),
                             entry.buffer->GetGLName());
    }
    return uploads;
}

void GlesConstantBufferSet::MarkUsed()
{
    for (Entry& entry : m_Entries)
        if (entry.buffer != nullptr && entry.binding >= 0)
            entry.buffer->MarkUsed();
}

void GlesConstantBufferSet::Release(GlesBufferPool& pool)
{
    for (Entry& entry : m_Entries)
        pool.Release(entry.buffer);
    m_Entries.clear();
}
