#pragma once
// The base of every 2D collider: the shared stored fields, the choice of the body the collider's
// fixtures go on (its own rigid body, the nearest ancestor's, or the ground body), and the building,
// rebuilding and destruction of the fixtures from the shapes each collider kind produces.
#include <cstdint>
#include <vector>
#include <box2d/b2_collision.h>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class b2Body;
class b2Fixture;
class b2Shape;
class PhysicsMaterial2D;
class Rigidbody2D;
class CompositeCollider2D;

// The mass of one fixture's shape at density 1 (area, centre and inertia about the body origin).
struct FixtureMass2D
{
    float area = 0.0f;
    b2Vec2 center{0.0f, 0.0f};
    float inertia = 0.0f;
};

// The modes of DestroyFixtures.
enum ColliderDestroyMode2D : int32_t
{
    kColliderRebuild2D = 0,
    kColliderDeactivate2D = 1,
    kColliderDisable2D = 2,
    kColliderMoveBody2D = 3,
};

// Shapes a collider kind hands to the base; the base owns and frees them.
class ColliderShapes2D
{
  public:
    ColliderShapes2D() = default;
    ~ColliderShapes2D();
    ColliderShapes2D(const ColliderShapes2D&) = delete;
    ColliderShapes2D& operator=(const ColliderShapes2D&) = delete;
    void Add(b2Shape* shape) { m_Shapes.push_back(shape); }
    size_t size() const { return m_Shapes.size(); }
    b2Shape* operator[](size_t index) const { return m_Shapes[index]; }

  private:
    std::vector<b2Shape*> m_Shapes;
};

class Collider2D : public Behaviour
{
    VELMO_DECLARE_OBJECT(Collider2D, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Collider2D(MemLabelId label, ObjectCreationMode mode);
    ~Collider2D() override;

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // 0: cannot join a composite; 1: contributes its shapes; 2: contributes paths.
    virtual int GetCompositeUsage() const { return 0; }
    // The shapes of the collider in the body's frame (relativePose maps collider-local points into it).
    // False with the shape-invalid flag set for degenerate geometry.
    virtual bool CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose) = 0;
    // The outline paths in the body's frame, for a composite that takes paths (usage 2).
    virtual bool CreatePaths(std::vector<std::vector<Vector2f>>& paths, const Matrix4x4f& relativePose)
    {
        return false;
    }

    float GetDensity() const { return m_Density; }
    void SetDensity(float density);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used);
    bool GetUsedByComposite() const { return m_UsedByComposite; }
    void SetUsedByComposite(bool used);
    // The composite that takes this collider's geometry (null: none).
    // Held by instance id: a composite destroyed meanwhile reads as none.
    CompositeCollider2D* GetComposite() const;
    void SetComposite(CompositeCollider2D* composite);
    // The composite on the game object of the given (or the attached) rigid body, for a collider that can
    // join one.
    CompositeCollider2D* FindComposite(Rigidbody2D* rigidbody) const;
    bool IsCompositeMember() const;
    const Vector2f& GetOffset() const { return m_Offset; }
    virtual void SetOffset(const Vector2f& offset);
    PhysicsMaterial2D* GetMaterial() const;
    void SetMaterial(PhysicsMaterial2D* material);

    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    const std::vector<FixtureMass2D>& GetFixtureMasses() const { return m_FixtureMasses; }
    bool IsShapeInvalid() const { return m_ShapeInvalid; }
    // Counts every destruction and creation of the fixtures (a message handler's changes show in it).
    uint32_t GetFixtureGeneration() const { return m_FixtureGeneration; }
    // The rigid body of the fixtures' body; without fixtures, with search, the own or nearest ancestor's.
    Rigidbody2D* GetAttachedRigidbody(bool search = true) const;

    // The body the fixtures belong on and the pose of the collider relative to it.
    b2Body* FindBody(Matrix4x4f& relativePose, Rigidbody2D* excluded) const;
    bool CreateFixtures(Rigidbody2D* excluded);
    void DestroyFixtures(int32_t mode, bool sendCallbacks);
    // The world that held the fixtures is gone.
    void ForgetFixtures();
    virtual void Recreate(Rigidbody2D* excluded = nullptr);
    void Reattach();
    // Friction and bounciness: own material, else the rigid body's, else the settings' default.
    void GetMaterialValues(float& friction, float& bounciness) const;
    void RefreshMaterial();
    void RefreshFixtures();
    void WakeContactBodies();
    bool OverlapPoint(const Vector2f& point);

    // What the last build used (for the transform synchronisation).
    const Matrix4x4f& GetBuiltRelativePose() const { return m_RelativePose; }
    const Vector3f& GetBuiltBodyScale() const { return m_BodyScale; }

  protected:
    // Shape building helpers of the kinds.
    void SetShapeInvalid() { m_ShapeInvalid = true; }
    bool IsGameObjectActive() const;

    float m_Density;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    bool m_UsedByComposite;
    Vector2f m_Offset;

  private:
    void OnLayersChanged(MessageData& data);

    bool m_ShapeInvalid = false;
    uint32_t m_FixtureGeneration = 0;
    PPtr<CompositeCollider2D> m_Composite;
    std::vector<b2Fixture*> m_Fixtures;
    // The rigid body owning the fixtures' body (null for the ground body or without fixtures), kept with
    // the fixtures: contact reports ask for it every step, and a body's owner never changes.
    Rigidbody2D* m_FixtureRigidbody = nullptr;
    std::vector<FixtureMass2D> m_FixtureMasses;
    Matrix4x4f m_RelativePose;
    Vector3f m_BodyScale;
};

// Wakes a body; a static body is put to rest instead (velocities zeroed).
void WakeBody2D(b2Body* body);
