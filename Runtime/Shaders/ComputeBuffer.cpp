#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Device buffer targets from the type bits.
uint32_t ComputeBufferTargetBits(uint32_t type)
{
    uint32_t bits = 0;
    if (type & kComputeBufferRaw)
        bits |= kGfxBufferTargetRaw;
    if (type & kComputeBufferAppend)
        bits |= kGfxBufferTargetAppend;
    if (type & kComputeBufferCounter)
        bits |= kGfxBufferTargetCounter;
    if (type & kComputeBufferIndirectArguments)
        bits |= kGfxBufferTargetIndirectArgs;
    if ((type & (kComputeBufferRaw | kComputeBufferIndirectArguments)) == 0)
        bits |= kGfxBufferTargetStructured;
    return bits;
}
} // namespace

ComputeBuffer::ComputeBuffer(MemLabelId label, uint64_t count, uint64_t stride, uint32_t type)
    : ThreadSharedObject<ComputeBuffer>(label), m_Count(count), m_Stride(stride), m_Type(type)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || (GetGraphicsCaps().shaderCaps & kShaderCapsCompute) == 0)
        return;
    // A size that does not fit 64 bits (counts and strides come from scripts) makes no device buffer.
    if (stride != 0 && count > ~uint64_t(0) / stride)
        return;
    GfxBufferDesc desc;
    desc.size = count * stride;
    desc.target = ComputeBufferTargetBits(type);
    desc.stride = static_cast<uint32_t>(stride);
    desc.computeBufferID = GetRealGfxDevice().CreateComputeBufferID();
    m_GpuBuffer = device->CreateBuffer(desc, nullptr, 0);
}

ComputeBuffer::~ComputeBuffer()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_GpuBuffer != nullptr && device != nullptr)
        device->DeleteBuffer(m_GpuBuffer);
    m_GpuBuffer = nullptr;
}

ComputeBuffer* ComputeBuffer::Create(uint64_t count, uint64_t stride, uint32_t type)
{
    return VELMO_NEW(ComputeBuffer, kMemGfxDevice)(kMemGfxDevice, count, stride, type);
}

uint32_t ComputeBuffer::GetBufferID() const
{
    return m_GpuBuffer != nullptr ? m_GpuBuffer->GetDesc().computeBufferID : 0;
}

bool ComputeBuffer::ClampRange(uint64_t& byteCount, uint64_t offset) const
{
    if (byteCount == 0 || GetBufferID() == 0 || m_Stride == 0)
        return false;
    const uint64_t size = m_Count * m_Stride;
    if (offset >= size || offset % m_Stride != 0)
        return false;
    if (byteCount > size - offset)
        byteCount = size - offset;
    byteCount -= byteCount % m_Stride;
    return byteCount != 0;
}

void ComputeBuffer::SetData(const void* source, uint64_t byteCount, uint64_t destinationOffset)
{
    if (source == nullptr || !ClampRange(byteCount, destinationOffset))
        return;
    GetGfxDevice().SetComputeBufferData(m_GpuBuffer, source, byteCount, destinationOffset);
}

void ComputeBuffer::GetData(void* destination, uint64_t byteCount, uint64_t sourceOffset) const
{
    if (destination == nullptr || !ClampRange(byteCount, sourceOffset))
        return;
    GetGfxDevice().GetComputeBufferData(m_GpuBuffer, destination, byteCount, sourceOffset);
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (GetBufferID() != 0 && HasCounter())
        GetGfxDevice().SetComputeBufferCounterValue(m_GpuBuffer, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || source->GetBufferID() == 0 ||
        destination->GetBufferID() == 0)
        return;
    if (destinationOffset % 4 != 0)
        WarningString(kCopyCountMisalignedOffset);
    if (source->HasCounter())
        GetGfxDevice().CopyComputeBufferCount(source->m_GpuBuffer, destination->m_GpuBuffer,
                                              destinationOffset);
}
