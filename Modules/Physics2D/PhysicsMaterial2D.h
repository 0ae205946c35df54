#pragma once
// A 2D physics material: the friction and bounciness of the fixtures that use it.
#include "Runtime/BaseClasses/NamedObject.h"

class PhysicsMaterial2D final : public NamedObject
{
    VELMO_DECLARE_OBJECT(PhysicsMaterial2D, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override;

    void Reset() override;
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }
    void SetFriction(float friction) { m_Friction = friction; }
    void SetBounciness(float bounciness) { m_Bounciness = bounciness; }

  private:
    float m_Friction;
    float m_Bounciness;
};

// Friction and bounciness when no material applies.
inline constexpr float kDefaultFriction2D = 0.4f;
inline constexpr float kDefaultBounciness2D = 0.0f;
