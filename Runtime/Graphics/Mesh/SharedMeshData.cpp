#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

SharedMeshData::SharedMeshData(MemLabelId label) : m_Label(label), m_SubMeshes(label), m_Skin2(label), m_Skin1(label)
{
}

void DestroySharedMeshData(SharedMeshData* data)
{
    const MemLabelId label = data->m_Label;
    data->~SharedMeshData();
    VELMO_FREE(label, data);
}

void SharedMeshData::Release()
{
    // Acquire-release: every other holder's accesses happen before the destruction.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DestroySharedMeshData(this);
}

SharedMeshData* SharedMeshData::Clone(MemLabelId label) const
{
    SharedMeshData* copy = VELMO_NEW_ALIGNED(SharedMeshData, label, 16)(label);
    copy->m_VertexData.CopyConvert(m_VertexData, m_VertexData.GetChannelMask());
    if (!m_VertexData.GetDataPtr())
        copy->m_VertexData.FreeData(); // a mesh whose CPU copy was dropped stays without one
    copy->m_IndexBuffer = m_IndexBuffer;
    copy->m_SubMeshes = m_SubMeshes;
    copy->m_BindPose = m_BindPose;
    copy->m_Skin = m_Skin;
    copy->m_Skin2 = m_Skin2;
    copy->m_Skin1 = m_Skin1;
    copy->m_IndexFormat = m_IndexFormat;
    return copy;
}

uint32_t SharedMeshData::GetIndex(size_t byteOffset) const
{
    if (m_IndexFormat == kMeshIndexFormat32)
    {
        uint32_t value;
        std::memcpy(&value, m_IndexBuffer.data() + byteOffset, 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, m_IndexBuffer.data() + byteOffset, 2);
    return value;
}
