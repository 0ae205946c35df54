// Fuzz entry of the navigation readers: the input is opened as a serialized file from memory (either byte
// order, with or without type trees). Every NavMeshData in it is read into a fresh object, loaded into a
// nav mesh manager as a surface, queried, unloaded and deleted; the navigation settings and components are
// read, checked for consistency and deleted. The seeds are writer-made files.
#include <cstdint>

#include "Modules/AI/Components/NavMeshData.h"
#include "Modules/AI/Components/NavMeshAgent.h"
#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Modules/AI/Components/NavMeshProjectSettings.h"
#include "Modules/AI/Components/NavMeshSettings.h"
#include "Modules/AI/Components/OffMeshLink.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

namespace
{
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
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(
        data, size, kMaxObjectsRead,
        [](const RuntimeTypeRecord& type) {
            return &type == TypeOf<Nav::NavMeshData>() || &type == TypeOf<Nav::NavMeshProjectSettings>() ||
                   &type == TypeOf<Nav::NavMeshSettings>() || &type == TypeOf<Nav::OffMeshLink>() ||
                   &type == TypeOf<Nav::NavMeshObstacle>() || &type == TypeOf<Nav::NavMeshAgent>();
        },
        [](Object* object) {
            if (Nav::NavMeshData* navData = ObjectDynamicCast<Nav::NavMeshData>(object))
                Exercise(*navData);
            Object::DeleteObject(object);
        });
    return 0;
}
