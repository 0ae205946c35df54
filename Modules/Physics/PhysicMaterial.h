#pragma once
// A physic material: the friction and bounciness of the colliders that use it. Each owns one kit
// material, created by its after-load step and released by its clean-up. Combine modes are stored in
// the kit's numbering (0 average, 1 minimum, 2 multiply, 3 maximum); scripts use 0 average, 1 multiply,
// 2 minimum, 3 maximum.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

namespace PhysicsKit
{
class Material;
}

class PhysicMaterial : public NamedObject
{
    VELMO_DECLARE_OBJECT(PhysicMaterial, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    PhysicMaterial(MemLabelId label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDelete() override;

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    // A negative or NaN friction is reported and becomes 0; a bounciness outside 0..1 (or NaN) is
    // reported and clamped (NaN to 0).
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetBounciness(float value);
    // Script numbering in and out.
    int GetFrictionCombine() const;
    int GetBounceCombine() const;
    void SetFrictionCombine(int scriptMode);
    void SetBounceCombine(int scriptMode);
    // Stored (kit) numbering.
    int GetStoredFrictionCombine() const { return m_FrictionCombine; }
    int GetStoredBounceCombine() const { return m_BounceCombine; }

    // Sets all values on the given kit material, or on the own one when null.
    void ApplyTo(PhysicsKit::Material* material) const;
    PhysicsKit::Material* GetKitMaterial() const { return m_KitMaterial; }
    void ReleaseKitMaterial();
    int GetOwner() const { return m_Owner; }

    // The private copy of a material for the collider of that instance id (made once per collider).
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, int colliderInstanceID);

    // Script combine mode <-> kit combine mode ({0, 2, 1, 3}; above 3 gives average).
    static int MapCombineMode(int mode);

  private:
    void UpdateDefaultKitMaterial();

    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    int m_FrictionCombine;
    int m_BounceCombine;
    PhysicsKit::Material* m_KitMaterial;
    int m_Owner;
};
