#pragma once
// The five effector kinds and the constant force.
#include "Modules/Physics2D/Effectors/Effector2D.h"
#include <box2d/b2_math.h>
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Math/Vector2.h"

#define VELMO_EFFECTOR2D_KIND(ClassName)                                                                     \
    VELMO_DECLARE_OBJECT(ClassName, Effector2D)                                                              \
    VELMO_DECLARE_OBJECT_SERIALIZE()                                                                         \
  public:                                                                                                    \
    ClassName(MemLabelId label, ObjectCreationMode mode);                                                    \
    ~ClassName() override;                                                                                   \
    void Reset() override;                                                                                   \
    void CheckConsistency() override;

class AreaEffector2D final : public Effector2D
{
    VELMO_EFFECTOR2D_KIND(AreaEffector2D)
    static void InitializeClass();
    void UpdateEffector(float step) override;
    void SetForce(float angleDegrees, float magnitude, float variation, bool globalAngle);
    void SetForceTarget(int32_t target) { m_ForceTarget = target; }
    void SetDrag(float drag, float angularDrag);

  private:
    bool m_UseGlobalAngle;
    float m_ForceAngle;
    float m_ForceMagnitude;
    float m_ForceVariation;
    int32_t m_ForceTarget;
    float m_Drag;
    float m_AngularDrag;
};

class PointEffector2D final : public Effector2D
{
    VELMO_EFFECTOR2D_KIND(PointEffector2D)
    void UpdateEffector(float step) override;
    void SetForce(float magnitude, float variation, int32_t mode, float distanceScale);
    void SetSourceAndTarget(int32_t source, int32_t target);
    int32_t GetForceMode() const { return m_ForceMode; }
    int32_t GetForceTarget() const { return m_ForceTarget; }

  private:
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_DistanceScale;
    int32_t m_ForceSource;
    int32_t m_ForceTarget;
    int32_t m_ForceMode;
    float m_Drag;
    float m_AngularDrag;
};

class PlatformEffector2D final : public Effector2D
{
    VELMO_EFFECTOR2D_KIND(PlatformEffector2D)
    static void InitializeClass();
    void OnContactBegin(EffectorContact2D& entry) override;
    void RefreshColliders() override;
    void SetOneWay(bool oneWay, float surfaceArc);
    void SetSides(bool friction, bool bounce, float sideArc);

  private:
    float m_RotationalOffset;
    bool m_UseOneWay;
    bool m_UseOneWayGrouping;
    float m_SurfaceArc;
    bool m_UseSideFriction;
    bool m_UseSideBounce;
    float m_SideArc;
};

class SurfaceEffector2D final : public Effector2D
{
    VELMO_EFFECTOR2D_KIND(SurfaceEffector2D)
    void OnContactBegin(EffectorContact2D& entry) override;
    void UpdateEffector(float step) override;
    void SetSpeed(float speed, float variation, float forceScale);
    void SetUseFriction(bool use) { m_UseFriction = use; }

  private:
    float m_Speed;
    float m_SpeedVariation;
    float m_ForceScale;
    bool m_UseContactForce;
    bool m_UseFriction;
    bool m_UseBounce;
};

class BuoyancyEffector2D final : public Effector2D
{
    VELMO_EFFECTOR2D_KIND(BuoyancyEffector2D)
    void UpdateEffector(float step) override;
    void SetFluid(float surfaceLevel, float density, float linearDrag, float angularDrag);
    void SetFlow(float angleDegrees, float magnitude, float variation);

  private:
    float m_SurfaceLevel;
    float m_Density;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_FlowAngle;
    float m_FlowMagnitude;
    float m_FlowVariation;
};

#undef VELMO_EFFECTOR2D_KIND

// The base of the 2D behaviours called in every fixed step (execution order -1).
class PhysicsUpdateBehaviour2D : public Behaviour
{
    VELMO_DECLARE_OBJECT(PhysicsUpdateBehaviour2D, Behaviour)
  public:
    PhysicsUpdateBehaviour2D(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsUpdateBehaviour2D() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    bool IsInFixedList() const { return m_FixedUpdateNode.IsInList(); }

  private:
    BehaviourListNode m_FixedUpdateNode{this};
};

class ConstantForce2D final : public PhysicsUpdateBehaviour2D
{
    VELMO_DECLARE_OBJECT(ConstantForce2D, PhysicsUpdateBehaviour2D)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    ConstantForce2D(MemLabelId label, ObjectCreationMode mode);
    ~ConstantForce2D() override;
    void Reset() override;
    void CheckConsistency() override;
    void FixedUpdate() override;

    void SetForce(const Vector2f& force) { m_Force = force; }
    void SetRelativeForce(const Vector2f& force) { m_RelativeForce = force; }
    // Degrees per second squared units as stored; applied × π/180.
    void SetTorque(float torque) { m_Torque = torque; }
    const Vector2f& GetForce() const { return m_Force; }

  private:
    Vector2f m_Force;
    Vector2f m_RelativeForce;
    float m_Torque;
};

// Submerged area and its world centroid of a convex polygon in body space below the line y = surface.
// A fully submerged polygon reports `fullArea` at `fullCenter`.
float ComputeSubmergedArea2D(const b2Transform& xf, int count, const b2Vec2* vertices, float fullArea,
                             const b2Vec2& fullCenterLocal, float surface, b2Vec2& center);
