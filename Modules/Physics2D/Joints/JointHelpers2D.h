#pragma once
// Helpers shared by the joint kinds' sources.
#include <box2d/b2_joint.h>
#include <cmath>

namespace Joint2DHelpers
{
inline constexpr float kMinDistance = 0.005f;

inline float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// The joint as its Box2D class when it is of that type, else null.
template <class T> T* As(b2Joint* joint, b2JointType type)
{
    return joint != nullptr && joint->GetType() == type ? static_cast<T*>(joint) : nullptr;
}

// Linear stiffness of a frequency and damping ratio from the two bodies' masses (0 Hz: none).
inline void LinearSpring(float frequency, float ratio, b2Body* a, b2Body* b, float& stiffness, float& damping)
{
    stiffness = damping = 0.0f;
    if (frequency > 0.0f)
        b2LinearStiffness(stiffness, damping, frequency, ratio, a, b);
}
} // namespace Joint2DHelpers
