#pragma once
// The native collision record delivered with "OnCollisionEnter", "OnCollisionStay" and
// "OnCollisionExit": one per reported shape pair of a step. Side 0 and side 1 are the pair's two
// shapes; "flipped" says to which side the record is being delivered (0 or 1), so a receiver finds the
// other side and the normals from its own point of view (GetOther*, GetNormal).
#include <cstdint>
#include <vector>
#include "Runtime/Math/Vector3.h"

class Collider;
class Rigidbody;

struct CollisionContactPoint
{
    Vector3f point;
    // From side 1 towards side 0.
    Vector3f normal;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0.0f;
};

struct Collision
{
    uint32_t events = 0;
    uint8_t flipped = 0;
    Rigidbody* body[2] = {nullptr, nullptr};
    Collider* collider[2] = {nullptr, nullptr};
    Vector3f impulse;
    // Velocity of side 0 minus velocity of side 1.
    Vector3f relativeVelocity;
    std::vector<CollisionContactPoint> points;

    // The receiving side's view.
    Rigidbody* GetOtherRigidbody() const { return body[flipped == 0 ? 1 : 0]; }
    Collider* GetOtherCollider() const { return collider[flipped == 0 ? 1 : 0]; }
    Vector3f GetRelativeVelocity() const { return flipped == 0 ? -relativeVelocity : relativeVelocity; }
    Vector3f GetNormal(size_t index) const
    {
        return flipped == 0 ? points[index].normal : -points[index].normal;
    }
};
