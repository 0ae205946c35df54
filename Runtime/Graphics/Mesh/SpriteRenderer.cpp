#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SpriteRenderNode.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The private render data of every live sprite renderer (their device buffers go with the device).
std::vector<SpriteRenderData*>& SlicedRenderDataList()
{
    static std::vector<SpriteRenderData*> list;
    return list;
}

void InsertSlicedRenderData(SpriteRenderData* data)
{
    std::vector<SpriteRenderData*>& list = SlicedRenderDataList();
    if (std::find(list.begin(), list.end(), data) != list.end())
    {
        WarningString("Attempt to insert 9Slice RenderData twice");
        return;
    }
    list.push_back(data);
}

void RemoveSlicedRenderData(SpriteRenderData* data)
{
    std::vector<SpriteRenderData*>& list = SlicedRenderDataList();
    const auto it = std::find(list.begin(), list.end(), data);
    if (it == list.end())
        return;
    *it = list.back();
    list.pop_back();
}

struct SpritePropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName texelSize{"_MainTex_TexelSize"};
    FastPropertyName maskInteraction{"_MaskInteractionEnabled"};
};
} // namespace

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererSprite)
{
    m_CastShadows = 0;
    m_ReceiveShadowsStored = false;
    m_SlicedRenderData = VELMO_NEW(SpriteRenderData, label)(label);
    InsertSlicedRenderData(m_SlicedRenderData);
    m_Properties = VELMO_NEW(ShaderPropertySheet, label)(label);
}

SpriteRenderer::~SpriteRenderer()
{
    if (m_SlicedRenderData != nullptr)
    {
        RemoveSlicedRenderData(m_SlicedRenderData);
        VELMO_DELETE(m_SlicedRenderData, GetMemoryLabel());
    }
    if (m_Properties != nullptr)
        m_Properties->Release();
}

void SpriteRenderer::CleanupBeforeDelete()
{
    if (m_CachedSprite != nullptr)
        m_CachedSprite->RemoveUser(*this);
    m_CachedSprite = nullptr;
    Super::CleanupBeforeDelete();
    if (m_SlicedRenderData != nullptr)
    {
        RemoveSlicedRenderData(m_SlicedRenderData);
        VELMO_DELETE(m_SlicedRenderData, GetMemoryLabel());
        m_SlicedRenderData = nullptr;
    }
}

void SpriteRenderer::Reset()
{
    Super::Reset();
    m_DrawMode = kSpriteDrawModeSimple;
    m_PreviousDrawMode = kSpriteDrawModeSimple;
    m_SpriteTileMode = kSpriteTileModeContinuous;
    m_AdaptiveModeThreshold = 0.5f;
    m_Size = Vector2f(1.0f, 1.0f);
    m_MaskInteraction = kMaskInteractionNone;
}

void SpriteRenderer::ResetAsNewComponent()
{
    SetMaterialCount(1);
    if (GraphicsSettings* settings = GetGraphicsSettingsIfExists())
        SetMaterial(settings->GetSpritesDefaultMaterial(), 0);
    SetDrawMode(kSpriteDrawModeSimple);
    if (Sprite* sprite = GetSprite())
        m_Size = sprite->GetSizeInUnits();
}

void SpriteRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdatePropertySheet();
    RefreshCachedSprite();
    if ((mode & 7) != 0)
        m_PreviousDrawMode = m_DrawMode;
    else
    {
        if (!m_WasSpriteAssigned && m_CachedSprite != nullptr)
            m_Size = m_CachedSprite->GetSizeInUnits();
        const int32_t previous = m_PreviousDrawMode;
        m_PreviousDrawMode = m_DrawMode;
        if (previous != m_DrawMode)
            KeepVisualSize(previous);
    }
    UpdateRenderData();
}

Sprite* SpriteRenderer::GetSprite() const
{
    return m_Sprite;
}

void SpriteRenderer::SetSprite(Sprite* sprite)
{
    const int32_t id = sprite != nullptr ? sprite->GetInstanceID() : 0;
    if (id == m_Sprite.GetInstanceID())
        return;
    if (m_Sprite.IsNull() && sprite != nullptr)
        m_Size = sprite->GetSizeInUnits();
    m_Sprite = sprite;
    OnSpriteAtlasChanged();
}

void SpriteRenderer::OnSpriteDeleted()
{
    m_CachedSprite = nullptr;
}

void SpriteRenderer::OnSpriteAtlasChanged()
{
    UpdatePropertySheet();
    RefreshCachedSprite();
    UpdateRenderData();
}

void SpriteRenderer::RefreshCachedSprite()
{
    Sprite* sprite = m_Sprite;
    if (sprite == m_CachedSprite)
        return;
    if (m_CachedSprite != nullptr)
        m_CachedSprite->RemoveUser(*this);
    m_CachedSprite = sprite;
    if (sprite != nullptr)
        sprite->AddUser(*this);
}

void SpriteRenderer::SetMaskInteraction(int32_t interaction)
{
    m_MaskInteraction = interaction;
    UpdatePropertySheet();
}

void SpriteRenderer::SetDrawMode(int32_t mode)
{
    if (mode == m_DrawMode)
        return;
    const int32_t previous = m_DrawMode;
    m_DrawMode = mode;
    Sprite* sprite = GetSprite();
    if (mode != kSpriteDrawModeSimple && sprite != nullptr &&
        (sprite->GetRenderData().settingsRaw & kSpriteMeshTightBit) != 0)
        WarningString(
            "Sprite Tiling might not appear correctly because the Sprite used is not generated with Full "
            "Rect. To fix this, change the Mesh Type in the Sprite's import setting to Full Rect");
    KeepVisualSize(previous);
    UpdateRenderData();
}

void SpriteRenderer::SetSize(const Vector2f& size)
{
    m_Size = size;
    UpdateRenderData();
}

void SpriteRenderer::SetSpriteTileMode(int32_t mode)
{
    if (mode == m_SpriteTileMode)
        return;
    m_SpriteTileMode = mode;
    UpdateRenderData();
}

void SpriteRenderer::SetAdaptiveModeThreshold(float threshold)
{
    if (std::fabs(m_AdaptiveModeThreshold - threshold) <= 1e-6f)
        return;
    m_AdaptiveModeThreshold = threshold;
    UpdateRenderData();
}

AABB SpriteRenderer::ComputeLocalAABB(int32_t drawMode) const
{
    const Sprite* sprite = GetSprite();
    if (sprite == nullptr)
        return AABB();
    if (drawMode == kSpriteDrawModeSimple)
        return sprite->GetBounds(Vector2f(0.0f, 0.0f), m_FlipX, m_FlipY);
    const float w = m_Size.x, h = m_Size.y;
    const Vector2f& pivot = sprite->GetPivot();
    const float sx = m_FlipX ? -1.0f : 1.0f, sy = m_FlipY ? -1.0f : 1.0f;
    const Vector3f a(-sx * pivot.x * w, -sy * pivot.y * h, -0.1f);
    const Vector3f b(sx * w * (1.0f - pivot.x), sy * h * (1.0f - pivot.y), 0.1f);
    const Vector3f mn(std::min(a.x, b.x), std::min(a.y, b.y), -0.1f);
    const Vector3f mx(std::max(a.x, b.x), std::max(a.y, b.y), 0.1f);
    return AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f);
}

AABB SpriteRenderer::ComputeLocalBounds() const
{
    const Sprite* sprite = GetSprite();
    const bool sliced = m_DrawMode != kSpriteDrawModeSimple && sprite != nullptr &&
                        sprite->GetRenderData().GetTexture() != nullptr;
    return ComputeLocalAABB(sliced ? m_DrawMode : kSpriteDrawModeSimple);
}

void SpriteRenderer::KeepVisualSize(int32_t previousMode)
{
    Sprite* sprite = GetSprite();
    GameObject* gameObject = GetGameObjectPtr();
    if (sprite == nullptr || gameObject == nullptr)
        return;
    Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
    if (transform == nullptr)
        return;
    const AABB before = ComputeLocalAABB(previousMode);
    const AABB after = ComputeLocalAABB(m_DrawMode);
    const Vector3f& e = before.GetExtent();
    const Vector3f& b = after.GetExtent();
    if (!std::isfinite(e.x) || !std::isfinite(e.y) || b.x == 0.0f || b.y == 0.0f)
        return;
    const Vector3f s = transform->GetLocalScale();
    transform->SetLocalScale(Vector3f(s.x * e.x / b.x, s.y * e.y / b.y, s.z));
}

void SpriteRenderer::UpdatePropertySheet()
{
    Sprite* sprite = GetSprite();
    if (sprite == nullptr)
        return;
    static const SpritePropertyNames names;
    m_Properties->ReserveProperties(3);
    const Texture2D* texture = sprite->GetRenderData().GetTexture();
    float texelSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t textureID = 0;
    if (texture != nullptr)
    {
        textureID = static_cast<int32_t>(texture->GetTextureID());
        texture->GetTexelSize(texelSize[0], texelSize[1]);
        texelSize[2] = static_cast<float>(texture->GetDataWidth());
        texelSize[3] = static_cast<float>(texture->GetDataHeight());
    }
    m_Properties->SetTextureWithDimension(names.mainTex, textureID, kTexDim2D);
    m_Properties->SetVector(names.texelSize, texelSize);
    m_Properties->SetFloat(names.maskInteraction, m_MaskInteraction != kMaskInteractionNone ? 1.0f : 0.0f);
}

void SpriteRenderer::ReplaceSlicedRenderData()
{
    RemoveSlicedRenderData(m_SlicedRenderData);
    VELMO_DELETE(m_SlicedRenderData, GetMemoryLabel());
    m_SlicedRenderData = VELMO_NEW(SpriteRenderData, GetMemoryLabel())(GetMemoryLabel());
    InsertSlicedRenderData(m_SlicedRenderData);
}

void SpriteRenderer::UpdateRenderData()
{
    Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr || sprite->GetRenderData().GetTexture() == nullptr || m_SlicedRenderData == nullptr)
    {
        m_WasSpriteAssigned = false;
        if (m_SlicedRenderData != nullptr && m_SlicedRenderData->GetVertexCount() > 0)
            ReplaceSlicedRenderData();
        return;
    }
    m_WasSpriteAssigned = true;
    if (m_DrawMode != kSpriteDrawModeSimple)
    {
        m_SlicedRenderData->texture = sprite->GetRenderData().texture;
        m_SlicedRenderData->alphaTexture = sprite->GetRenderData().alphaTexture;
        SharedMeshData* mesh = m_SlicedRenderData->AcquireWritableData();
        m_GeometryPending =
            GenerateSpriteTilingLayout(*mesh, m_Size, m_DrawMode, m_SpriteTileMode == kSpriteTileModeAdaptive,
                                       *sprite, m_TilingLayout, m_AdaptiveModeThreshold);
        // The layout's geometry is filled here, on the thread that made the layout; nothing reads the mesh
        // before the next draw uploads it.
        if (m_GeometryPending)
            GenerateSpriteTilingGeometry(m_TilingLayout, *mesh);
        m_GeometryPending = false;
        mesh->Release();
        // The tiling pass wrote the texture coordinates; the device copy is made at the next draw.
        m_SlicedRenderData->InvalidateGPUBuffers();
    }
    SendTilingPropertyChange();
}

SpriteTilingProperty SpriteRenderer::GetTilingProperty() const
{
    SpriteTilingProperty property;
    property.drawMode = m_DrawMode;
    if (const Sprite* sprite = GetSprite())
    {
        const float inverse = 1.0f / sprite->GetPixelsToUnits();
        const Vector4f& border = sprite->GetBorder();
        property.border =
            Vector4f(border.x * inverse, border.y * inverse, border.z * inverse, border.w * inverse);
        property.pivot = sprite->GetPivot();
        property.oldSize = sprite->GetSizeInUnits();
        property.newSize = m_Size;
        property.adaptiveTiling = m_SpriteTileMode == kSpriteTileModeAdaptive;
        property.adaptiveTilingThreshold = m_AdaptiveModeThreshold;
    }
    return property;
}

void SpriteRenderer::SendTilingPropertyChange()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || (m_DrawMode != kSpriteDrawModeSimple && GetSprite() == nullptr))
        return;
    SpriteTilingProperty property = GetTilingProperty();
    MessageData data;
    data.SetPointer(&property, kOnSpriteTilingPropertyChange.parameterType);
    gameObject->SendMessageToComponents(kOnSpriteTilingPropertyChange, data);
}

const SpriteRenderData* SpriteRenderer::GetRenderDataToDraw() const
{
    const Sprite* sprite = GetSprite();
    if (sprite == nullptr)
        return nullptr;
    if (m_DrawMode != kSpriteDrawModeSimple && m_SlicedRenderData != nullptr &&
        m_SlicedRenderData->GetMeshData().m_SubMeshes.size() == 1 && m_SlicedRenderData->GetIndexCount() > 0)
        return m_SlicedRenderData;
    return &sprite->GetRenderData();
}

bool SpriteRenderer::PrepareRenderDataForDraw()
{
    Sprite* sprite = GetSprite();
    if (sprite == nullptr)
        return true;
    if (m_DrawMode == kSpriteDrawModeSimple)
        return sprite->PrepareRenderData(true);
    if (sprite->GetRenderData().GetTexture() == nullptr)
        return false;
    m_SlicedRenderData->UpdateGPUBuffers();
    return true;
}

bool SpriteRenderer::Draw(GfxDevice& device, int materialIndex, uint32_t channels)
{
    if (GetMaterialCount() >= 2)
    {
        if (materialIndex == 0)
            WarningString(
                FormatString("%s has more than 1 material attached to its SpriteRenderer. Use Debug "
                             "Inspector to reset the SpriteRenderer's material list.",
                             GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "")
                    .c_str());
        return false;
    }
    RefreshCachedSprite();
    if (m_CachedSprite == nullptr || !PrepareRenderDataForDraw())
        return false;
    const SpriteRenderData* data = GetRenderDataToDraw();
    if (data == nullptr)
        return false;
    SharedMeshData* mesh = data->AcquireReadOnlyData();
    SpriteDrawParameters parameters;
    parameters.color = m_Color;
    parameters.flipX = m_FlipX;
    parameters.flipY = m_FlipY;
    parameters.maskInteraction = m_MaskInteraction;
    parameters.properties = m_Properties;
    const bool drawn = DrawSpriteMesh(device, *mesh, channels, parameters);
    mesh->Release();
    return drawn;
}

void SpriteRenderer::ReleaseSlicedRenderDataBuffers()
{
    for (SpriteRenderData* data : SlicedRenderDataList())
        data->InvalidateGPUBuffers();
}

size_t SpriteRenderer::GetSlicedRenderDataCount()
{
    return SlicedRenderDataList().size();
}

template <class TransferFunction> void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
    transfer.Transfer(m_DrawMode, "m_DrawMode");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
    transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
    transfer.Transfer(m_WasSpriteAssigned, "m_WasSpriteAssigned");
    transfer.Align();
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
    if constexpr (TransferFunction::IsReading())
    {
        // Sizes that cannot lay out a rectangle fall back to the unit size rather than to unbounded geometry.
        if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
            m_Size = Vector2f(1.0f, 1.0f);
        if (!std::isfinite(m_AdaptiveModeThreshold))
            m_AdaptiveModeThreshold = 0.5f;
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)
