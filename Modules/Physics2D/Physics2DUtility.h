#pragma once
// Small helpers shared by the 2D physics sources.
#include <algorithm>
#include <cmath>
#include <box2d/b2_fixture.h>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

class Collider2D;

namespace Physics2D
{
// The collider that owns a fixture (its user data).
inline Collider2D* ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.29578f;
inline constexpr float kEpsilon = 1.1920929e-7f;
// The largest magnitude of most stored values, and of stored angles in degrees.
inline constexpr float kLimit = 1000000.0f;
inline constexpr float kMaxAngle = 359.9999f;

// The value limited to [low, high]; not-a-number gives low.
inline float ClampFloat(float value, float low, float high)
{
    if (std::isnan(value))
        return low;
    return std::min(std::max(value, low), high);
}

inline Transform& TransformOf(const Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject().GetTransformComponent());
}
} // namespace Physics2D
