#pragma once
// The collider of free-form closed paths, decomposed into convex Box2D polygons.
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Public/Polygon2D.h"

class PolygonCollider2D final : public Collider2D
{
    VELMO_DECLARE_OBJECT(PolygonCollider2D, Collider2D)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    PolygonCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    int GetCompositeUsage() const override { return 2; }
    bool CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose) override;
    bool CreatePaths(std::vector<std::vector<Vector2f>>& paths, const Matrix4x4f& relativePose) override;

    // Without a renderer: a pentagon of radius 1 around the origin.
    void ResetToDefaultShape();
    const Polygon2D& GetPoints() const { return m_Points; }
    void SetPoints(const Polygon2D& points);
    // The first path replaced (the handler of "OnSetPolygon2D"); the other paths stay.
    void SetPolygon(const Polygon2D& polygon);
    // The sprite renderer's tiling, cached ("OnSpriteTilingPropertyChange"; null clears the draw mode):
    // stored when it differs, and the shapes rebuilt when auto tiling is on.
    void SetSpriteTilingProperty(const SpriteTilingProperty* property);
    const SpriteTilingProperty& GetSpriteTilingProperty() const { return m_SpriteTilingProperty; }
    void SetAutoTiling(bool autoTiling);
    // Auto tiling set and a sliced or tiled renderer.
    bool IsAutoTilingActive() const { return m_AutoTiling && m_SpriteTilingProperty.drawMode != 0; }
    // 0 none, 1 no shapes, 2 a decomposed piece was rejected.
    int GetShapeError() const { return m_ShapeError; }

  private:
    SpriteTilingProperty m_SpriteTilingProperty;
    bool m_AutoTiling = false;
    Polygon2D m_Points;
    int m_ShapeError = 0;
};
