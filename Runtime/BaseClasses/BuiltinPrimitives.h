#pragma once
// Ready-to-use game objects of six simple shapes: a mesh filter holding the engine's built-in mesh of the
// shape, a fitting collider and a mesh renderer with the default material.
//
// The game object and its components come from CreateGameObjectWithComponents (the Transform through the
// mesh filter's requirement). What the primitive needs of the mesh, renderer, material and physics
// subsystems comes through BuiltinPrimitiveServices, which those subsystems install; a step whose service
// is missing is skipped, as is a step whose component could not be added (that failure is logged by
// AddComponentsByName).
#include <cstdint>
#include "Runtime/BaseClasses/ObjectForward.h"

enum PrimitiveType : int32_t
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};
inline constexpr int kPrimitiveTypeCount = 6;

// One row of the primitive table.
struct PrimitiveDescription
{
    // Also the game object's name.
    const char* name;
    // The collider's class name.
    const char* colliderClassName;
    // The built-in mesh resource.
    const char* meshResourceName;
};
// Null for a type outside 0-5.
const PrimitiveDescription* GetPrimitiveDescription(int type);

// What the primitives use of other subsystems. A null function skips its step.
struct BuiltinPrimitiveServices
{
    // DefaultResourcesManager::GetResource: a built-in resource by class and name; null when missing.
    Object* (*getBuiltinResource)(const RuntimeTypeRecord* type, const char* name) = nullptr;
    // The mesh filter's set-shared-mesh (mesh instance id; 0 for no mesh).
    void (*setSharedMesh)(Component* meshFilter, int meshInstanceID) = nullptr;
    // The 3D physics module's set-capsule-height (stores the height and updates the physics shape).
    void (*setCapsuleHeight)(Component* capsuleCollider, float height) = nullptr;
    // GetDefaultMaterial: null when there is none.
    Object* (*getDefaultMaterial)() = nullptr;
    // Renderer::SetMaterial (material instance id, 0 for none; slot).
    void (*setMaterial)(Component* renderer, int materialInstanceID, int slot) = nullptr;
};

// Installs the services (null: none). Returns the previous ones.
const BuiltinPrimitiveServices* SetBuiltinPrimitiveServices(const BuiltinPrimitiveServices* services);

// The new, active game object named after the type; null (creating nothing) for a type outside 0-5.
GameObject* CreatePrimitive(int type);
// The same with the given name. The type must be one of 0-5 (null otherwise).
GameObject* CreatePrimitiveNamed(const char* name, int type);
