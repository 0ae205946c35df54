#pragma once
// The device's constant buffers: one pooled uniform buffer per (constant buffer id, size) with a CPU copy
// of its contents. Writes compare with the copy and mark the buffer dirty only when bytes change; Apply
// uploads the dirty buffers (into a fresh pooled buffer when the GPU may still read the old one) and binds
// every buffer that has a binding point.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesBufferPool.h"

class GlesConstantBufferSet
{
  public:
    GlesConstantBufferSet() = default;
    GlesConstantBufferSet(const GlesConstantBufferSet&) = delete;
    GlesConstantBufferSet& operator=(const GlesConstantBufferSet&) = delete;

    static uint64_t Key(uint32_t id, uint32_t size) { return static_cast<uint64_t>(size) << 32 | id; }
    // The index of the buffer of this id and size, made (zero-filled, unbound) on first use; -1 for size 0.
    int FindOrCreate(uint32_t id, uint32_t size);
    int Find(uint32_t id, uint32_t size) const;
    // Copies `size` bytes to `offset`; false (nothing written) when the range is outside the buffer.
    // Marks the buffer dirty when the bytes differ.
    bool Write(int index, uint32_t offset, const void* data, uint32_t size);
    // Binding point of the buffer (-1: not bound by Apply).
    void SetBinding(int index, int binding);
    // Uploads dirty buffers and binds the bound ones; answers how many were uploaded.
    int Apply(GlesBufferPool& pool);
    // The GPU reads every bound buffer in this frame.
    void MarkUsed();
    // Gives the buffers back to the pool and forgets every entry.
    void Release(GlesBufferPool& pool);
    size_t GetCount() const { return m_Entries.size(); }
    bool IsDirty(int index) const { return m_Entries[static_cast<size_t>(index)].dirty; }
    // The GL buffer the entry's contents are in (0 before its first upload).
    GLuint GetGLName(int index) const
    {
        const DataBufferGLES* buffer = m_Entries[static_cast<size_t>(index)].buffer;
        return buffer != nullptr ? buffer->GetGLName() : 0;
    }
    const std::vector<uint8_t>& GetData(int index) const
    {
        return m_Entries[static_cast<size_t>(index)].data;
    }

  private:
    struct Entry
    {
        uint64_t key;
        std::vector<uint8_t> data;
        DataBufferGLES* buffer = nullptr;
        int16_t binding = -1;
        bool dirty = true;
    };
    std::vector<Entry> m_Entries;
};
