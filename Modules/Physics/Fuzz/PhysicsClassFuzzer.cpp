// Fuzz entry of the 3D physics classes read from bytes: the input is opened as a serialized file, every
// physics object it lists is read through its stored type tree into a fresh object, checked
// (CheckConsistency), woken, and colliders, bodies and joints are attached to a game object of their own so
// that their shapes and actors are built; the scene takes one step and everything is destroyed. The seeds
// are files of the physics data writer.
#include <cstdint>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/Joint.h"
#include "Modules/Physics/PhysicMaterial.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

namespace
{
const size_t kMaxObjectsRead = 64;

bool IsPhysicsClass(const RuntimeTypeRecord& type)
{
    return type.IsDerivedFrom(TypeOf<Collider>()) || type.IsDerivedFrom(TypeOf<Rigidbody>()) ||
           type.IsDerivedFrom(TypeOf<Velmo::Joint>()) || type.IsDerivedFrom(TypeOf<PhysicMaterial>()) ||
           type.IsDerivedFrom(TypeOf<PhysicsManager>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(data, size, kMaxObjectsRead, IsPhysicsClass, [](Object* object) {
        if (object->Is<Velmo::Component>())
        {
            GameObject* owner = CreateGameObjectWithComponents("Fuzz", "Transform", nullptr);
            owner->AddComponentInternal(static_cast<Velmo::Component*>(object));
            if (PhysicsKit::Scene* scene = GetPhysicsScene())
                scene->Simulate(0.02f);
            DestroyObjectImmediate(owner);
        }
        else
        {
            object->AwakeFromLoad(kDefaultAwakeFromLoad);
            Object::DeleteObject(object);
        }
    });
    return 0;
}
