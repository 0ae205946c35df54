#pragma once
// The kit's capsule character controller: an upright capsule on a kinematic actor of its own, moved by
// sweeps of the scene (our own algorithm): up by the step offset, then sliding sideways along what it
// touches, then down again by the step and the downward part of the move. Slopes steeper than the limit
// do not count as ground and stop the climb; moves shorter than the minimum distance are ignored; a move
// that starts inside other shapes is first pushed out of them (overlap recovery). Every shape touched
// during a move is reported once.
#include <vector>
#include "Platform/Kits/Physics/PhysicsKit.h"

namespace PhysicsKit
{
struct ControllerDesc
{
    Vec3 position; // capsule centre
    float radius = 0.3f;
    float height = 1.4f; // the cylinder between the caps
    float stepOffset = 0.3f;
    float slopeLimitCos = 0.70710677f;
    float contactOffset = 0.08f; // skin
    Material* material = nullptr;
    // Whether the description can make a controller (positive sizes and skin, a step that fits the capsule,
    // a slope limit in 0..1, finite values).
    bool IsValid() const;
};

enum ControllerFlag : uint32_t
{
    kControllerSides = 1,
    kControllerUp = 2,
    kControllerDown = 4,
};

struct ControllerHit
{
    Shape* shape = nullptr;
    Vec3 point;
    Vec3 normal;
    Vec3 direction;
    float length = 0.0f;
};

class Controller
{
  public:
    // Null (reported) for an invalid description.
    static Controller* Create(Scene& scene, const ControllerDesc& desc);
    void Release();

    Actor* GetActor() const { return m_Actor; }
    Shape* GetShape() const { return m_Shape; }
    Vec3 GetPosition() const { return m_Desc.position; }
    void SetPosition(const Vec3& position);
    const ControllerDesc& GetDesc() const { return m_Desc; }
    void SetStepOffset(float value);
    void SetSlopeLimitCos(float value);
    void SetContactOffset(float value);
    // New radius and cylinder height (the centre stays).
    void SetSize(float radius, float height);
    void SetOverlapRecovery(bool enabled) { m_OverlapRecovery = enabled; }

    // Moves by the displacement; the flags of what was touched (ControllerFlag). The filter decides which
    // shapes block the move (the own shape never does); hits receives one entry per touched shape.
    uint32_t Move(const Vec3& displacement, float minDistance, const QueryFilter& filter,
                  std::vector<ControllerHit>& hits);

  private:
    Controller() = default;
    // Sweeps the capsule along the vector, sliding; answers the distance really travelled.
    void Slide(const Vec3& motion, bool vertical, const QueryFilter& filter, uint32_t& flags,
               std::vector<ControllerHit>& hits);
    void Recover(const QueryFilter& filter);
    Geometry CapsuleGeometry(float shrink) const;

    Scene* m_Scene = nullptr;
    Actor* m_Actor = nullptr;
    Shape* m_Shape = nullptr;
    ControllerDesc m_Desc;
    bool m_OverlapRecovery = true;
};
} // namespace PhysicsKit
