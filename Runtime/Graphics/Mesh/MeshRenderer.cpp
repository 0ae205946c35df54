#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshGPUData.h"
#include "Runtime/Serialize/TransferFunctions.h"

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh)
{
}

Mesh* MeshRenderer::GetMesh() const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    const MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
    return filter != nullptr ? filter->GetSharedMesh() : nullptr;
}

AABB MeshRenderer::ComputeLocalBounds() const
{
    const Mesh* mesh = GetMesh();
    return mesh != nullptr ? mesh->GetBounds() : AABB();
}

bool MeshRenderer::Draw(GfxDevice& device, int materialIndex, uint32_t channels)
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetVertexCount() == 0)
        return false;
    const uint32_t subMesh =
        std::min<uint32_t>(static_cast<uint32_t>(materialIndex), mesh->GetSubMeshCount() - 1);
    MeshBuffers buffers;
    if (!mesh->GetMeshBuffers(device, channels, buffers))
        return false;
    const GfxDrawRange range = mesh->GetSubMeshDrawRange(subMesh, false);
    device.DrawBuffers(buffers.indexBuffer, mesh->GetIndexFormat(), buffers.streams,
                       static_cast<int32_t>(buffers.streamCount), &range, 1, buffers.declaration, channels);
    return true;
}

template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
