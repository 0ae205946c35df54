#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererSkinnedMesh)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    SkinnedMeshRendererManager::Get().SetDirty(*this);
    m_AABB = AABB(Vector3f::zero, Vector3f::zero);
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
}

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
    UpdateManagerMembership();
}

void SkinnedMeshRenderer::Deactivate(DeactivateOperation mode)
{
    Super::Deactivate(mode);
    SkinnedMeshRendererManager::Get().RemoveRenderer(*this);
}

void SkinnedMeshRenderer::CleanupBeforeDelete()
{
    SkinnedMeshRendererManager::Get().RemoveRenderer(*this);
    m_CachedMesh = nullptr;
    Super::CleanupBeforeDelete();
}

void SkinnedMeshRenderer::SetEnabled(bool enabled)
{
    Super::SetEnabled(enabled);
    UpdateManagerMembership();
}

void SkinnedMeshRenderer::UpdateManagerMembership()
{
    if (m_Enabled && GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
        SkinnedMeshRendererManager::Get().AddRenderer(*this);
    else
        SkinnedMeshRendererManager::Get().RemoveRenderer(*this);
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    m_CachedMesh = m_Mesh;
    m_BlendShapeChannelCount = m_CachedMesh != nullptr
                                   ? static_cast<uint32_t>(m_CachedMesh->GetBlendShapeData().channels.size())
                                   : 0;
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh;
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    SkinnedMeshRendererManager::Get().SetDirty(*this);
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& bones)
{
    SkinnedMeshRendererManager::Get().SetDirty(*this);
    m_Bones.clear();
    for (Transform* bone : bones)
        m_Bones.push_back(PPtr<Transform>(bone));
}

Transform* SkinnedMeshRenderer::GetRootBone() const
{
    return m_RootBone;
}

void SkinnedMeshRenderer::SetRootBone(Transform* root)
{
    m_RootBone = root;
    SkinnedMeshRendererManager::Get().SetDirty(*this);
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& bounds)
{
    m_AABB = bounds;
    m_DirtyAABB = false;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    const uint32_t i = static_cast<uint32_t>(index);
    return i < m_BlendShapeWeights.size() && i < m_BlendShapeChannelCount ? m_BlendShapeWeights[i] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    const uint32_t i = static_cast<uint32_t>(index);
    if (i >= m_BlendShapeChannelCount)
    {
        ErrorString(
            FormatString("Array index (%d) is out of bounds (size=%d)", index, int(m_BlendShapeChannelCount))
                .c_str());
        return;
    }
    if (i >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized(m_BlendShapeChannelCount, 0.0f);
    m_BlendShapeWeights[i] = weight;
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    return m_Quality == 1 || m_Quality == 2 || m_Quality == 4 ? m_Quality : 4;
}

const Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    if (const Transform* root = m_RootBone)
        return root;
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<const Transform*>(gameObject->GetTransformComponent())
                                 : nullptr;
}

bool SkinnedMeshRenderer::SkinNow(dynamic_array<uint8_t>& output, uint32_t& stride)
{
    UpdateCachedMesh();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    const VertexData& data = mesh->GetVertexData();
    const uint32_t vertexCount = mesh->GetVertexCount();
    const ChannelInfo& position = data.GetChannel(0);
    if (data.GetDataPtr() == nullptr || vertexCount == 0 || position.stream != 0 || position.format != 0 ||
        position.dimension < 3)
        return false;
    stride = data.GetStream(0).stride;
    output.resize_uninitialized(size_t(stride) * vertexCount);
    const uint8_t* input = data.GetDataPtr() + data.GetStream(0).offset;

    // Bones only when every bind pose has a bone and every weight's bone index is one of them.
    const SharedMeshData& shared = mesh->GetSharedMeshData();
    const int bindposes = static_cast<int>(mesh->GetBindposeCount());
    int boneCount = 0;
    if (bindposes > 0 && size_t(bindposes) == m_Bones.size() && mesh->GetBoneWeightCount() == vertexCount &&
        mesh->GetMaxBoneIndex(bindposes))
        boneCount = bindposes;
    const int blendCount = static_cast<int>(m_BlendShapeChannelCount);
    if (boneCount == 0 && blendCount == 0)
    {
        std::memcpy(output.data(), input, output.size());
        return true;
    }

    SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, blendCount);
    const Transform* root = GetActualRootBone();
    const Matrix4x4f rootInverse =
        root != nullptr ? root->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    for (int b = 0; b < boneCount; ++b)
    {
        const Transform* bone = m_Bones[size_t(b)];
        if (bone == nullptr)
        {
            info->cachedPose[b] = Matrix4x4f::identity; // a missing bone leaves its vertices at the bind pose
            continue;
        }
        Matrix4x4f boneToRoot;
        MultiplyMatrices4x4(rootInverse, bone->GetLocalToWorldMatrix(), boneToRoot);
        MultiplyMatrices4x4(boneToRoot, shared.m_BindPose[size_t(b)], info->cachedPose[b]);
    }
    for (int c = 0; c < blendCount; ++c)
        info->blendshapeWeights[c] = GetBlendShapeWeight(c);
    info->blendshapes = blendCount != 0 ? &mesh->GetBlendShapeData() : nullptr;
    info->bonesPerVertex = GetBonesPerVertex();
    info->influences = boneCount != 0 ? mesh->GetSkinInfluence(info->bonesPerVertex) : nullptr;
    if (boneCount != 0 && info->influences == nullptr)
        info->boneCount = 0;
    info->input = input;
    info->output = output.data();
    info->inStride = info->outStride = int32_t(stride);
    SetSkinnedChannels(*info, data);
    info->vertexCount = int32_t(vertexCount);
    DeformSkinnedMesh(*info);
    SkinMeshInfo::Release(info);
    SkinnedMeshRendererManager::Get().ClearDirty(*this);
    return true;
}

void SkinnedMeshRenderer::BakeMesh(Mesh* target)
{
    Mesh* source = GetMesh();
    if (target == nullptr || source == nullptr || target == source)
        return;
    // The result is in the renderer's own space.
    const PPtr<Transform> savedRoot = m_RootBone;
    m_RootBone = PPtr<Transform>();
    dynamic_array<uint8_t> skinned(kMemTempAlloc);
    uint32_t stride = 0;
    const bool skinnedOk = SkinNow(skinned, stride);
    m_RootBone = savedRoot;
    if (!skinnedOk)
        return;
    target->CopyTransformed(*source, Matrix4x4f::identity);
    const uint32_t count = source->GetVertexCount();
    const VertexData& data = source->GetVertexData();
    auto extract = [&](int channel, int floats, std::vector<float>& out)
    {
        out.resize(size_t(count) * floats);
        const uint32_t offset = data.GetChannel(channel).offset;
        for (uint32_t v = 0; v < count; ++v)
            std::memcpy(&out[size_t(v) * floats], skinned.data() + size_t(v) * stride + offset,
                        sizeof(float) * floats);
    };
    std::vector<float> values;
    extract(0, 3, values);
    target->SetVertices(reinterpret_cast<const Vector3f*>(values.data()), count);
    const ChannelInfo& normal = data.GetChannel(1);
    if (normal.dimension >= 3 && normal.format == 0 && normal.stream == 0)
    {
        extract(1, 3, values);
        target->SetNormals(reinterpret_cast<const Vector3f*>(values.data()), count);
    }
    const ChannelInfo& tangent = data.GetChannel(7);
    if (tangent.dimension == 4 && tangent.format == 0 && tangent.stream == 0)
    {
        extract(7, 4, values);
        target->SetTangents(values.data(), count);
    }
    target->SetBoneWeights(nullptr, 0);
    target->SetBindposes(nullptr, 0);
    target->SetBlendShapeData(BlendShapeData());
    target->RecalculateBounds();
}

bool SkinnedMeshRenderer::Draw(GfxDevice& device, int materialIndex, uint32_t channels)
{
    // Skinned geometry reaches the device through the skinned render node, not the plain mesh draw.
    return false;
}

template <class TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality");
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones");
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Align();
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)
