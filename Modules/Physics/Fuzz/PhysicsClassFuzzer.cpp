// Fuzz entry of the 3D physics classes read from bytes: the input is opened as a serialized file, every
// physics object it lists is read through its stored type tree into a fresh object, checked
// (CheckConsistency), woken, and colliders, bodies and joints are attached to a game object of their own so
// that their shapes and actors are built; the scene takes one step and everything is destroyed. The seeds
// are files of the physics data writer.
#include <cstdint>
#include <cstdio>
#include <memory>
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
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Serialize/SerializedFile/MemoryFileReader.h"
#include "Runtime/Serialize/SerializedFile/SerializedFile.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"
#include "Tools/DataWriter/DataWriterCommands.h"

namespace
{
class NullReferences : public TransferReferenceContext
{
  public:
    void InstanceIDToFileIdentifier(int, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
    }
    int FileIdentifierToInstanceID(int32_t, int64_t) override { return 0; }
    Object* ResolveObject(int) override { return nullptr; }
};

const size_t kMaxObjectsRead = 64;

bool IsPhysicsClass(const RuntimeTypeRecord* type)
{
    return type->IsDerivedFrom(TypeOf<Collider>()) || type->IsDerivedFrom(TypeOf<Rigidbody>()) ||
           type->IsDerivedFrom(TypeOf<Velmo::Joint>()) || type->IsDerivedFrom(TypeOf<PhysicMaterial>()) ||
           type->IsDerivedFrom(TypeOf<PhysicsManager>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sInitialized = [] {
        SetConsoleOutputFile(fopen("/dev/null", "w"));
        InitializeDataWriterEngine();
        return true;
    }();
    (void)sInitialized;

    SerializedFile file;
    if (file.Open(std::make_unique<MemoryFileReader>(data, size, "fuzz.assets", 256), core::string("fuzz.assets")) !=
        SerializedFile::kOpened)
        return 0;
    NullReferences references;
    const size_t count = file.GetObjectCount() < kMaxObjectsRead ? file.GetObjectCount() : kMaxObjectsRead;
    for (size_t i = 0; i < count; ++i)
    {
        const RuntimeTypeRecord* type = file.GetObjectType(i);
        if (type == nullptr || type->factory == nullptr || !IsPhysicsClass(type))
            continue;
        Object* object = Object::CreateObjectOfType(TypeOf<Object>(), type, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        file.ReadObject(i, *object, kSerializeForFile, &references);
        object->CheckConsistency();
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
    }
    return 0;
}
