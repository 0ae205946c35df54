#pragma once
// Collection of build sources from the loaded scene: mesh renderers or physics colliders, then terrains,
// filtered by layer, root or box and adjusted by markups that exclude hierarchies or override their area.
// The scene is reached through a seam; the engine's renderers, physics and terrains answer through it.
#include "Modules/AI/Builder/NavMeshBuildSource.h"
#include "Runtime/Math/Quaternion.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Nav
{

struct NavMeshBuildMarkup
{
    int32_t overrideArea; // nonzero: the area below root becomes area
    int32_t area;
    int32_t ignoreFromBuild; // nonzero: nothing below root is collected
    int32_t root;            // instance id of the marked hierarchy's root transform
};
static_assert(sizeof(NavMeshBuildMarkup) == 16);

enum NavMeshCollectGeometry : int32_t
{
    kCollectRenderMeshes = 0,
    kCollectPhysicsColliders = 1,
};

// What source collection needs of the scene. Transforms are named by instance id (0 = none).
class NavMeshSourceScene
{
  public:
    struct MeshRendererInfo
    {
        int32_t transformID;
        int32_t rendererID;
        int32_t meshID; // 0 when the mesh filter names no mesh
        bool enabled;
        int32_t layer;
        Matrix4x4f localToWorld;
        MinMaxAABB worldBounds;
    };
    struct ColliderInfo
    {
        int32_t transformID;
        int32_t colliderID;
        int32_t layer;
        bool described; // false when the physics module cannot describe the collider
        int32_t kind;   // 0 mesh, 1 box, 2 sphere, 3 capsule
        Vector3f position;
        Quaternionf rotation;
        Vector3f sizeOrScale;
        int32_t meshID;
    };
    struct TerrainInfo
    {
        int32_t transformID;
        int32_t terrainID;
        int32_t terrainDataID; // 0 without terrain data
        int32_t colliderID;    // the terrain collider of its game object, 0 without one
        int32_t layer;
        Vector3f position;
        MinMaxAABB worldBounds;
    };

    virtual ~NavMeshSourceScene() = default;
    virtual int32_t GetParent(int32_t transformID) const = 0;
    // Mesh renderers below root (active objects, component then child order), or of the renderer scene list
    // when root is 0 (brought up to date first).
    virtual void CollectMeshRenderers(int32_t rootTransformID, std::vector<MeshRendererInfo>& out) = 0;
    virtual bool HasPhysics() const = 0;
    // Enabled colliders below root, or those overlapping the box query (layer mask applied) when root is 0.
    virtual void CollectColliders(int32_t rootTransformID, const AABB& box, uint32_t layerMask,
                                  std::vector<ColliderInfo>& out) = 0;
    virtual bool HasTerrainManager() const = 0;
    virtual void CollectTerrains(std::vector<TerrainInfo>& out) = 0;
};

// Ignored hierarchies and area overrides of one collection; answers are cached per transform.
class BuildMarkupTable
{
  public:
    BuildMarkupTable(const NavMeshSourceScene& scene, int32_t defaultArea, const NavMeshBuildMarkup* markups,
                     int count);
    bool IsIgnored(int32_t transformID);
    int32_t GetArea(int32_t transformID);

  private:
    const NavMeshSourceScene& m_scene;
    int32_t m_defaultArea;
    std::map<int32_t, uint8_t> m_ignored;
    std::map<int32_t, int32_t> m_areas;
};

// False (no source added) only when colliders are asked for and there is no physics.
bool CollectSources(NavMeshSourceScene& scene, uint32_t layerMask, const AABB& bounds,
                    int32_t rootTransformID, bool useBounds, int32_t geometry, int32_t defaultArea,
                    const NavMeshBuildMarkup* markups, int markupCount, std::vector<NavMeshBuildSource>& out);

} // namespace Nav
