#pragma once
// A sprite: one image inside a texture. It keeps its rectangle in the texture, its pivot, a nine-slice
// border, its size in world units (pixels per unit), the render data that draws it (a full-rectangle quad or
// a tight polygon around the opaque pixels), optional physics outlines, and the atlas it is bound to.
//
// Stored form after the named-object fields: "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Pivot",
// "m_Extrude", "m_IsPolygon" (aligned), "m_RenderDataKey" (pair of "GUID" and "SInt64"), "m_AtlasTags"
// (aligned), "m_SpriteAtlas" (aligned), "m_RD" (aligned), "m_PhysicsShape" (aligned).
//
// Users (sprite renderers and the like) register with the sprite and are told, in this order of their
// interface, when it is deleted and when its atlas changes.
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Graphics/Sprites/SpriteRenderData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Settings/StoredGUID.h"

class GfxDevice;
struct GfxStencilState;

class SpriteUser
{
  public:
    virtual ~SpriteUser() = default;
    virtual void OnSpriteDeleted() = 0;
    virtual void OnSpriteAtlasChanged() = 0;
};

// What the atlas area answers for sprites: the atlas that takes a sprite by its tags, and an atlas's packed
// render data for a sprite's key. Installed by the atlas area; without one, no sprite binds.
class SpriteAtlasProvider
{
  public:
    virtual ~SpriteAtlasProvider() = default;
    // The instance id of an atlas taking the sprite, 0 when none.
    virtual int32_t FindAtlasForSprite(const class Sprite& sprite) = 0;
    // The atlas's render data for the key, null when it has none.
    virtual const SpriteRenderData* GetAtlasRenderData(int32_t atlasInstanceID,
                                                       const std::pair<StoredGUID, int64_t>& key) = 0;
};
void SetSpriteAtlasProvider(SpriteAtlasProvider* provider);

enum SpriteMeshType : int32_t
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1,
};

class Sprite : public NamedObject
{
    VELMO_DECLARE_OBJECT(Sprite, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Sprite(MemLabelId label, ObjectCreationMode mode);
    ~Sprite() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Fills a new sprite from a region of a texture. A tight mesh is traced only on a readable texture and,
    // without a custom outline, for rectangles of at least 32 x 32 pixels. physicsShapes are centre-space
    // pixels; without them a fallback shape is traced when asked.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude,
                    SpriteMeshType meshType, const Vector4f& border, bool isPolygon, float pixelsPerUnit,
                    float detail, const std::vector<std::vector<Vector2f>>* customOutline,
                    const std::vector<std::vector<Vector2f>>* physicsShapes,
                    bool generateFallbackPhysicsShape);
    void GeneratePhysicsShape(uint8_t alphaThreshold, int32_t option, std::vector<std::vector<Vector2f>>& out,
                              int32_t extrude, float detail);

    // Replaces the mesh with rect-space vertices and 16-bit triangle indices; every check failure logs and
    // returns false with nothing changed.
    bool OverrideGeometry(const Vector2f* vertices, uint32_t vertexCount, const uint16_t* indices,
                          uint32_t indexCount);
    bool CanOverrideGeometry(bool check) const;
    void OverridePhysicsShapeCount(uint32_t count);
    void OverridePhysicsShape(const Vector2f* points, uint32_t count, uint32_t index);
    uint32_t GetPhysicsShapePointCount(uint32_t index) const;
    const std::vector<std::vector<Vector2f>>& GetPhysicsShapes() const { return m_PhysicsShape; }

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    AABB GetBounds(const Vector2f& extraOffset = Vector2f(0.0f, 0.0f), bool flipX = false,
                   bool flipY = false) const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    Vector4f GetPadding() const;

    void ResolveAtlasRenderData(bool lookUpByTags);
    void BindToAtlas(int32_t atlasInstanceID);
    int32_t GetSpriteAtlasID() const { return m_SpriteAtlas.GetInstanceID(); }
    const std::pair<StoredGUID, int64_t>& GetRenderDataKey() const { return m_RenderDataKey; }
    void SetRenderDataKey(const std::pair<StoredGUID, int64_t>& key) { m_RenderDataKey = key; }
    const std::vector<core::string>& GetAtlasTags() const { return m_AtlasTags; }
    void SetAtlasTags(const std::vector<core::string>& tags) { m_AtlasTags = tags; }

    // UVs when dirty, then (when upload) the device buffers; false when the texture does not resolve.
    bool PrepareRenderData(bool upload);
    bool IsRenderDataReady() const;
    void SetRenderDataDirty() { m_RD.SetDirty(); }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // The pivot in pixels from the rectangle's lower-left corner.
    Vector2f GetPivotInPixels() const
    {
        return Vector2f(m_Rect.width * m_Pivot.x, m_Rect.height * m_Pivot.y);
    }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool GetIsPolygon() const { return m_IsPolygon; }
    uint32_t GetSpriteID() const { return m_SpriteID; }
    // The sprite's size in world units.
    Vector2f GetSizeInUnits() const
    {
        return Vector2f(m_Rect.width / m_PixelsToUnits, m_Rect.height / m_PixelsToUnits);
    }

    // Users in the order they were told (the latest added first).
    void AddUser(SpriteUser& user);
    void RemoveUser(SpriteUser& user);
    size_t GetUserCount() const { return m_Users.size(); }

  private:
    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    Vector4f m_Border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Pivot{0.0f, 0.0f};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    std::vector<SpriteUser*> m_Users;
    std::pair<StoredGUID, int64_t> m_RenderDataKey{};
    std::vector<core::string> m_AtlasTags;
    // Stored as "PPtr<SpriteAtlas>".
    PPtr<Object> m_SpriteAtlas;
    std::vector<std::vector<Vector2f>> m_PhysicsShape;
    uint32_t m_SpriteID = 0;
};

// Every live sprite rebuilds its texture-dependent render data before its next draw (after textures were
// reloaded).
void RefreshAllSprites();

// Mask interaction of sprite renderers: 0 none, 1 visible inside a mask, 2 visible outside; the device's
// cached stencil state for it (null for any other value).
const GfxStencilState* GetSpriteMaskStencilState(GfxDevice& device, int32_t maskInteraction);
void ApplySpriteMaskStencilState(GfxDevice& device, const GfxStencilState* state);
// A tint as sprite vertices carry it: linear when the active colour space is, then rounded to bytes.
ColorRGBA32 GetSpriteVertexColor32(const ColorRGBAf& color);
