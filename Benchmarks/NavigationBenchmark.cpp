// Navigation queries against Detour on the same polygon mesh: a 63 x 63 room maze (256 x 256 cells, four
// tiles). Each path query finds the nearest polygons of both ends, searches the polygon path and pulls
// the corners; the ray casts start in random rooms toward random points. Both sides get the same inputs,
// and the setup checks that they find paths of the same length first. Also reported: 1,000 agents
// stepping on the maze against Detour's crowd, and a tile built from triangles against Recast.
#include <benchmark/benchmark.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Modules/AI/Builder/Tests/BuildTestRunner.h"
#include "Modules/AI/Crowd/AgentCrowd.h"
#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/NavMeshQuery.h"
#include "Modules/AI/Tests/NavTestMesh.h"

namespace
{
using namespace Nav;

constexpr int kRooms = 63;
constexpr int kTileSquares = 64; // map squares per tile side (the 127-square maze padded to 128)
constexpr int kQueries = 10000;
constexpr int kMaxPath = 16384;
constexpr float kCellSize = 0.5f;
constexpr int kCellsPerSquare = 2;

struct World
{
    std::vector<TestPolyMesh> meshes;
    std::vector<TestTileBlob> blobs;
    NavMesh mesh;
    std::unique_ptr<NavMeshQuery> query;
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* dtQuery = nullptr;
    std::vector<Vector3f> starts, ends;

    World()
    {
        std::vector<std::string> rows = MakeMazeRows(kRooms, kRooms, 4242);
        for (std::string& row : rows)
            row.push_back('#');
        rows.push_back(std::string(rows[0].size(), '#'));
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx)
            {
                std::vector<std::string> part;
                for (int z = 0; z < kTileSquares; ++z)
                    part.push_back(rows[(size_t)(ty * kTileSquares + z)].substr((size_t)(tx * kTileSquares),
                                                                                kTileSquares));
                meshes.push_back(MakeGridMesh(part, kCellsPerSquare, kCellSize, tx, ty));
            }
        NavMeshBuildSettings settings;
        settings.cellSize = kCellSize;
        settings.tileSize = kTileSquares * kCellsPerSquare;
        const int32_t surface = mesh.AddSurface(4, settings, Vector3f::zero, Quaternionf::identity());
        for (const TestPolyMesh& m : meshes)
        {
            blobs.push_back(WriteTestTile(m));
            mesh.AddTile(blobs.back().data(), blobs.back().size(), 0, surface, nullptr);
        }
        query.reset(new NavMeshQuery(&mesh, 16384));
        std::vector<const TestPolyMesh*> pointers;
        for (const TestPolyMesh& m : meshes)
            pointers.push_back(&m);
        nav = MakeDetourMesh(pointers, kTileSquares * kCellsPerSquare * kCellSize);
        dtQuery = dtAllocNavMeshQuery();
        dtQuery->init(nav, 16384);
        std::mt19937 engine(7);
        std::uniform_int_distribution<int> room(0, kRooms - 1);
        std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
        for (int i = 0; i < kQueries; ++i)
        {
            starts.push_back(Vector3f(2 * room(engine) + 1.5f + jitter(engine), 0.0f,
                                      2 * room(engine) + 1.5f + jitter(engine)));
            ends.push_back(Vector3f(2 * room(engine) + 1.5f + jitter(engine), 0.0f,
                                    2 * room(engine) + 1.5f + jitter(engine)));
        }
    }
    ~World()
    {
        dtFreeNavMeshQuery(dtQuery);
        dtFreeNavMesh(nav);
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

const Vector3f kExtents(0.5f, 1.0f, 0.5f);

int OursPath(World& w, int i, std::vector<NavMeshPolyRef>& path, Vector3f* corners)
{
    QueryFilter filter;
    NavMeshPolyRef a = 0, b = 0;
    Vector3f pa, pb;
    w.query->FindNearestPoly(w.starts[i], kExtents, filter, &a, &pa);
    w.query->FindNearestPoly(w.ends[i], kExtents, filter, &b, &pb);
    NavMeshStatus s = w.query->BeginPathSearch(a, b, pa, pb, &filter);
    if (NavMeshStatusInProgress(s))
        w.query->ContinuePathSearch(1 << 30, nullptr);
    int length = 0, count = 0;
    w.query->EndPathSearch(&length);
    w.query->GetPath(path.data(), &count, kMaxPath);
    uint8_t flags[256];
    NavMeshPolyRef refs[256];
    int cornerCount = 0;
    if (count > 0)
        w.query->FindCornerPath(pa, pb, path.data(), count, corners, flags, refs, &cornerCount, 256);
    return count;
}

int DetourPath(World& w, int i, std::vector<dtPolyRef>& path, float* corners)
{
    dtQueryFilter filter;
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    w.dtQuery->findNearestPoly(w.starts[i].GetPtr(), kExtents.GetPtr(), &filter, &a, pa);
    w.dtQuery->findNearestPoly(w.ends[i].GetPtr(), kExtents.GetPtr(), &filter, &b, pb);
    int count = 0;
    w.dtQuery->findPath(a, b, pa, pb, &filter, path.data(), &count, kMaxPath);
    unsigned char flags[256];
    dtPolyRef refs[256];
    int cornerCount = 0;
    if (count > 0)
        w.dtQuery->findStraightPath(pa, pb, path.data(), count, corners, flags, refs, &cornerCount, 256);
    return count;
}

void PathQueries_Ours(benchmark::State& state)
{
    World& w = GetWorld();
    std::vector<NavMeshPolyRef> path(kMaxPath);
    std::vector<dtPolyRef> dtPath(kMaxPath);
    std::vector<Vector3f> corners(256);
    std::vector<float> dtCorners(256 * 3);
    for (int i = 0; i < 100; ++i)
        if (OursPath(w, i, path, corners.data()) != DetourPath(w, i, dtPath, dtCorners.data()))
        {
            state.SkipWithError("paths differ from Detour's");
            return;
        }
    for (auto _ : state)
        for (int i = 0; i < kQueries; ++i)
            benchmark::DoNotOptimize(OursPath(w, i, path, corners.data()));
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void PathQueries_Ref(benchmark::State& state)
{
    World& w = GetWorld();
    std::vector<dtPolyRef> path(kMaxPath);
    std::vector<float> corners(256 * 3);
    for (auto _ : state)
        for (int i = 0; i < kQueries; ++i)
            benchmark::DoNotOptimize(DetourPath(w, i, path, corners.data()));
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void Raycasts_Ours(benchmark::State& state)
{
    World& w = GetWorld();
    QueryFilter filter;
    NavMeshPolyRef path[256];
    for (auto _ : state)
        for (int i = 0; i < kQueries; ++i)
        {
            NavMeshPolyRef start = 0;
            Vector3f p;
            w.query->FindNearestPoly(w.starts[i], kExtents, filter, &start, &p);
            NavMeshRaycastHit hit;
            int n = 0;
            w.query->Raycast(start, p, w.ends[i], filter, &hit, path, &n, 256);
            benchmark::DoNotOptimize(hit.t);
        }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void Raycasts_Ref(benchmark::State& state)
{
    World& w = GetWorld();
    dtQueryFilter filter;
    dtPolyRef path[256];
    for (auto _ : state)
        for (int i = 0; i < kQueries; ++i)
        {
            dtPolyRef start = 0;
            float p[3], t, normal[3];
            w.dtQuery->findNearestPoly(w.starts[i].GetPtr(), kExtents.GetPtr(), &filter, &start, p);
            int n = 0;
            w.dtQuery->raycast(start, p, w.ends[i].GetPtr(), &filter, &t, normal, path, &n, 256);
            benchmark::DoNotOptimize(t);
        }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// 1,000 agents in random rooms walking to other random rooms: each iteration starts the crowds afresh
// (untimed) and times 20 steps of 50 ms on the same mesh. The two crowds' steering options do not map one
// to one (ours: avoidance, braking, re-planning; Detour's: avoidance, separation, turn anticipation, path
// optimisation), so the pair is reported without a goal.
constexpr int kCrowdAgents = 1000;
constexpr int kCrowdSteps = 20;

void CrowdStep_Ours(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<AgentCrowd> crowd(new AgentCrowd());
        crowd->Init(kCrowdAgents);
        crowd->SetSearchObjects(&w.mesh, nullptr, 4096);
        CrowdMemberParams params;
        params.radius = 0.2f;
        params.updateFlags = kCrowdAvoidance | kCrowdAutoBraking | kCrowdAutoRepath;
        for (int i = 0; i < kCrowdAgents; ++i)
        {
            const CrowdHandle handle = crowd->AddAgent(w.starts[i], 0xFFFFFFFFu, 0, params);
            crowd->SetDestination(handle, w.ends[i]);
        }
        state.ResumeTiming();
        for (int step = 0; step < kCrowdSteps; ++step)
            crowd->Update(0.05f);
        benchmark::DoNotOptimize(crowd->ActiveMemberCount());
        state.PauseTiming();
        crowd.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCrowdAgents * kCrowdSteps);
}

void CrowdStep_Ref(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        dtCrowd* crowd = dtAllocCrowd();
        crowd->init(kCrowdAgents, 0.5f, w.nav);
        dtCrowdAgentParams params{};
        params.radius = 0.2f;
        params.height = 2.0f;
        params.maxAcceleration = 8.0f;
        params.maxSpeed = 3.5f;
        params.collisionQueryRange = params.radius * 12.0f;
        params.pathOptimizationRange = params.radius * 30.0f;
        params.separationWeight = 2.0f;
        params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                             DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        const dtQueryFilter* filter = crowd->getFilter(0);
        for (int i = 0; i < kCrowdAgents; ++i)
        {
            const int index = crowd->addAgent(w.starts[i].GetPtr(), &params);
            dtPolyRef goal = 0;
            float point[3];
            crowd->getNavMeshQuery()->findNearestPoly(w.ends[i].GetPtr(), kExtents.GetPtr(), filter, &goal, point);
            if (index >= 0 && goal != 0)
                crowd->requestMoveTarget(index, goal, point);
        }
        state.ResumeTiming();
        for (int step = 0; step < kCrowdSteps; ++step)
            crowd->update(0.05f, nullptr);
        state.PauseTiming();
        dtFreeCrowd(crowd);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCrowdAgents * kCrowdSteps);
}

// One tile's voxel build, filters to detail mesh, from a 32 x 32 floor with a grid of pillars and ramps
// (cell size 0.25: 128 x 128 cells).
const NavBuildTest::Scene& TileScene()
{
    static const NavBuildTest::Scene scene = []
    {
        NavBuildTest::Scene built;
        built.name = "pillars";
        built.AddFloor(0, 0, 32, 32, 0);
        for (int z = 0; z < 6; ++z)
            for (int x = 0; x < 6; ++x)
            {
                const float x0 = 2.0f + 5.0f * (float)x, z0 = 2.0f + 5.0f * (float)z;
                if ((x + z) % 3 == 0)
                    built.AddRamp(x0, z0, x0 + 3.0f, z0 + 1.5f, 0.0f, 1.0f);
                else
                    built.AddBox(x0, 0.0f, z0, x0 + 1.5f, 2.0f + 0.25f * (float)x, z0 + 1.5f);
            }
        built.bmin[0] = built.bmin[2] = 0.0f;
        built.bmax[0] = built.bmax[2] = 32.0f;
        built.bmin[1] = -1.0f;
        built.bmax[1] = 5.0f;
        return built;
    }();
    return scene;
}

void TileBuild_Ours(benchmark::State& state)
{
    const NavBuildTest::Settings settings;
    for (auto _ : state)
    {
        NavBuildTest::OurBuild build;
        if (!build.Run(TileScene(), settings, NavBuildTest::Stage::Detail))
        {
            state.SkipWithError("the build failed");
            return;
        }
        benchmark::DoNotOptimize(build.dmesh);
    }
}

void TileBuild_Ref(benchmark::State& state)
{
    const NavBuildTest::Settings settings;
    for (auto _ : state)
    {
        NavBuildTest::RecastBuild build;
        if (!build.Run(TileScene(), settings, NavBuildTest::Stage::Detail))
        {
            state.SkipWithError("the build failed");
            return;
        }
        benchmark::DoNotOptimize(build.dmesh);
    }
}

BENCHMARK(PathQueries_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(PathQueries_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(Raycasts_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Raycasts_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(CrowdStep_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(CrowdStep_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(TileBuild_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(TileBuild_Ref)->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("PathQueries", 1.5);
} // namespace
