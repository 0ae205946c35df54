#include "Runtime/Graphics/Sprites/Sprite.h"
#include <algorithm>
#include <cmath>
#include <mutex>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Sprites/SpriteGeometry.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorConversions.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
SpriteAtlasProvider* gAtlasProvider = nullptr;

// The sprite id pool: small nonzero ids, released ones handed out again first.
struct SpriteIDPool
{
    std::mutex mutex;
    std::vector<uint32_t> released;
    uint32_t next = 1;
};

SpriteIDPool& GetSpriteIDPool()
{
    static SpriteIDPool pool;
    return pool;
}

uint32_t AllocateSpriteID()
{
    SpriteIDPool& pool = GetSpriteIDPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.released.empty())
    {
        const uint32_t id = pool.released.back();
        pool.released.pop_back();
        return id;
    }
    return pool.next == 0 ? 0 : pool.next++;
}

void ReleaseSpriteID(uint32_t id)
{
    SpriteIDPool& pool = GetSpriteIDPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.released.push_back(id);
}

bool RectInside(const Vector2f& p, float width, float height)
{
    return p.x >= 0.0f && p.x <= width && p.y >= 0.0f && p.y <= height;
}
} // namespace

void SetSpriteAtlasProvider(SpriteAtlasProvider* provider)
{
    gAtlasProvider = provider;
}

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_RD(label)
{
}

Sprite::~Sprite() = default;

void Sprite::AddUser(SpriteUser& user)
{
    if (std::find(m_Users.begin(), m_Users.end(), &user) == m_Users.end())
        m_Users.insert(m_Users.begin(), &user);
}

void Sprite::RemoveUser(SpriteUser& user)
{
    m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), &user), m_Users.end());
}

void Sprite::CleanupBeforeDelete()
{
    // A user told of the deletion forgets the sprite; it must not unlink itself from a list being walked.
    const std::vector<SpriteUser*> users = std::move(m_Users);
    m_Users.clear();
    for (SpriteUser* user : users)
        user->OnSpriteDeleted();
    m_RD.InvalidateGPUBuffers();
    if (m_SpriteID != 0)
    {
        ReleaseSpriteID(m_SpriteID);
        m_SpriteID = 0;
    }
    Super::CleanupBeforeDelete();
}

void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ResolveAtlasRenderData((mode & kInstantiateOrCreateFromCodeAwakeFromLoad) == 0);
    if (m_SpriteID == 0)
        m_SpriteID = AllocateSpriteID();
}

void Sprite::ResolveAtlasRenderData(bool lookUpByTags)
{
    if (gAtlasProvider == nullptr)
        return;
    if (lookUpByTags && m_SpriteAtlas.IsNull() && !m_AtlasTags.empty())
    {
        const int32_t atlas = gAtlasProvider->FindAtlasForSprite(*this);
        if (atlas != 0)
            m_SpriteAtlas.SetInstanceID(atlas);
    }
    if (m_SpriteAtlas.IsNull())
        return;
    if (const SpriteRenderData* packed =
            gAtlasProvider->GetAtlasRenderData(m_SpriteAtlas.GetInstanceID(), m_RenderDataKey))
        m_RD.CopyTextureFields(*packed);
}

void Sprite::BindToAtlas(int32_t atlasInstanceID)
{
    m_SpriteAtlas.SetInstanceID(atlasInstanceID);
    ResolveAtlasRenderData(true);
    const std::vector<SpriteUser*> users = m_Users;
    for (SpriteUser* user : users)
        user->OnSpriteAtlasChanged();
}

AABB Sprite::GetBounds(const Vector2f& extraOffset, bool flipX, bool flipY) const
{
    const float ppu = m_PixelsToUnits;
    const float w = m_Rect.width, h = m_Rect.height;
    float left = -0.5f * w / ppu - m_Offset.x / ppu + extraOffset.x;
    float right = 0.5f * w / ppu - m_Offset.x / ppu + extraOffset.x;
    float bottom = -0.5f * h / ppu - m_Offset.y / ppu + extraOffset.y;
    float top = 0.5f * h / ppu - m_Offset.y / ppu + extraOffset.y;
    if (flipX)
    {
        const float l = left;
        left = -right;
        right = -l;
    }
    if (flipY)
    {
        const float b = bottom;
        bottom = -top;
        top = -b;
    }
    const float minX = std::min(left, right), maxX = std::max(left, right);
    const float minY = std::min(bottom, top), maxY = std::max(bottom, top);
    return AABB(Vector3f((minX + maxX) / 2, (minY + maxY) / 2, 0.0f),
                Vector3f((maxX - minX) / 2, (maxY - minY) / 2, 0.1f));
}

Vector4f Sprite::GetOuterUV() const
{
    const Texture2D* texture = m_RD.GetTexture();
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    float tx, ty;
    texture->GetTexelSize(tx, ty);
    const float s = m_RD.downscaleMultiplier;
    const Rectf& r = m_RD.textureRect;
    return Vector4f(r.x * tx * s, r.y * ty * s, (r.x + r.width) * tx * s, (r.y + r.height) * ty * s);
}

Vector4f Sprite::GetInnerUV() const
{
    const Texture2D* texture = m_RD.GetTexture();
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    float tx, ty;
    texture->GetTexelSize(tx, ty);
    const float s = m_RD.downscaleMultiplier;
    const Rectf& r = m_RD.textureRect;
    const Vector2f& p = m_RD.textureRectOffset;
    const float W = m_Rect.width, H = m_Rect.height;
    return Vector4f(s * tx * (r.x + m_Border.x - p.x), s * ty * (r.y + m_Border.y - p.y),
                    s * tx * (r.x + r.width - (m_Border.z - (W - (p.x + r.width)))),
                    s * ty * (r.y + r.height - (m_Border.w - (H - (p.y + r.height)))));
}

Vector4f Sprite::GetPadding() const
{
    const Rectf& r = m_RD.textureRect;
    const Vector2f& p = m_RD.textureRectOffset;
    return Vector4f(p.x, p.y, m_Rect.width - (p.x + r.width), m_Rect.height - (p.y + r.height));
}

bool Sprite::PrepareRenderData(bool upload)
{
    if (m_RD.GetTexture() == nullptr)
        return false;
    m_RD.UpdateUVs(false, m_Pivot, m_Rect);
    if (upload)
        m_RD.UpdateGPUBuffers();
    return true;
}

bool Sprite::IsRenderDataReady() const
{
    return m_RD.HasGPUBuffers() && !m_RD.IsUVDirty() && !m_RD.IsUploadDirty();
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude,
                        SpriteMeshType meshType, const Vector4f& border, bool isPolygon, float pixelsPerUnit,
                        float detail, const std::vector<std::vector<Vector2f>>* customOutline,
                        const std::vector<std::vector<Vector2f>>* physicsShapes,
                        bool generateFallbackPhysicsShape)
{
    const bool hasOutline = customOutline != nullptr && !customOutline->empty();
    bool tight = meshType == kSpriteMeshTypeTight;
    if (!hasOutline)
        tight = tight && rect.width >= 32.0f && rect.height >= 32.0f;
    tight = tight && texture != nullptr && texture->IsReadable();

    m_Rect = rect;
    m_Pivot = pivot;
    m_Offset = Vector2f((rect.x + rect.width * pivot.x) - (rect.x + rect.width / 2),
                        (rect.y + rect.height * pivot.y) - (rect.y + rect.height / 2));
    if (pixelsPerUnit > 0.0f)
        m_PixelsToUnits = pixelsPerUnit;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = isPolygon;
    m_RD.texture = texture;

    if (isPolygon || tight)
    {
        Rectf bounds;
        m_RD.GenerateMesh(m_Rect, m_Offset, m_Extrude, bounds, isPolygon, customOutline, m_PixelsToUnits,
                          detail);
        m_RD.textureRect = Rectf(bounds.x + rect.x, bounds.y + rect.y, bounds.width, bounds.height);
        m_RD.settingsRaw |= kSpriteMeshTightBit;
    }
    else
    {
        m_RD.GenerateQuadMesh(m_Rect, m_Offset, m_PixelsToUnits);
        m_RD.textureRect = m_Rect;
        m_RD.settingsRaw = (m_RD.settingsRaw & ~kSpriteMeshTightBit) |
                           ((static_cast<uint32_t>(meshType) & 1u) ? kSpriteMeshTightBit : 0u);
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);

    if (physicsShapes != nullptr && !physicsShapes->empty() && pixelsPerUnit > 0.0f)
    {
        m_PhysicsShape = *physicsShapes;
        for (std::vector<Vector2f>& outline : m_PhysicsShape)
            for (Vector2f& point : outline)
                point = Vector2f((point.x - m_Offset.x) / m_PixelsToUnits,
                                 (point.y - m_Offset.y) / m_PixelsToUnits);
        return;
    }
    if (generateFallbackPhysicsShape)
    {
        m_PhysicsShape.clear();
        if ((texture != nullptr && texture->IsReadable()) || m_IsPolygon)
            GeneratePhysicsShape(200, 1, m_PhysicsShape, 0, 0.25f);
    }
}

void Sprite::GeneratePhysicsShape(uint8_t alphaThreshold, int32_t option,
                                  std::vector<std::vector<Vector2f>>& out, int32_t extrude, float detail)
{
    if (m_IsPolygon)
    {
        out.clear();
        SharedMeshData* mesh = m_RD.AcquireReadOnlyData();
        const VertexData& vertices = mesh->m_VertexData;
        std::vector<Vector2f>& outline = out.emplace_back();
        if (vertices.GetVertexCount() > 0 && vertices.GetDataPtr() != nullptr &&
            mesh->m_IndexFormat == kMeshIndexFormat16)
        {
            const int position = static_cast<int>(ShaderChannel::Vertex);
            BuildMeshOutline(reinterpret_cast<const uint16_t*>(mesh->m_IndexBuffer.data()),
                             mesh->m_IndexBuffer.size() / 2,
                             reinterpret_cast<const float*>(vertices.GetChannelPointer(position)),
                             vertices.GetChannelStride(position), vertices.GetVertexCount(), outline);
        }
        mesh->Release();
        return;
    }
    SpriteOutlineRequest request;
    request.texture = m_RD.GetTexture();
    request.rect = m_Rect;
    request.pivotOffset = m_Offset;
    request.alphaThreshold = alphaThreshold;
    request.detectHoles = option != 0;
    request.extrude = extrude < 0 ? m_Extrude : static_cast<uint32_t>(extrude);
    request.simplifyMode = 1;
    request.polygon = true;
    request.pixelsPerUnit = m_PixelsToUnits;
    request.detail = detail;
    std::vector<std::vector<Vector2f>> traced;
    GenerateSpriteOutline(request, &traced, nullptr, nullptr, nullptr);
    for (std::vector<Vector2f>& outline : traced)
        for (Vector2f& point : outline)
            point = Vector2f(point.x / m_PixelsToUnits, point.y / m_PixelsToUnits);
    out = std::move(traced);
}

bool Sprite::CanOverrideGeometry(bool check) const
{
    return !check || (m_RD.settingsRaw & kSpriteMeshTightBit) != 0;
}

bool Sprite::OverrideGeometry(const Vector2f* vertices, uint32_t vertexCount, const uint16_t* indices,
                              uint32_t indexCount)
{
    if (vertexCount >= 65536)
    {
        ErrorStringObject(
            FormatString("Vertex array is too large. A sprite mesh may not have more than %d vertices.",
                         65535)
                .c_str(),
            GetInstanceID());
        return false;
    }
    if (indexCount % 3 != 0)
    {
        ErrorStringObject(
            "Invalid triangle index count. The number of supplied triangle indices must be a multiple "
            "of 3.",
            GetInstanceID());
        return false;
    }
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        if (indices[i] >= vertexCount)
        {
            ErrorStringObject(
                FormatString("Invalid triangle index array. Some indices are referencing out of bounds "
                             "vertices. IndexCount: %d, VertexCount: %d.",
                             static_cast<int>(indexCount), static_cast<int>(vertexCount))
                    .c_str(),
                GetInstanceID());
            return false;
        }
    }
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        if (!RectInside(vertices[i], m_Rect.width, m_Rect.height))
        {
            ErrorStringObject(
                FormatString("Invalid vertex array. Some vertices are outside of the Sprite rectangle: "
                             "(%f, %f).",
                             m_Rect.width, m_Rect.height)
                    .c_str(),
                GetInstanceID());
            return false;
        }
    }
    const Vector2f reference = (m_RD.atlasRectOffset.x == -1.0f && m_RD.atlasRectOffset.y == -1.0f)
                                   ? m_Offset
                                   : m_RD.atlasRectOffset;
    m_RD.uvTransform = Vector4f(m_PixelsToUnits, m_Rect.width / 2 + m_Rect.x + reference.x, m_PixelsToUnits,
                                m_Rect.height / 2 + m_Rect.y + reference.y);
    m_RD.SetVertices(vertices, vertexCount, m_Rect, m_Pivot, m_PixelsToUnits);
    m_RD.SetIndices(indices, indexCount);
    return true;
}

void Sprite::OverridePhysicsShapeCount(uint32_t count)
{
    m_PhysicsShape.clear();
    m_PhysicsShape.resize(count);
}

void Sprite::OverridePhysicsShape(const Vector2f* points, uint32_t count, uint32_t index)
{
    if (index >= m_PhysicsShape.size())
    {
        ErrorStringObject(FormatString("Index (%d) is out of bounds (0-%d).", static_cast<int>(index),
                                       static_cast<int>(m_PhysicsShape.size()) - 1)
                              .c_str(),
                          GetInstanceID());
        return;
    }
    if (count < 3)
    {
        ErrorStringObject(FormatString("Physics Shape at %d has less than 3 vertices (%d).",
                                       static_cast<int>(index), static_cast<int>(count))
                              .c_str(),
                          GetInstanceID());
        return;
    }
    std::vector<Vector2f>& outline = m_PhysicsShape[index];
    outline.resize(count);
    const Vector2f pivot = GetPivotInPixels();
    for (uint32_t i = 0; i < count; ++i)
        outline[i] =
            Vector2f((points[i].x - pivot.x) / m_PixelsToUnits, (points[i].y - pivot.y) / m_PixelsToUnits);
}

uint32_t Sprite::GetPhysicsShapePointCount(uint32_t index) const
{
    if (index >= m_PhysicsShape.size())
    {
        ErrorStringObject(FormatString("Index (%d) is out of bounds (0-%d).", static_cast<int>(index),
                                       static_cast<int>(m_PhysicsShape.size()) - 1)
                              .c_str(),
                          GetInstanceID());
        return 0;
    }
    return static_cast<uint32_t>(m_PhysicsShape[index].size());
}

template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
    transfer.Transfer(m_AtlasTags, "m_AtlasTags");
    transfer.Align();
    transfer.TransferWithTypeString(m_SpriteAtlas, "m_SpriteAtlas", "PPtr<SpriteAtlas>");
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    transfer.Transfer(m_PhysicsShape, "m_PhysicsShape");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.GetFlags() == kSkipObjectLinksForClone)
            m_RD.SetDirty();
        // A pixels-per-unit that cannot divide leaves the sprite at the default size rather than at infinity.
        if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
        {
            ErrorStringObject(FormatString("Sprite '%s' has an invalid pixels per unit (%f); 100 is used.",
                                           GetName(), m_PixelsToUnits)
                                  .c_str(),
                              GetInstanceID());
            m_PixelsToUnits = 100.0f;
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Sprite)

void RefreshAllSprites()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Sprite>(), sprites, true);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->SetRenderDataDirty();
}

const GfxStencilState* GetSpriteMaskStencilState(GfxDevice& device, int32_t maskInteraction)
{
    GfxStencilDesc desc;
    desc.readMask = 0xFF;
    switch (maskInteraction)
    {
    case 0:
        desc.enabled = 0;
        desc.writeMask = 0xFF;
        desc.frontFunc = desc.backFunc = kGfxCompareAlways;
        break;
    case 1:
        desc.enabled = 1;
        desc.writeMask = 0;
        desc.frontFunc = desc.backFunc = kGfxCompareLessEqual;
        break;
    case 2:
        desc.enabled = 1;
        desc.writeMask = 0;
        desc.frontFunc = desc.backFunc = kGfxCompareGreater;
        break;
    default:
        return nullptr;
    }
    return device.CreateStencilState(desc);
}

void ApplySpriteMaskStencilState(GfxDevice& device, const GfxStencilState* state)
{
    device.SetStencilState(state, 1);
}

ColorRGBA32 GetSpriteVertexColor32(const ColorRGBAf& color)
{
    return ConvertColorToColor32(IsActiveColorSpaceLinear() ? GammaToLinearSpace(color) : color);
}
