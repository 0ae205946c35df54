#pragma once
// A behaviour that pushes the Rigidbody on its own game object in every fixed step with a world force, a
// local force, a world torque and a local torque (all in force mode).
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class ConstantForce : public Behaviour
{
    VELMO_DECLARE_OBJECT(ConstantForce, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    ConstantForce(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;

  private:
    BehaviourListNode m_FixedUpdateNode{this};
};
