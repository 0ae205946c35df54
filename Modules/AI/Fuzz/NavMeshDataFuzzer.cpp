// Fuzz entry of the navigation readers: the input is opened as a serialized file from memory (either byte
// order, with or without type trees). Every NavMeshData in it is read into a fresh object, loaded into a
// nav mesh manager as a surface, queried, unloaded and deleted; the navigation settings and components are
// read, checked for consistency and deleted. The seeds are writer-made files.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "Modules/AI/Components/NavMeshData.h"
#include "Modules/AI/Components/NavMeshAgent.h"
#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Modules/AI/Components/NavMeshProjectSettings.h"
#include "Modules/AI/Components/NavMeshSettings.h"
#include "Modules/AI/Components/OffMeshLink.h"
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

const size_t kMaxObjectsRead = 16;

void Exercise(Nav::NavMeshData& data)
{
    using namespace Nav;
    NavMeshManager manager;
    const int32_t handle = manager.AddNavMeshData(&data);
    if (handle == 0)
        return;
    QueryFilter filter;
    NavMeshHit hit;
    manager.SamplePosition(hit, data.m_Position, filter, 10.0f);
    NavMeshPath path;
    manager.CalculatePolygonPath(path, data.m_Position, data.m_Position + Vector3f(5, 0, 5), filter);
    Vector3f corners[8];
    manager.CalculatePathCorners(corners, 8, path);
    Vector3f probe = data.m_Position;
    manager.GetHeightMeshQuery()->GetHeight(probe);
    manager.RemoveNavMeshData(handle);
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
    if (file.Open(std::make_unique<MemoryFileReader>(data, size, "fuzz.asset", 256), core::string("fuzz.asset")) !=
        SerializedFile::kOpened)
        return 0;
    NullReferences references;
    const size_t count = file.GetObjectCount() < kMaxObjectsRead ? file.GetObjectCount() : kMaxObjectsRead;
    for (size_t i = 0; i < count; ++i)
    {
        const RuntimeTypeRecord* type = file.GetObjectType(i);
        const bool isData = type == TypeOf<Nav::NavMeshData>();
        if (!isData && type != TypeOf<Nav::NavMeshProjectSettings>() && type != TypeOf<Nav::NavMeshSettings>() &&
            type != TypeOf<Nav::OffMeshLink>() && type != TypeOf<Nav::NavMeshObstacle>() &&
            type != TypeOf<Nav::NavMeshAgent>())
            continue;
        Object* object = Object::CreateObjectOfType(TypeOf<Object>(), type, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        file.ReadObject(i, *object, kSerializeForFile, &references);
        object->CheckConsistency();
        if (isData)
            Exercise(*static_cast<Nav::NavMeshData*>(object));
        Object::DeleteObject(object);
    }
    return 0;
}
