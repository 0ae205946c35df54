#include "Runtime/BaseClasses/BuiltinPrimitives.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace BuiltinPrimitivesInternals
{
const PrimitiveDescription kPrimitiveTable[kPrimitiveTypeCount] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},      {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},          {"Quad", "MeshCollider", "Quad.fbx"},
};

const BuiltinPrimitiveServices kNoPrimitiveServices;
const BuiltinPrimitiveServices* gPrimitiveServices = &kNoPrimitiveServices;

Component* FindPrimitiveComponent(const GameObject& gameObject, int32_t classID)
{
    const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByClassID(classID);
    return type != nullptr ? gameObject.FindComponentOfType(type) : nullptr;
}

int PrimitiveInstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

void GiveBuiltinMesh(const GameObject& gameObject, const PrimitiveDescription& description)
{
    const BuiltinPrimitiveServices& services = *gPrimitiveServices;
    Component* meshFilter = FindPrimitiveComponent(gameObject, kClassIDMeshFilter);
    if (meshFilter == nullptr || services.setSharedMesh == nullptr)
        return;
    Object* mesh = nullptr;
    if (services.getBuiltinResource != nullptr)
        mesh = services.getBuiltinResource(GetTypeRegistry().FindTypeByClassID(kClassIDMesh),
                                           description.meshResourceName);
    services.setSharedMesh(meshFilter, PrimitiveInstanceIDOf(mesh));
}

// The collider sizes itself from the mesh that the filter now holds.
void FitCollider(const GameObject& gameObject, int type)
{
    if (type == kPrimitiveCapsule || type == kPrimitiveCylinder)
    {
        Component* capsule = FindPrimitiveComponent(gameObject, kClassIDCapsuleCollider);
        if (capsule != nullptr && gPrimitiveServices->setCapsuleHeight != nullptr)
            gPrimitiveServices->setCapsuleHeight(capsule, 2.0f);
    }
    else if (type == kPrimitiveCube || type == kPrimitivePlane || type == kPrimitiveQuad)
    {
        if (Component* collider = FindPrimitiveComponent(gameObject, kClassIDCollider))
        {
            collider->Reset();
            collider->SmartReset();
            collider->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
    }
}

void GiveDefaultMaterial(const GameObject& gameObject)
{
    const BuiltinPrimitiveServices& services = *gPrimitiveServices;
    Component* renderer = FindPrimitiveComponent(gameObject, kClassIDRenderer);
    if (renderer == nullptr || services.setMaterial == nullptr)
        return;
    Object* material = services.getDefaultMaterial != nullptr ? services.getDefaultMaterial() : nullptr;
    services.setMaterial(renderer, PrimitiveInstanceIDOf(material), 0);
}
} // namespace BuiltinPrimitivesInternals

using namespace BuiltinPrimitivesInternals;

const PrimitiveDescription* GetPrimitiveDescription(int type)
{
    return static_cast<unsigned>(type) < static_cast<unsigned>(kPrimitiveTypeCount) ? &kPrimitiveTable[type]
                                                                                    : nullptr;
}

const BuiltinPrimitiveServices* SetBuiltinPrimitiveServices(const BuiltinPrimitiveServices* services)
{
    const BuiltinPrimitiveServices* previous = gPrimitiveServices;
    gPrimitiveServices = services != nullptr ? services : &kNoPrimitiveServices;
    return previous;
}

GameObject* CreatePrimitive(int type)
{
    const PrimitiveDescription* description = GetPrimitiveDescription(type);
    return description != nullptr ? CreatePrimitiveNamed(description->name, type) : nullptr;
}

GameObject* CreatePrimitiveNamed(const char* name, int type)
{
    const PrimitiveDescription* description = GetPrimitiveDescription(type);
    if (description == nullptr)
        return nullptr;
    GameObject* gameObject =
        CreateGameObjectWithComponents(name, "MeshFilter", description->colliderClassName, "MeshRenderer",
                                       static_cast<const char*>(nullptr));
    if (gameObject == nullptr)
        return nullptr;
    GiveBuiltinMesh(*gameObject, *description);
    FitCollider(*gameObject, type);
    GiveDefaultMaterial(*gameObject);
    return gameObject;
}
