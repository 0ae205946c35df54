#pragma once
// The collider that moves a game object as an upright capsule under script control, without a rigid body:
// Move slides the capsule along what it touches, climbs steps and refuses slopes that are too steep; the
// new position goes to the transform, with the collision flags, grounded state and velocity kept, and
// "OnControllerColliderHit" sent once per shape touched during the move. A controller whose settings the
// kit refuses is not made (and none is left from before).
#include <vector>
#include "Modules/Physics/Collider.h"

namespace PhysicsKit
{
class Controller;
}
class CharacterController;

// The argument of "OnControllerColliderHit".
struct ControllerColliderHit
{
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

class CharacterController : public Collider
{
    VELMO_DECLARE_OBJECT(CharacterController, Collider)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    CharacterController(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void Create(const Rigidbody* ignore) override;
    void Cleanup() override;
    void RigidbodyChanged() override {}
    void ScaleChanged() override;
    void TransformChanged(bool forceMassUpdate) override;
    void SetIsTrigger(bool trigger) override;

    // The flags of the move (1 sides, 2 above, 4 below); 0 without a controller.
    int Move(const Vector3f& displacement);
    // Walks at the speed with gravity; answers whether the controller is grounded afterwards.
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & 4) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int GetCollisionFlags() const { return m_CollisionFlags; }
    bool HasController() const { return m_Controller != nullptr; }

    void SetRadius(float radius);
    void SetHeight(float height);
    void SetCenter(const Vector3f& center);
    void SetSlopeLimit(float degrees);
    void SetStepOffset(float offset);
    void SetSkinWidth(float width);
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    void SetDetectCollisions(bool detect);
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    // The kit capsule's radius and cylinder height from the fields and the lossy scale.
    void GetScaledRadiusAndHeight(float& radius, float& height) const;

  private:
    // Whether a touched shape stops this controller's move: not its own shape, nor one whose layer this
    // layer ignores, nor an ignored collider, nor a collider of this game object or below it.
    bool BlocksMove(const PhysicsKit::Shape& shape) const;

    float m_Height;
    float m_Radius;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_SkinWidth;
    float m_MinMoveDistance;
    Vector3f m_Center;

    PhysicsKit::Controller* m_Controller;
    bool m_DetectCollisions;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    int m_CollisionFlags;
};
