#pragma once
// The four primitive 2D colliders: box, circle, capsule and edge. Each builds its Box2D shapes in the
// body's frame from its stored geometry and the pose relative to the body.
#include <vector>
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Runtime/2D/SpriteTilingProperty.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class AABB;
// The local bounds of what the component's game object renders: a sprite renderer's sprite (or its sliced or
// tiled rectangle), else any renderer's; false without a renderer.
bool GetRendererLocalBounds2D(const Velmo::Component& component, AABB& bounds);

class BoxCollider2D final : public Collider2D
{
    VELMO_DECLARE_OBJECT(BoxCollider2D, Collider2D)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    BoxCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider2D() override;
    void Reset() override;
    void CheckConsistency() override;
    int GetCompositeUsage() const override { return 1; }
    bool CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius);
    bool GetAutoTiling() const { return m_AutoTiling; }
    // The sprite renderer's tiling, cached ("OnSpriteTilingPropertyChange"; null clears the draw mode):
    // stored when it differs, and the shapes rebuilt when auto tiling is on.
    void SetSpriteTilingProperty(const SpriteTilingProperty* property);
    const SpriteTilingProperty& GetSpriteTilingProperty() const { return m_SpriteTilingProperty; }
    void SetAutoTiling(bool autoTiling);
    // Auto tiling set and a sliced or tiled renderer.
    bool IsAutoTilingActive() const { return m_AutoTiling && m_SpriteTilingProperty.drawMode != 0; }
    // Fits the box to what the game object's renderer draws (the sprite renderer's sprite or tiled
    // rectangle), and takes the sprite renderer's tiling; nothing without a renderer.
    void SmartReset() override;
    // The bounds of every point of every path become the offset (centre) and the size.
    void SetPolygon(const std::vector<std::vector<Vector2f>>& paths);

  private:
    SpriteTilingProperty m_SpriteTilingProperty;
    bool m_AutoTiling = false;
    Vector2f m_Size;
    float m_EdgeRadius;
};

class CircleCollider2D final : public Collider2D
{
    VELMO_DECLARE_OBJECT(CircleCollider2D, Collider2D)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    CircleCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~CircleCollider2D() override;
    void Reset() override;
    void CheckConsistency() override;
    bool CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose) override;

    // Fits the circle to the game object's renderer bounds (radius the larger extent).
    void SmartReset() override;
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);

  private:
    float m_Radius;
};

enum CapsuleDirection2D : int32_t
{
    kCapsuleVertical2D = 0,
    kCapsuleHorizontal2D = 1,
};

class CapsuleCollider2D final : public Collider2D
{
    VELMO_DECLARE_OBJECT(CapsuleCollider2D, Collider2D)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    CapsuleCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~CapsuleCollider2D() override;
    void Reset() override;
    void CheckConsistency() override;
    bool CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose) override;

    // Fits the capsule to the game object's renderer bounds.
    void SmartReset() override;
    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    int32_t GetDirection() const { return m_Direction; }
    void SetDirection(int32_t direction);

  private:
    Vector2f m_Size;
    int32_t m_Direction;
};

class EdgeCollider2D final : public Collider2D
{
    VELMO_DECLARE_OBJECT(EdgeCollider2D, Collider2D)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    EdgeCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~EdgeCollider2D() override;
    void Reset() override;
    void CheckConsistency() override;
    bool CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose) override;

    // A horizontal edge across the game object's renderer bounds (the default two points for a thin one).
    void SmartReset() override;
    const std::vector<Vector2f>& GetPoints() const { return m_Points; }
    // False (nothing changes) for fewer than 2 points.
    bool SetPoints(const Vector2f* points, int count);
    // The first path becomes the points (none: nothing changes).
    void SetPolygon(const std::vector<std::vector<Vector2f>>& paths);
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius);

  private:
    float m_EdgeRadius;
    std::vector<Vector2f> m_Points;
};

// True when the points, after merging points closer than the weld distance, form a convex hull of 3 to 8
// vertices with a non-zero area (what Box2D's polygon accepts).
bool IsValidConvexPolygon(const b2Vec2* points, int count, float weldDistanceSquared);

// The skin of polygon and chain shapes: the edge radius plus the settings' contact offset.
float PolygonSkinRadius(float edgeRadius);
