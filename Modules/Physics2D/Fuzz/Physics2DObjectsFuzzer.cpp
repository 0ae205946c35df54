// Fuzz entry of the 2D physics classes' readers: the input is opened as a serialized file from memory;
// every 2D physics object it lists is read into a fresh object of its class (references read as null),
// corrected by its consistency check, and its outline decomposed where it has one (polygon and edge
// colliders), then deleted. The seeds are files of the 2D physics data writer. A reader must refuse
// broken data with a message and never read outside the input or hand Box2D what it refuses.
#include <cstdint>
#include <cstdio>
#include <memory>
#include "Modules/Physics2D/Colliders/PolygonCollider2D.h"
#include "Modules/Physics2D/Colliders/PolygonDecomposition2D.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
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

const size_t kMaxObjectsRead = 256;

// The 2D physics classes: the settings, rigid bodies, materials, colliders, joints, effectors and forces.
bool IsPhysics2DClass(const RuntimeTypeRecord* type)
{
    if (type == nullptr || type->factory == nullptr)
        return false;
    const int32_t id = type->persistentTypeID;
    return id == 19 || id == 50 || id == 62 || type->IsDerivedFrom(TypeOf<Collider2D>()) || (id >= 229 && id <= 257);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sInitialized = [] {
        SetConsoleOutputFile(fopen("/dev/null", "w"));
        Physics2DModuleInitialize();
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
        if (!IsPhysics2DClass(type))
            continue;
        Object* object = Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        if (file.ReadObject(i, *object, kSerializeForFile, &references))
        {
            object->CheckConsistency();
            if (const PolygonCollider2D* polygon = ObjectDynamicCast<PolygonCollider2D>(object))
            {
                ColliderShapes2D shapes;
                int error = 0;
                CreatePolygonShapes2D(shapes, polygon->GetPoints().m_Paths, Matrix4x4f::identity, Vector2f(), 0.01f, error, 0.0025f);
            }
        }
        Object::DeleteObject(object);
    }
    return 0;
}
