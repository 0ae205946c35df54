#include "Runtime/Graphics/Renderers/BillboardRenderer.h"
#include <cmath>
#include <numbers>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/BillboardDraw.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

BillboardRenderer::BillboardRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererBillboard)
{
    m_CastShadows = 0;
    m_ReceiveShadowsStored = false;
}

BillboardRenderer::~BillboardRenderer() = default;

void BillboardRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RefreshBillboard();
}

void BillboardRenderer::CleanupBeforeDelete()
{
    if (m_CurrentAsset != nullptr)
        m_CurrentAsset->RemoveUser(this);
    m_CurrentAsset = nullptr;
    Super::CleanupBeforeDelete();
}

void BillboardRenderer::SetBillboard(BillboardAsset* asset)
{
    if (m_Billboard.GetInstanceID() == (asset != nullptr ? asset->GetInstanceID() : 0))
        return;
    m_Billboard = asset;
    RefreshBillboard();
}

void BillboardRenderer::RefreshBillboard()
{
    BillboardAsset* asset = m_Billboard;
    if (asset == m_CurrentAsset)
        return;
    if (m_CurrentAsset != nullptr)
        m_CurrentAsset->RemoveUser(this);
    m_CurrentAsset = asset;
    if (asset != nullptr)
        asset->AddUser(this);
    OnBillboardAssetChanged();
}

void BillboardRenderer::OnBillboardAssetDeleted()
{
    m_CurrentAsset = nullptr;
    OnBillboardAssetChanged();
}

void BillboardRenderer::OnBillboardAssetChanged()
{
    m_LocalBounds = ComputeLocalBounds();
}

AABB BillboardRenderer::ComputeLocalBounds() const
{
    return m_CurrentAsset != nullptr ? m_CurrentAsset->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
}

BillboardInstance BillboardRenderer::GetInstance() const
{
    BillboardInstance instance;
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform =
        gameObject != nullptr ? static_cast<const Transform*>(gameObject->GetTransformComponent()) : nullptr;
    if (transform == nullptr)
        return instance;
    instance.position = transform->GetPosition();
    const Vector3f scale = transform->GetLossyScale();
    instance.scaleX = scale.x;
    instance.scaleY = scale.y;
    const float yaw = QuaternionToEuler(transform->GetRotation(), 4).y;
    const float turn = 2.0f * std::numbers::pi_v<float>;
    instance.rotation = yaw - std::floor(yaw / turn) * turn;
    return instance;
}

bool BillboardRenderer::Draw(GfxDevice& device, int materialIndex, uint32_t channels)
{
    if (m_CurrentAsset == nullptr)
        return false;
    BillboardData* data = m_CurrentAsset->AcquireData();
    BillboardInstance instance = GetInstance();
    instance.data = data;
    const bool drawn = DrawBillboards(device, &instance, 1) > 0;
    data->Release();
    return drawn;
}

template <class TransferFunction> void BillboardRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Billboard, "m_Billboard");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(BillboardRenderer)
