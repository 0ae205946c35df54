// Source collection over a test scene: a root with two children, one of them holding a grandchild, each
// transform carrying a mesh renderer, a box collider and (the grandchild) a terrain.
#include "Modules/AI/Builder/CollectSources.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using Nav::NavMeshBuildMarkup;

// Transforms: 1 root, 2 and 3 its children, 4 below 3; 9 a separate top-level transform.
class TestScene : public Nav::NavMeshSourceScene
{
  public:
    std::map<int32_t, int32_t> parents = {{1, 0}, {2, 1}, {3, 1}, {4, 3}, {9, 0}};
    std::vector<MeshRendererInfo> renderers;
    std::vector<ColliderInfo> colliders;
    std::vector<TerrainInfo> terrains;
    bool physics = true;
    bool terrainManager = true;
    AABB lastColliderBox;

    TestScene()
    {
        for (int32_t t : {1, 2, 3, 4, 9})
        {
            MeshRendererInfo r{};
            r.transformID = t;
            r.rendererID = 100 + t;
            r.meshID = 200 + t;
            r.enabled = true;
            r.layer = t == 9 ? 5 : 0;
            r.localToWorld = Matrix4x4f::identity;
            r.worldBounds = MinMaxAABB(Vector3f(t * 10.0f, 0, 0), Vector3f(t * 10.0f + 1, 1, 1));
            renderers.push_back(r);
            ColliderInfo c{};
            c.transformID = t;
            c.colliderID = 300 + t;
            c.layer = r.layer;
            c.described = true;
            c.kind = 1;
            c.position = Vector3f(t * 10.0f, 0, 0);
            c.sizeOrScale = Vector3f(1, 2, 3);
            colliders.push_back(c);
        }
        TerrainInfo terrain{};
        terrain.transformID = 4;
        terrain.terrainID = 400;
        terrain.terrainDataID = 401;
        terrain.colliderID = 304;
        terrain.position = Vector3f(40, 0, 0);
        terrain.worldBounds = MinMaxAABB(Vector3f(40, 0, 0), Vector3f(50, 1, 10));
        terrains.push_back(terrain);
    }
    int32_t GetParent(int32_t t) const override
    {
        auto it = parents.find(t);
        return it == parents.end() ? 0 : it->second;
    }
    bool Below(int32_t t, int32_t root) const
    {
        for (; t != 0; t = GetParent(t))
            if (t == root)
                return true;
        return false;
    }
    void CollectMeshRenderers(int32_t root, std::vector<MeshRendererInfo>& out) override
    {
        for (const MeshRendererInfo& r : renderers)
            if (root == 0 || Below(r.transformID, root))
                out.push_back(r);
    }
    bool HasPhysics() const override { return physics; }
    void CollectColliders(int32_t root, const AABB& box, uint32_t, std::vector<ColliderInfo>& out) override
    {
        lastColliderBox = box;
        for (const ColliderInfo& c : colliders)
            if (root == 0 || Below(c.transformID, root))
                out.push_back(c);
    }
    bool HasTerrainManager() const override { return terrainManager; }
    void CollectTerrains(std::vector<TerrainInfo>& out) override { out = terrains; }
};

std::vector<int32_t> Components(const std::vector<Nav::NavMeshBuildSource>& sources)
{
    std::vector<int32_t> ids;
    for (const Nav::NavMeshBuildSource& s : sources)
        ids.push_back(s.componentID);
    return ids;
}

const AABB kEverywhere(Vector3f::zero, Vector3f(1000, 1000, 1000));

TEST(NavCollectSources, RenderMeshesWithMarkupsAndFilters)
{
    TestScene scene;
    scene.renderers[1].enabled = false; // transform 2
    std::vector<Nav::NavMeshBuildSource> out;
    ASSERT_TRUE(
        Nav::CollectSources(scene, 1u, kEverywhere, 0, false, Nav::kCollectRenderMeshes, 0, nullptr, 0, out));
    // Renderer of 2 disabled, 9 on layer 5; the terrain follows the meshes.
    EXPECT_EQ(Components(out), (std::vector<int32_t>{101, 103, 104, 400}));
    EXPECT_EQ(out.back().shape, Nav::kBuildSourceTerrain);
    EXPECT_EQ(out.back().instanceID, 401);

    // Ignore everything below 3; 1 gets area 4, then a later markup for 1 gives 6; 4 keeps its own override.
    const NavMeshBuildMarkup markups[] = {{0, 0, 1, 3}, {1, 4, 0, 1}, {1, 6, 0, 1}};
    out.clear();
    ASSERT_TRUE(Nav::CollectSources(scene, ~0u, kEverywhere, 0, false, Nav::kCollectRenderMeshes, 0, markups,
                                    3, out));
    EXPECT_EQ(Components(out), (std::vector<int32_t>{101, 109}));
    EXPECT_EQ(out[0].area, 6);
    EXPECT_EQ(out[1].area, 0);

    // With a root and bounds only the root's hierarchy within the box.
    out.clear();
    const AABB box(Vector3f(30.5f, 0.5f, 0.5f), Vector3f(1, 1, 1));
    ASSERT_TRUE(Nav::CollectSources(scene, ~0u, box, 1, true, Nav::kCollectRenderMeshes, 0, nullptr, 0, out));
    EXPECT_EQ(Components(out), (std::vector<int32_t>{103}));
}

TEST(NavCollectSources, CollidersAndTerrainColliders)
{
    TestScene scene;
    std::vector<Nav::NavMeshBuildSource> out;
    scene.colliders[0].described = false; // transform 1
    scene.colliders[2].kind = 3;          // transform 3: capsule
    ASSERT_TRUE(Nav::CollectSources(scene, 1u, kEverywhere, 0, false, Nav::kCollectPhysicsColliders, 2,
                                    nullptr, 0, out));
    EXPECT_EQ(Components(out), (std::vector<int32_t>{302, 303, 304, 400}));
    EXPECT_EQ(out[1].shape, Nav::kBuildSourceCapsule);
    EXPECT_EQ(out[0].size.z, 3.0f);
    EXPECT_EQ(out[0].area, 2);
    EXPECT_EQ(scene.lastColliderBox.GetExtent().x, 1e10f);

    // A terrain whose collider was not collected is skipped.
    scene.terrains[0].colliderID = 999;
    out.clear();
    ASSERT_TRUE(Nav::CollectSources(scene, 1u, kEverywhere, 0, false, Nav::kCollectPhysicsColliders, 0,
                                    nullptr, 0, out));
    EXPECT_EQ(Components(out).back(), 304);

    // Without physics: refused with nothing collected, terrains neither.
    scene.physics = false;
    out.clear();
    EXPECT_FALSE(Nav::CollectSources(scene, ~0u, kEverywhere, 0, false, Nav::kCollectPhysicsColliders, 0,
                                     nullptr, 0, out));
    EXPECT_TRUE(out.empty());
}

TEST(NavCollectSources, MarkupAnswersAreCachedAlongTheWalk)
{
    TestScene scene;
    const NavMeshBuildMarkup markups[] = {{1, 7, 0, 3}};
    Nav::BuildMarkupTable table(scene, 1, markups, 1);
    EXPECT_EQ(table.GetArea(4), 7);
    EXPECT_EQ(table.GetArea(2), 1);
    // The walk entered 4 with the answer: moving 4 elsewhere afterwards does not change it.
    scene.parents[4] = 9;
    EXPECT_EQ(table.GetArea(4), 7);
    EXPECT_FALSE(table.IsIgnored(4));
}

} // namespace
