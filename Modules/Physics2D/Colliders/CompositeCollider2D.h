#pragma once
// Merges the geometry of the colliders attached to its rigid body that are used by a composite into one
// set of outlines (chain loops) or convex polygons, through a Clipper union in integer coordinates.
#include <vector>
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Polygon2D.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

struct ClipperPoint2D
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(ClipperPoint2D)
    int64_t X = 0;
    int64_t Y = 0;
};

// One member's contribution: its instance id and its outline in integer coordinates.
struct SubCollider2D
{
    static const char* GetTypeString() { return "SubCollider"; }
    static constexpr bool kMightContainPPtr = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PPtr<Collider2D> m_Collider;
    std::vector<std::vector<ClipperPoint2D>> m_ColliderPaths;
};

enum CompositeGeometry2D : int32_t
{
    kCompositeOutlines2D = 0,
    kCompositePolygons2D = 1,
};
enum CompositeGeneration2D : int32_t
{
    kCompositeSynchronous2D = 0,
    kCompositeManual2D = 1,
};

class CompositeCollider2D final : public Collider2D
{
    VELMO_DECLARE_OBJECT(CompositeCollider2D, Collider2D)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    CompositeCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~CompositeCollider2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    bool GetEnabled() const override { return true; }
    // The stored flag changes; the composite keeps working.
    void SetEnabled(bool enabled) override { m_Enabled = enabled; }
    bool CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose) override;
    // Nothing with manual generation.
    void Recreate(Rigidbody2D* excluded = nullptr) override;
    void SetOffset(const Vector2f& offset) override;

    // A member's shapes (usage 1) or paths in the body frame (usage 2); removal of a member.
    void RegisterShapes(Collider2D& member, const ColliderShapes2D& shapes);
    void RegisterPaths(Collider2D& member, const std::vector<std::vector<Vector2f>>& paths);
    void RemoveMember(Collider2D& member);
    bool HasMember(const Collider2D& member) const;
    // Deactivated (or going away): colliders do not join it.
    bool IsReleased() const { return m_Released; }
    // Regenerates and rebuilds even with manual generation.
    void GenerateGeometry();

    void SetGeometryType(int32_t type);
    void SetGenerationType(int32_t type)
    {
        m_GenerationType = type == kCompositeManual2D ? type : kCompositeSynchronous2D;
    }
    void SetVertexDistance(float distance);
    const Polygon2D& GetCompositePaths() const { return m_CompositePaths; }
    const std::vector<SubCollider2D>& GetMembers() const { return m_ColliderPaths; }

  private:
    SubCollider2D& EntryOf(Collider2D& member);
    void MemberChanged();
    void CollectMembers();
    void ReleaseMembers();

    int32_t m_GeometryType;
    int32_t m_GenerationType;
    float m_EdgeRadius;
    std::vector<SubCollider2D> m_ColliderPaths;
    Polygon2D m_CompositePaths;
    float m_VertexDistance;
    bool m_Regenerate = false;
    bool m_Suspended = false;
    bool m_Released = false;
};
