#pragma once
// A typed GPU buffer of fixed element count and stride that compute kernels read and write, that scripts
// fill and read back, and whose hidden counter can be set and copied. Everything else names it through its
// device buffer's compute buffer id. The buffer is reference counted: the script object holds one
// reference and every command buffer that names it by pointer holds another, so its device buffer lives
// as long as any of them may still use it.
#include <cstdint>
#include "Runtime/Utilities/ThreadSharedObject.h"

class GfxBuffer;

// Type bits of a compute buffer.
enum ComputeBufferType : uint32_t
{
    kComputeBufferDefault = 0,
    kComputeBufferRaw = 1,
    kComputeBufferAppend = 2,
    kComputeBufferCounter = 4,
    kComputeBufferIndirectArguments = 256,
};

inline constexpr char kCopyCountMisalignedOffset[] = "dstOffsetBytes must be a multiple of 4";

class ComputeBuffer : public ThreadSharedObject<ComputeBuffer>
{
  public:
    // Creates the device buffer unless the device has no compute support (the buffer is then an empty
    // shell: every data operation does nothing).
    ComputeBuffer(MemLabelId label, uint64_t count, uint64_t stride, uint32_t type);
    ~ComputeBuffer();
    static ComputeBuffer* Create(uint64_t count, uint64_t stride, uint32_t type);

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    GfxBuffer* GetGpuBuffer() const { return m_GpuBuffer; }
    // The device buffer's id (0 without one).
    uint32_t GetBufferID() const;
    bool HasCounter() const { return (m_Type & (kComputeBufferAppend | kComputeBufferCounter)) != 0; }

    // Whole elements inside the buffer: the offset must be a multiple of the stride below the size; the
    // byte count is cut at the end and to whole elements. Anything else does nothing.
    void SetData(const void* source, uint64_t byteCount, uint64_t destinationOffset);
    void GetData(void* destination, uint64_t byteCount, uint64_t sourceOffset) const;
    // Only append and counter buffers have a counter.
    void SetCounterValue(uint32_t value);
    // Copies the source's counter into the destination at the byte offset (a misaligned offset is warned
    // about and the copy still runs).
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

  private:
    bool ClampRange(uint64_t& byteCount, uint64_t offset) const;
    uint64_t m_Count;
    uint64_t m_Stride;
    uint32_t m_Type;
    GfxBuffer* m_GpuBuffer = nullptr;
};
