#pragma once
// Writes 3D physics data through the engine's own transfers: a headless scene file (a floor, falling boxes
// and spheres, a hinge chain, a fixed joint, a spring joint, a trigger zone and a physic material) and
// files that store physics classes in their older layouts. Needs the data writer's engine start-up with the
// physics classes linked.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectForward.h"
#include "Runtime/Math/Vector3.h"

// The literal inputs of the headless scene; tests rebuild the free bodies in plain Bullet from them.
struct PhysicsSceneLayout
{
    Vector3f floorHalfExtents{10.0f, 0.5f, 10.0f};
    std::vector<Vector3f> boxes{{-3.0f, 2.0f, 0.0f}, {-6.0f, 4.0f, 0.2f}};
    std::vector<Vector3f> spheres{{3.0f, 3.0f, 0.0f}};
    float sphereRadius = 0.5f;
    float sphereMass = 2.0f;
    Vector3f chainTop{0.0f, 6.0f, 4.0f};
    int chainLinks = 3;
    Vector3f fixedBody{5.0f, 4.0f, -4.0f};
    Vector3f springBody{-5.0f, 3.0f, -4.0f};
    Vector3f triggerCenter{3.0f, 1.5f, 0.0f};
    Vector3f triggerSize{1.0f, 1.0f, 1.0f};
    // A character controller (height 2, radius 0.5, skin 0.08) standing clear of the rest.
    Vector3f controller{7.0f, 2.5f, 7.0f};
};

struct PhysicsSceneOptions
{
    PhysicsSceneLayout layout;
    // Called for every game object written, after its own components (tests attach recorders).
    std::function<void(GameObject& gameObject, std::vector<Component*>& added)> addComponents;
};

// Writes the scene into the file; the live objects are destroyed afterwards. Answers the local ids of
// the root game objects (in the order: floor, boxes, spheres, chain links, fixed, spring, trigger,
// controller).
bool WritePhysicsScene(const std::string& path, const PhysicsSceneOptions& options,
                       std::vector<int64_t>& rootIDs);

class TypeTreeDocument;

// The first stored form of a limit of the character and configurable joints: its own spring and damper.
struct FirstFormJointLimit
{
    std::string name;
    float spring = 0.0f;
    float damper = 0.0f;
};
// Turns a joint's stored record into its first form: version 1, the named limits retyped
// "SoftJointLimit_Velmo4" with their spring and damper and without contact distance, the named spring
// records removed. False when a name is missing.
bool MakeFirstFormJointLimits(TypeTreeDocument& document, const std::vector<std::string>& springRecords,
                              const std::vector<FirstFormJointLimit>& limits);

// One file per old layout, each holding one object at local id 1: the physics manager of versions 1 and
// 3, a physic material with "bouncyness", a body of version 1 with "m_FreezeRotation", a box collider of
// version 1 with "m_Extents", a character joint and a configurable joint of version 1 (per-limit springs;
// the configurable joint's x drive of version 1) and a hinge whose limits keep "minBounce" and
// "maxBounce". Answers the written paths.
bool WriteOldPhysicsLayouts(const std::string& folder, std::vector<std::string>& paths);
