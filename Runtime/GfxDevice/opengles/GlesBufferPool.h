#pragma once
// GL buffer objects of the OpenGL ES back end and the pool that recycles them. Engine buffers never create
// and delete GL buffers one by one: they acquire a DataBufferGLES of a usage kind and size from the
// device's GlesBufferPool and give it back. A returned buffer the GPU may still read stays pending until
// the frames that used it are known to be finished (fence syncs where the context has them, else a fixed
// lag), so a buffer is never written while the GPU reads it: its holder takes a fresh one instead
// (renaming). Buffers unused for a while are deleted every tenth frame.
#include <cstdint>
#include <list>
#include <map>
#include <vector>
#include "Runtime/GfxDevice/opengles/GlesApi.h"

enum GlesBufferUsage : int32_t
{
    kGlesBufferStaticVertex = 0,
    kGlesBufferDynamicVertex = 1,
    kGlesBufferStreamVertex = 2,
    kGlesBufferGpuWrittenVertex = 3, // transform feedback output
    kGlesBufferStaticIndex = 4,
    kGlesBufferDynamicIndex = 5,
    kGlesBufferStreamIndex = 6,
    kGlesBufferStaticGeneric = 7,
    kGlesBufferUniform = 8,
    kGlesBufferCompute = 9,
    kGlesBufferCounterScratch = 10,
};
inline constexpr int kGlesBufferUsageCount = 11;
// Buffers of the non-exact kinds are never smaller than this.
inline constexpr uint64_t kGlesMinBufferSize = 64;

// The GL usage hint of a kind; GL_DYNAMIC_DRAW for a kind outside the table.
GLenum GetGlesBufferUsageHint(int usage);
// Whether buffers of the kind are recycled only at their exact size (dynamic vertex and index, compute).
bool IsGlesBufferUsageExact(int usage);

class GlesBufferPool;

class DataBufferGLES
{
  public:
    // An invalid kind is reported and the buffer works as GL_DYNAMIC_DRAW. With `clear` the storage is
    // allocated at once and zero-filled.
    DataBufferGLES(GlesBufferPool& pool, uint64_t size, int usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    GLuint GetGLName() const { return m_Name; }
    uint64_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    GLenum GetUsageHint() const { return m_UsageHint; }
    bool IsAllocated() const { return m_Allocated; }
    uint32_t GetLastUseFrame() const { return m_LastUseFrame; }
    uint32_t GetLastWriteFrame() const { return m_LastWriteFrame; }

    // (Re)specifies the storage with `size` bytes (data may be null); an existing GL buffer is re-specified,
    // so the driver orphans its old storage.
    void Allocate(uint64_t size, const void* data);
    void EnsureAllocated(uint64_t size);
    // Writes [offset, offset + size). On a buffer without storage a write of the whole buffer is one
    // glBufferData; otherwise the storage is made first and the bytes go in with glBufferSubData. False
    // (nothing written) for a range outside the buffer.
    bool Upload(uint64_t offset, uint64_t size, const void* data);
    // Null for a range outside the buffer or where GL cannot map buffers.
    void* Map(uint64_t offset, uint64_t length, GLbitfield access);
    void FlushMapped(uint64_t offset, uint64_t length);
    // False when GL reports the mapped contents lost.
    bool Unmap();
    bool CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    // Zero-fills [offset, offset + length).
    void Clear(uint64_t offset, uint64_t length);
    void MarkWritten();
    // The GPU reads the buffer in the current frame.
    void MarkUsed();
    bool IsInUse() const;
    // Drops the GL name without a GL call (the context is gone).
    void ForgetGLName() { m_Name = 0; }

  private:
    friend class GlesBufferPool;
    GLenum BindForUpdate();

    GlesBufferPool& m_Pool;
    GLuint m_Name = 0;
    uint64_t m_Size;
    int m_Usage;
    GLenum m_UsageHint;
    bool m_Allocated = false;
    bool m_ReadOnlyMap = false;
    GLenum m_MappedTarget = 0;
    uint32_t m_AllocationFrame = 0;
    uint32_t m_LastWriteFrame = 0;
    uint32_t m_LastUseFrame = 0;
};

class GlesBufferPool
{
  public:
    // Fence syncs decide when the GPU finished a frame where `useFences` is set and the capability record
    // says the context has them; otherwise a buffer is free four frames after its last use. Copies and
    // mapping follow the capability record too (an entry point can exist above the context's level).
    explicit GlesBufferPool(GlesApi& api, bool useFences = true);
    // Deletes every pending and free buffer (the context must be current).
    ~GlesBufferPool();
    GlesBufferPool(const GlesBufferPool&) = delete;
    GlesBufferPool& operator=(const GlesBufferPool&) = delete;

    GlesApi& GetApi() { return m_Api; }
    uint32_t GetFrame() const { return m_Frame; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }

    // A free buffer of the kind that fits `size` (exact kinds: exactly; others: at least max(size, 64) and
    // at most max(size * 3 / 2, 64)), else a new one. With `clear` its first `size` bytes are zero.
    DataBufferGLES* Acquire(uint64_t size, int usage, bool clear);
    // Takes a buffer back: free at once when the GPU is done with it, else pending. Null is ignored.
    void Release(DataBufferGLES* buffer);
    // Once per frame: learns which frames the GPU finished, frees pending buffers no longer in use, and
    // every tenth frame deletes free buffers that went unused long enough (the larger, the sooner).
    void AdvanceFrame();
    // Destroys every pending and free buffer without GL calls (the context was lost).
    void Forget();

    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount(int usage) const;
    size_t GetFenceCount() const { return m_Fences.size(); }

  private:
    friend class DataBufferGLES;
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };
    void Trim();
    void DestroyAll(bool withGL);

    GlesApi& m_Api;
    bool m_UseFences;
    bool m_HasCopyBuffer;
    bool m_HasMapBufferRange;
    uint32_t m_Frame = 4;
    uint32_t m_CompletedFrame = 0;
    std::vector<DataBufferGLES*> m_Pending;
    std::multimap<uint64_t, DataBufferGLES*> m_Free[kGlesBufferUsageCount];
    std::list<Fence> m_Fences;
};
