// Fuzz entry of the tile blob reader. The input is a tile blob in either byte order. It is validated, and
// when the nav mesh accepts it, it is queried (nearest polygon, box query, ray cast, path search, corners,
// local queries) and removed again; a foreign blob is converted (header, then data) and must then validate
// exactly as a blob written natively would.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/NavMeshQuery.h"
#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Runtime/Testing/FuzzSupport.h"

namespace
{
const char kEntry[] = "tile blob fuzz";

void Exercise(Nav::NavMesh& mesh, Nav::NavMeshPolyRef tileRef)
{
    using namespace Nav;
    const NavMeshTile* tile = mesh.GetTileByRef(tileRef);
    FuzzCheck(tile != nullptr, kEntry, "an added tile has no slot");
    const NavMeshDataHeader& h = *tile->header;
    Vector3f center((h.bmin[0] + h.bmax[0]) * 0.5f, (h.bmin[1] + h.bmax[1]) * 0.5f,
                    (h.bmin[2] + h.bmax[2]) * 0.5f);
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z))
        center = Vector3f::zero;
    const Vector3f extents(4.0f, 4.0f, 4.0f);
    NavMeshQuery query(&mesh, 64);
    QueryFilter filter;
    NavMeshPolyRef start = 0;
    Vector3f nearest;
    query.FindNearestPoly(center, extents, filter, &start, &nearest);
    if (start == 0 && h.polyCount > 0)
        start = tileRef;
    if (start == 0)
        return;
    const Vector3f target = center + Vector3f(3.0f, 0.0f, 2.0f);
    NavMeshRaycastHit hit;
    NavMeshPolyRef path[32];
    int count = 0;
    query.Raycast(start, center, target, filter, &hit, path, &count, 32);
    NavMeshStatus s =
        query.BeginPathSearch(start, tileRef | (uint32_t)(h.polyCount - 1), center, target, &filter);
    for (int i = 0; i < 8 && NavMeshStatusInProgress(s); ++i)
        s = query.ContinuePathSearch(16, nullptr);
    int length = 0;
    query.EndPathSearch(&length);
    query.GetPath(path, &count, 32);
    if (count > 0)
    {
        Vector3f corners[8];
        uint8_t flags[8];
        NavMeshPolyRef refs[8];
        int n = 0;
        query.FindCornerPath(center, target, path, count, corners, flags, refs, &n, 8);
    }
    float segments[6 * 16];
    NavMeshPolyRef segRefs[16];
    query.GetPolyEdgeSegments(start, filter, segments, segRefs, &count, 16);
    query.CollectLocalPolygons(start, center, 2.0f, filter, path, nullptr, &count, 32);
    float distance;
    query.FindNearestWall(start, center, filter, &distance, nullptr, nullptr, nullptr);
    Vector3f slid;
    query.SlideAlongMesh(start, center, target, filter, &slid, path, &count, 32);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Nav;
    SilenceLogForFuzzing();
    if (size > (1u << 20))
        return 0;
    // The nav mesh reads blobs in place: give it a 4-byte aligned copy.
    std::vector<uint32_t> storage((size + 3) / 4 + 1);
    uint8_t* blob = reinterpret_cast<uint8_t*>(storage.data());
    if (size > 0)
        std::memcpy(blob, data, size);

    NavMeshStatus status = ValidateNavMeshTileData(blob, size);
    if (status == (kNavMeshFailure | kNavMeshWrongMagic))
    {
        // Perhaps the other byte order: header first, then data; a refused data swap leaves the header
        // swapped.
        if (NavMeshHeaderSwapEndian(blob, size) && NavMeshDataSwapEndian(blob, size))
            status = ValidateNavMeshTileData(blob, size);
    }
    NavMesh mesh;
    NavMeshPolyRef ref = 0;
    const NavMeshStatus added = mesh.AddTile(blob, (int32_t)size, 0, 1, &ref);
    FuzzCheck(added == status || NavMeshStatusFailed(status) == NavMeshStatusFailed(added), kEntry,
              "validation and adding disagree");
    if (NavMeshStatusFailed(added))
        return 0;
    Exercise(mesh, ref);
    FuzzCheck(!NavMeshStatusFailed(mesh.RemoveTile(ref, 1, nullptr, nullptr)), kEntry,
              "an added tile cannot be removed");
    return 0;
}
