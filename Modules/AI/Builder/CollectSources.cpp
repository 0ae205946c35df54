#include "Modules/AI/Builder/CollectSources.h"

#include <algorithm>

namespace Nav
{

BuildMarkupTable::BuildMarkupTable(const NavMeshSourceScene& scene, int32_t defaultArea,
                                   const NavMeshBuildMarkup* markups, int count)
    : m_scene(scene), m_defaultArea(defaultArea)
{
    for (int i = 0; i < count; ++i)
    {
        if (markups[i].ignoreFromBuild)
            m_ignored[markups[i].root] = 1;
        if (markups[i].overrideArea)
            m_areas[markups[i].root] = markups[i].area;
    }
}

namespace
{
// Walks from transformID up through its parents until one is in the map; caches the answer for every
// transform visited before the hit.
template <typename Value>
Value LookUpHierarchy(const NavMeshSourceScene& scene, std::map<int32_t, Value>& map, int32_t transformID,
                      Value fallback)
{
    std::vector<int32_t> visited;
    Value answer = fallback;
    for (int32_t t = transformID; t != 0; t = scene.GetParent(t))
    {
        auto it = map.find(t);
        if (it != map.end())
        {
            answer = it->second;
            break;
        }
        visited.push_back(t);
        if (visited.size() > 100000)
            break; // a cycle in a broken hierarchy
    }
    for (int32_t t : visited)
        map[t] = answer;
    return answer;
}

bool Overlaps(const MinMaxAABB& a, const AABB& b)
{
    return MinMaxAABB::Intersects(a, MinMaxAABB(b.GetMin(), b.GetMax()));
}

bool LayerPasses(int32_t layer, uint32_t layerMask)
{
    return layer >= 0 && layer < 32 && ((1u << layer) & layerMask) != 0;
}
} // namespace

bool BuildMarkupTable::IsIgnored(int32_t transformID)
{
    if (m_ignored.empty() || transformID == 0)
        return false;
    return LookUpHierarchy<uint8_t>(m_scene, m_ignored, transformID, 0) != 0;
}

int32_t BuildMarkupTable::GetArea(int32_t transformID)
{
    if (m_areas.empty())
        return m_defaultArea;
    return LookUpHierarchy<int32_t>(m_scene, m_areas, transformID, m_defaultArea);
}

bool CollectSources(NavMeshSourceScene& scene, uint32_t layerMask, const AABB& bounds,
                    int32_t rootTransformID, bool useBounds, int32_t geometry, int32_t defaultArea,
                    const NavMeshBuildMarkup* markups, int markupCount, std::vector<NavMeshBuildSource>& out)
{
    const bool colliders = geometry == kCollectPhysicsColliders;
    if (colliders && !scene.HasPhysics())
        return false;
    BuildMarkupTable table(scene, defaultArea, markups, markupCount);

    std::vector<int32_t> terrainColliders;
    if (!colliders)
    {
        std::vector<NavMeshSourceScene::MeshRendererInfo> renderers;
        scene.CollectMeshRenderers(rootTransformID, renderers);
        for (const NavMeshSourceScene::MeshRendererInfo& r : renderers)
        {
            if (!r.enabled || r.meshID == 0 || !LayerPasses(r.layer, layerMask) ||
                table.IsIgnored(r.transformID))
                continue;
            if (useBounds && !Overlaps(r.worldBounds, bounds))
                continue;
            NavMeshBuildSource source;
            source.transform = r.localToWorld;
            source.shape = kBuildSourceMesh;
            source.area = table.GetArea(r.transformID);
            source.instanceID = r.meshID;
            source.componentID = r.rendererID;
            out.push_back(source);
        }
    }
    else
    {
        const AABB box =
            rootTransformID != 0 || useBounds ? bounds : AABB(Vector3f::zero, Vector3f(1e10f, 1e10f, 1e10f));
        std::vector<NavMeshSourceScene::ColliderInfo> found;
        scene.CollectColliders(rootTransformID, box, layerMask, found);
        for (const NavMeshSourceScene::ColliderInfo& c : found)
        {
            terrainColliders.push_back(c.colliderID);
            if (!c.described || !LayerPasses(c.layer, layerMask) || table.IsIgnored(c.transformID))
                continue;
            NavMeshBuildSource source;
            source.area = table.GetArea(c.transformID);
            source.componentID = c.colliderID;
            if (c.kind == 0)
            {
                source.shape = kBuildSourceMesh;
                source.transform.SetTRS(c.position, c.rotation, c.sizeOrScale);
                source.instanceID = c.meshID;
            }
            else
            {
                source.shape = c.kind == 2   ? kBuildSourceSphere
                               : c.kind == 3 ? kBuildSourceCapsule
                                             : kBuildSourceBox;
                source.transform.SetTR(c.position, c.rotation);
                source.size = c.sizeOrScale;
            }
            out.push_back(source);
        }
    }

    if (scene.HasTerrainManager())
    {
        std::vector<NavMeshSourceScene::TerrainInfo> terrains;
        scene.CollectTerrains(terrains);
        for (const NavMeshSourceScene::TerrainInfo& t : terrains)
        {
            if (t.terrainDataID == 0)
                continue;
            if (colliders && (t.colliderID == 0 || std::find(terrainColliders.begin(), terrainColliders.end(),
                                                             t.colliderID) == terrainColliders.end()))
                continue;
            if (!LayerPasses(t.layer, layerMask))
                continue;
            if (rootTransformID != 0)
            {
                bool below = false;
                for (int32_t p = t.transformID; p != 0 && !below; p = scene.GetParent(p))
                    below = p == rootTransformID;
                if (!below)
                    continue;
            }
            if (table.IsIgnored(t.transformID) || (useBounds && !Overlaps(t.worldBounds, bounds)))
                continue;
            NavMeshBuildSource source;
            source.transform.SetTranslate(t.position);
            source.shape = kBuildSourceTerrain;
            source.area = table.GetArea(t.transformID);
            source.instanceID = t.terrainDataID;
            source.componentID = t.terrainID;
            out.push_back(source);
        }
    }
    return true;
}

} // namespace Nav
