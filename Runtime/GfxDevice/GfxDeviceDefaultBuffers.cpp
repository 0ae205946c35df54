// The two default vertex buffers of a device.
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr uint32_t kDefaultElementSize[2] = {16, 28};

// One element of a kind: kind 0 the bytes below, kind 1 the floats 0, 0, -1, 1, 0, 0, -1.
void WriteDefaultElement(int32_t kind, uint8_t* destination)
{
    if (kind == 0)
    {
        const uint8_t bytes[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0};
        memcpy(destination, bytes, sizeof(bytes));
        return;
    }
    const float floats[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    memcpy(destination, floats, sizeof(floats));
}

uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t power = 1;
    while (power < value && power < 0x80000000u)
        power <<= 1;
    return power;
}
} // namespace

GfxBuffer* GfxDevice::CreateDefaultVertexBuffer(int32_t kind, uint32_t elements)
{
    const uint32_t elementSize = kDefaultElementSize[kind];
    std::vector<uint8_t> data(static_cast<size_t>(elements) * elementSize);
    for (uint32_t i = 0; i < elements; ++i)
        WriteDefaultElement(kind, &data[static_cast<size_t>(i) * elementSize]);
    GfxBufferDesc desc;
    desc.size = data.size();
    desc.target = kGfxBufferTargetVertex;
    desc.defaultBuffer = 1;
    desc.stride = elementSize;
    m_DefaultVertexCounts[kind] = elements;
    return CreateBuffer(desc, data.data(), 0);
}

void GfxDevice::CreateDefaultVertexBuffers()
{
    for (int32_t kind = 0; kind < 2; ++kind)
        if (m_DefaultVertexBuffers[kind] == nullptr)
            m_DefaultVertexBuffers[kind] = CreateDefaultVertexBuffer(kind, 1);
}

void GfxDevice::ReleaseDefaultVertexBuffers()
{
    for (int32_t kind = 0; kind < 2; ++kind)
    {
        if (m_DefaultVertexBuffers[kind] != nullptr)
            DeleteBuffer(m_DefaultVertexBuffers[kind]);
        m_DefaultVertexBuffers[kind] = nullptr;
        m_DefaultVertexCounts[kind] = 0;
    }
}

GfxBuffer* GfxDevice::GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t* stride)
{
    if (kind < 0 || kind > 1)
    {
        *stride = 0;
        return nullptr;
    }
    if (GetGraphicsCaps().hasStaticDefaultVertexBuffers)
    {
        if (m_DefaultVertexBuffers[kind] == nullptr)
            m_DefaultVertexBuffers[kind] = CreateDefaultVertexBuffer(kind, 1);
        *stride = 0;
        return m_DefaultVertexBuffers[kind];
    }
    const uint32_t needed = vertexCount > 1 ? vertexCount : 1;
    if (m_DefaultVertexBuffers[kind] == nullptr || m_DefaultVertexCounts[kind] < needed)
    {
        if (m_DefaultVertexBuffers[kind] != nullptr)
            DeleteBuffer(m_DefaultVertexBuffers[kind]);
        m_DefaultVertexBuffers[kind] = CreateDefaultVertexBuffer(kind, NextPowerOfTwo(needed));
    }
    *stride = kDefaultElementSize[kind];
    return m_DefaultVertexBuffers[kind];
}
