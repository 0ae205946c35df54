#pragma once
// The hit record of ray casts and sweeps (the managed value type has the same layout, with the collider
// as a managed object).
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Collider;

struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex = -1;
    float distance = 0.0f;
    Vector2f barycentricCoordinate;
    Collider* collider = nullptr;
};

// How a query treats trigger colliders: the physics manager's setting, never, always.
enum class QueryTriggerInteraction : int
{
    kUseGlobal = 0,
    kIgnore = 1,
    kCollide = 2,
};
