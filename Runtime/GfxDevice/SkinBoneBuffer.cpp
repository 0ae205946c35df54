#include "Runtime/GfxDevice/SkinBoneBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void SkinBoneBuffer::Update(uint32_t boneCount, const void* boneMatrices)
{
    if (m_Buffer == nullptr || m_BoneCount != boneCount)
    {
        Release();
        GfxBufferDesc desc;
        desc.size = static_cast<uint64_t>(boneCount) * 64;
        desc.stride = 64;
        desc.target = kGfxBufferTargetStructured;
        desc.usage = 0;
        desc.computeBufferID = m_Device.CreateComputeBufferID();
        m_Buffer = m_Device.CreateBuffer(desc, nullptr, 0);
        m_BoneCount = boneCount;
    }
    if (m_Buffer != nullptr)
        m_Device.UpdateBuffer(m_Buffer, boneMatrices, 0);
}

void SkinBoneBuffer::Release()
{
    if (m_Buffer == nullptr)
        return;
    m_Device.DeleteBuffer(m_Buffer);
    m_Buffer = nullptr;
}
