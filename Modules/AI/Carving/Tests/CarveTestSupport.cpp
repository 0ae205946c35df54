#include "Modules/AI/Carving/Tests/CarveTestSupport.h"

#include "Modules/AI/Builder/TileCreateParamsFromBuild.h"
#include "Modules/AI/Builder/Tests/BuildTestRunner.h"

#include <gtest/gtest.h>

#include <cstring>

namespace NavCarveTest
{

const std::vector<uint32_t>& BakedSlab()
{
    static const std::vector<uint32_t> blob = [] {
        NavBuildTest::Settings settings;
        NavBuildTest::OurBuild build;
        EXPECT_TRUE(build.Run(NavBuildTest::AnalyticScenes()[0], settings, NavBuildTest::Stage::Detail));
        for (int i = 0; i < build.mesh->npolys; ++i)
        {
            build.mesh->areas[i] = 0;
            build.mesh->flags[i] = 1;
        }
        Nav::NavMeshTileCreateParams params;
        Nav::FillTileCreateParams(*build.mesh, build.dmesh, params);
        params.walkableHeight = kAgentHeight;
        params.walkableRadius = kAgentRadius;
        params.walkableClimb = 0.4f;
        params.buildBvTree = true;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Nav::CreateNavMeshTileData(params, bytes));
        std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }();
    return blob;
}

const uint8_t* BlobBytes(const std::vector<uint32_t>& words)
{
    return reinterpret_cast<const uint8_t*>(words.data());
}

Nav::NavMeshObstacleCarveShape Box(const Vector3f& centre, const Vector3f& extents)
{
    Nav::NavMeshObstacleCarveShape s;
    s.shape = Nav::kObstacleShapeBox;
    s.center = centre;
    s.extents = extents;
    s.xAxis = Vector3f::xAxis;
    s.yAxis = Vector3f::yAxis;
    s.zAxis = Vector3f::zAxis;
    s.boundsMin = centre - extents;
    s.boundsMax = centre + extents;
    return s;
}

} // namespace NavCarveTest
