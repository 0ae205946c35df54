#include "Runtime/Graphics/Renderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AABBUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Rendering/RendererCullingScene.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

Renderer::Renderer(MemLabelId label, ObjectCreationMode mode, int rendererType)
    : Velmo::Component(label, mode), BaseRenderer(rendererType)
{
}

Renderer::~Renderer() = default;

void Renderer::CleanupBeforeDelete()
{
    GetRendererCullingScene().Remove(this);
    Super::CleanupBeforeDelete();
}

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateSceneMembership();
}

void Renderer::Deactivate(DeactivateOperation mode)
{
    Super::Deactivate(mode);
    GetRendererCullingScene().Remove(this);
}

void Renderer::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    UpdateSceneMembership();
}

void Renderer::UpdateSceneMembership()
{
    const bool wanted = m_Enabled && GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy();
    if (wanted)
    {
        GetRendererCullingScene().Add(this);
        UpdateTransformInfo();
    }
    else
        GetRendererCullingScene().Remove(this);
}

void Renderer::UpdateTransformInfo()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (const Transform* transform = static_cast<const Transform*>(gameObject->GetTransformComponent()))
        m_Transform = transform->GetLocalToWorldMatrix();
    m_Layer = static_cast<int32_t>(gameObject->GetLayer());
    m_LocalBounds = ComputeLocalBounds();
    m_ReceiveShadows = m_ReceiveShadowsStored;
    m_ShadowCasting = m_CastShadows;
}

Material* Renderer::GetMaterial(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return nullptr;
    return m_Materials[index];
}

int32_t Renderer::GetMaterialID(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return 0;
    return m_Materials[index].GetInstanceID();
}

void Renderer::SetMaterial(Material* material, int index)
{
    if (index < 0 || index >= GetMaterialCount())
    {
        ErrorStringObject(
            FormatString("Renderer material index %d is out of range (the renderer has %d materials)", index,
                         GetMaterialCount())
                .c_str(),
            GetInstanceID());
        return;
    }
    m_Materials[index] = material;
}

void Renderer::SetMaterialCount(int count)
{
    m_Materials.resize(count < 0 ? 0 : static_cast<size_t>(count));
}

void Renderer::SetMaterials(const std::vector<Material*>& materials)
{
    m_Materials.clear();
    for (Material* material : materials)
        m_Materials.emplace_back(material);
}

template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadowsStored, "m_ReceiveShadows");
    transfer.Align();
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Renderer)
