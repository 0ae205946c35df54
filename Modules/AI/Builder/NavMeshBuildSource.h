#pragma once
// Build sources of the run-time builder: the public record exchanged with scripts, the read-only mesh
// snapshot a mesh or terrain patch gives the builder, and the seam through which meshes and terrain
// patches are found.
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MinMaxAABB.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Nav
{

enum NavMeshBuildSourceShape : int32_t
{
    kBuildSourceMesh = 0,
    kBuildSourceTerrain = 1,
    kBuildSourceBox = 2,
    kBuildSourceSphere = 3,
    kBuildSourceCapsule = 4,
    kBuildSourceModifierBox = 5,
};

struct NavMeshBuildSource
{
    Matrix4x4f transform = Matrix4x4f::identity;
    Vector3f size;
    int32_t shape = kBuildSourceMesh;
    int32_t area = 0;
    int32_t instanceID = 0;
    int32_t componentID = 0;
};
static_assert(sizeof(NavMeshBuildSource) == 92);

// A counted, read-only snapshot of a mesh's geometry: positions, the raw index buffer and its triangles.
// Jobs read it while the mesh itself may change or go away.
class NavMeshSourceMeshData
{
  public:
    std::vector<Vector3f> positions;
    std::vector<uint8_t> indexBytes;
    std::vector<uint32_t> triangles;
    AABB localBounds;

    void Retain() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

  private:
    std::atomic<int> m_refCount{1};
};

// Finds the geometry of mesh and terrain sources. The engine's mesh and terrain systems answer through it;
// without them every lookup answers null.
class NavMeshSourceGeometry
{
  public:
    virtual ~NavMeshSourceGeometry() = default;
    // A new reference on the mesh's snapshot, or null when the id names no mesh. readable false (with the
    // mesh's name) when the mesh does not allow read access.
    virtual NavMeshSourceMeshData* AcquireMesh(int32_t instanceID, bool& readable, std::string& name) = 0;
    // New references on the heightmap patches of the terrain data that lie in worldBounds.
    virtual void AcquireTerrainPatches(int32_t terrainDataID, const Vector3f& terrainPosition,
                                       const MinMaxAABB& worldBounds,
                                       std::vector<NavMeshSourceMeshData*>& patches) = 0;
};

struct RuntimeBuildSource
{
    Vector3f boundsMin;
    Vector3f boundsMax;
    Matrix4x4f transform = Matrix4x4f::identity;
    uint8_t area = 0;
    uint8_t shape = 0;
    AABB meshBounds;
    NavMeshSourceMeshData* mesh = nullptr;
    Vector3f size;
};

// The voxel configuration of a build or of one tile.
struct TileBuildConfig
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t tileSize = 0;
    int32_t borderSize = 0;
    float cs = 0;
    float ch = 0;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    float walkableSlopeAngle = 0;
    int32_t walkableHeight = 0;
    int32_t walkableClimb = 0;
    int32_t walkableRadius = 0;
    int32_t maxEdgeLen = 0;
    float maxSimplificationError = 0;
    int32_t minRegionArea = 0;
    int32_t mergeRegionArea = 0;
    int32_t maxVertsPerPoly = 0;
    float detailSampleDist = 0;
    float detailSampleMaxError = 0;
};
static_assert(sizeof(TileBuildConfig) == 23 * 4);

} // namespace Nav
