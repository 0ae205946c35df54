#pragma once
// A vertex, index or compute buffer of the OpenGL ES back end. Its contents live in a pooled
// DataBufferGLES of the usage kind the descriptor asks for. A write of the whole buffer while the GPU may
// still read the current storage takes a fresh storage from the pool instead of waiting (the old one goes
// back to the pool until the GPU is done with it); a partial write keeps the storage, so the bytes outside
// the written range stay. Writes between BeginWrite and EndWrite go to a mapped range where GL maps
// buffers, else to a CPU copy that EndWrite uploads (OpenGL ES 2.0).
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesBufferPool.h"

class BufferGLES : public GfxBuffer
{
  public:
    BufferGLES(GlesBufferPool& pool, const GfxBufferDesc& desc, const void* initialData);
    ~BufferGLES() override;

    // The GL target a buffer of these target bits binds to for drawing.
    static GLenum TargetFor(uint32_t targetBits);
    // The pool usage kind of a descriptor: compute bits 9; index buffers 4 + usage mode (5 above mode 2);
    // vertex buffers the usage mode (1 above mode 3); otherwise 0.
    static int UsageKindFor(const GfxBufferDesc& desc);

    // The current storage's GL name (0 before any storage).
    GLuint GetGLName() const { return m_Storage != nullptr ? m_Storage->GetGLName() : 0; }
    GLenum GetGLTarget() const { return m_Target; }
    int GetUsageKind() const { return m_UsageKind; }
    DataBufferGLES* GetStorage() { return m_Storage; }
    // The 4-byte hidden counter of append and counter buffers (null for other buffers).
    DataBufferGLES* GetCounterStorage() { return m_CounterStorage; }
    // Replaces the whole contents (null data: storage only).
    void Update(const void* data);
    // A writable window of [offset, offset + size), null when out of range.
    void* BeginWrite(uint64_t offset, uint64_t size);
    // Keeps the first bytesWritten bytes of the open window (the rest of the window keeps its contents).
    void EndWrite(uint64_t bytesWritten);
    // The GPU reads the buffer in this frame.
    void MarkUsed();
    // Makes sure the slot holds a storage of at least `size` bytes that the GPU is not reading; a smaller
    // or busy one goes back to the pool.
    void EnsureStorage(DataBufferGLES*& slot, uint64_t size, int kind);

    // Compute buffers: the id the device finds them by (0 for other buffers), and where the hidden counter
    // lives while it is in the device's counter staging buffer.
    uint32_t GetComputeBufferID() const { return m_ComputeBufferID; }
    void SetComputeBufferID(uint32_t id) { m_ComputeBufferID = id; }
    int32_t counterSlot = -1;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;

  private:
    GlesBufferPool& m_Pool;
    DataBufferGLES* m_Storage = nullptr;
    DataBufferGLES* m_CounterStorage = nullptr;
    GLenum m_Target;
    int m_UsageKind;
    std::vector<uint8_t> m_Shadow;
    bool m_Mapped = false;
    uint64_t m_WriteOffset = 0;
    uint64_t m_WriteSize = 0;
    bool m_Writing = false;
    uint32_t m_ComputeBufferID = 0;
};
