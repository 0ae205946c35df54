#pragma once
// The base of every 3D collider. An enabled collider on an active game object owns one kit shape: on the
// actor of the nearest active Rigidbody on its game object or up the hierarchy (several colliders under
// one body make a compound body), or else on a static actor of its own. Subclasses give the geometry and
// the shape's placement; this class places, flags and filters the shape, keeps the ignore set and the
// trigger setting, and follows the transform.
//
// Shape filter words: simulation word 0 = layer (bits 0-7) | report bits, words 1 and 3 = the collider's
// address halves, word 2 = kind bits (PhysicsMessages.h); query data the same with word 2 = 0.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

namespace PhysicsKit
{
class Actor;
class Material;
class Shape;
struct FilterData;
struct Geometry;
} // namespace PhysicsKit
class MessageDescriptor;
class PhysicMaterial;
class Rigidbody;
struct RaycastHit;
class Transform;

class Collider : public Velmo::Component
{
    VELMO_DECLARE_OBJECT(Collider, Velmo::Component)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SetGameObjectMessagesMask(uint32_t mask) override;
    void Deactivate(DeactivateOperation mode) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // The body whose actor carries the shape (null without a shape or on an own static actor).
    virtual Rigidbody* GetRigidbody() const;
    // Builds the shape (destroying an existing one first).
    virtual void Create(const Rigidbody* ignore) = 0;
    virtual void Cleanup();
    // Re-creation on a body change after re-parenting.
    virtual void RigidbodyChanged();
    virtual void ScaleChanged() {}
    // The common placement update: the static actor's pose or the shape's pose relative to its body.
    virtual void TransformChanged(bool forceMassUpdate);
    // The shape's world placement (position, rotation) from the transform.
    virtual void CalculateShapePose(Vector3f& position, Quaternionf& rotation) const;

    void ReCreate();
    void CreateIfActive();
    void RecreateIfActiveAndEnabled(const Rigidbody* ignore);
    void HandleTransformChange(bool positionOrRotation, bool scale, bool forceMassUpdate);

    PhysicsKit::Shape* GetShape() const { return m_Shape; }
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    float GetContactOffset() const { return m_ContactOffset; }
    void SetContactOffset(float value);
    void SetCollisionDetectionMode(int mode);
    void SetDisableCollisions(bool disable);
    void UpdateLayer();

    // World bounds (centre, extents); without a shape the transform's position and zero extents.
    void GetBounds(Vector3f& center, Vector3f& extents) const;
    // The closest point of the bounds to the point and its squared distance (0 inside).
    Vector3f ClosestPointOnBounds(const Vector3f& point, float& squaredDistance) const;
    // A ray against this collider alone; a hit at distance 0 (the ray starts inside) does not count.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit) const;

    // A collider never ignores itself; a pair is entered once.
    void IgnoreCollision(Collider& other, bool ignore);
    bool IsIgnoring(const Collider& other) const;
    static Collider* ColliderFromFilterWords(uint32_t word1, uint32_t word3);

    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;
    Transform& GetTransform() const;

  protected:
    // Makes the shape of the geometry on the body's actor or on an own static actor.
    void CreateWithGeometry(const PhysicsKit::Geometry& geometry, const Rigidbody* ignore);
    // Updates the live shape's geometry and the body's mass.
    void UpdateGeometry(const PhysicsKit::Geometry& geometry);
    void UpdateRigidbodyMass();

    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger;
    bool m_Enabled;
    PhysicsKit::Shape* m_Shape;
    PhysicsKit::Actor* m_StaticActor;
    std::vector<Collider*> m_IgnoreSet;
    float m_ContactOffset;
    bool m_TransformInterest;

  private:
    PhysicsKit::Material* ResolveKitMaterial() const;
    void ApplyFilterData(PhysicsKit::Actor& actor, const PhysicsKit::Geometry& geometry);
    void ApplyShapeFlags();
    void SetTransformInterest(bool on);
    void OnLayersChanged(MessageData& data);
    void OnForceRecreate(MessageData& data);
};

// Report bits (word 0 above the layer byte) for a game object's supported-messages mask.
uint32_t PhysicsReportBits(uint32_t supportedMessages);
// Whether a game object's mask holds the message's bit.
bool MaskHandles(uint32_t supportedMessages, const MessageDescriptor& message);
