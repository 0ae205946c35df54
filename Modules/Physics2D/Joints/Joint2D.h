#pragma once
// The base of the 2D joints: couples the rigid body of its own game object with a connected rigid body
// (or the world's ground body) through one Box2D joint, built while the component is enabled and active
// and rebuilt when something that shapes it changes; joints with a finite break force or torque are
// tested by the manager after every step. AnchoredJoint2D adds the two anchor points.
#include <cstdint>
#include <box2d/b2_math.h>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"

class b2Body;
class b2Joint;
struct b2JointDef;
class Rigidbody2D;

class Joint2D : public Behaviour
{
    VELMO_DECLARE_OBJECT(Joint2D, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Joint2D(MemLabelId label, ObjectCreationMode mode);
    ~Joint2D() override;

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the kind's Box2D joint (through CreateBox2DJoint).
    virtual void CreateJoint() = 0;
    // Releases the Box2D joint; forgetState drops what the kind keeps across rebuilds.
    virtual void DestroyJoint(bool forgetState);
    virtual bool SwapsBodies() const { return false; }
    virtual bool UsesConnectedBody() const { return true; }
    // Writes changed values into the live joint without rebuilding it (fields changed on a live object).
    virtual void ApplyInPlace() {}
    // The bodies' masses changed: stiffness converted from frequencies is brought up to date.
    virtual void OnBodyMassChanged() {}

    void ReCreateJoint(bool forgetState);
    b2Joint* GetBox2DJoint() const { return m_Joint; }
    // Box2D destroyed the joint with one of its bodies.
    void OnBox2DJointDestroyed() { m_Joint = nullptr; }

    Rigidbody2D* GetConnectedRigidbody() const;
    void SetConnectedRigidbody(Rigidbody2D* rigidbody);
    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnableCollision(bool enable);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);
    bool IsBreakable() const;

    // The own rigid body's body (created on demand); null without a rigid body.
    b2Body* GetOwnBody() const;
    // The connected rigid body's body, or the ground body.
    b2Body* GetConnectedBody() const;

  protected:
    // The guard every kind runs first: an active own game object with a rigid body, and an active
    // connected rigid body when one is set.
    bool CanCreate();
    // Fills bodyA, bodyB, collideConnected and userData and creates the joint; false when it was not made.
    bool CreateBox2DJoint(b2JointDef& definition);

    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_EnableCollision;
    float m_BreakForce;
    float m_BreakTorque;

  private:
    int m_PreviousConnectedBody = 0;
    b2Joint* m_Joint = nullptr;
    bool m_WarnedNoRigidbody = false;
};

class AnchoredJoint2D : public Joint2D
{
    VELMO_DECLARE_OBJECT(AnchoredJoint2D, Joint2D)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AnchoredJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~AnchoredJoint2D() override;

    void Reset() override;
    void CheckConsistency() override;

    const Vector2f& GetAnchor() const { return m_Anchor; }
    void SetAnchor(const Vector2f& anchor);
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    void SetConnectedAnchor(const Vector2f& anchor);
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    void SetAutoConfigureConnectedAnchor(bool value) { m_AutoConfigureConnectedAnchor = value; }

  protected:
    // The Box2D local anchors; with automatic configuration the connected anchor is derived from the
    // anchor and stored.
    void ConfigureAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB);
    // The distance between the anchors in the world.
    float GetAnchorDistance(const b2Vec2& localAnchorA, const b2Vec2& localAnchorB) const;
    // The own transform's lossy scale (x, y).
    b2Vec2 OwnScale() const;
    // The connected rigid body's lossy scale (x, y), (1, 1) without one.
    b2Vec2 ConnectedScale() const;

    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
    bool m_AutoConfigureConnectedAnchor;
};

// Every joint class's name (for the renames of stored fields).
extern const char* const kJoint2DClassNames[11];
