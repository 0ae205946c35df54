// The player booted without graphics from writer-made player data whose first scene holds navigation: the
// scene's NavMeshSettings names a NavMeshData in the shared assets (a corridor, a maze, and an island
// across a gap reached by an off-mesh link, with a carving obstacle on it) and five agents. Destinations
// are set through the native agent API and the player loop runs on the virtual clock. Each agent stays
// on the walkable cells of the map (or on the link), reaches its goal, the lone corridor agent follows the
// acceleration limit worked out by hand, and the same data in the other byte order walks identically.
// Unloading the scene takes the surface away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "Modules/AI/Components/NavMeshAgent.h"
#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Modules/AI/Components/NavMeshSettings.h"
#include "Modules/AI/Components/OffMeshLink.h"
#include "Modules/AI/Tests/NavTestMesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Testing/PlayerBootTest.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"

namespace Nav
{
namespace
{
// One map square is one unit (two cells of 0.5). Row 0: the lone agent's corridor. Rows 2-10: a 4 x 4
// maze (columns 0-8) whose right wall is open at row 7, a two-column gap, and a 5 x 9 island.
std::vector<std::string> SceneMap()
{
    std::vector<std::string> rows(11, std::string(16, ' '));
    rows[0].replace(0, 10, std::string(10, '.'));
    const std::vector<std::string> maze = MakeMazeRows(4, 4, 7u);
    for (size_t z = 0; z < maze.size(); ++z)
    {
        rows[z + 2].replace(0, maze[z].size(), maze[z]);
        rows[z + 2].replace(11, 5, ".....");
    }
    rows[7][8] = '.';
    for (std::string& row : rows)
        std::replace(row.begin(), row.end(), '#', ' ');
    return rows;
}

struct AgentPlan
{
    const char* name;
    Vector3f start;
    Vector3f goal;
};
// A walks the corridor; B and E cross the maze in opposite directions; C leaves the maze over the link
// to the island's far corner; D crosses the island past the carved hole.
const AgentPlan kAgents[] = {
    {"AgentA", {0.5f, 0, 0.5f}, {9.5f, 0, 0.5f}},  {"AgentB", {1.5f, 0, 3.5f}, {7.5f, 0, 9.5f}},
    {"AgentC", {3.5f, 0, 5.5f}, {14.5f, 0, 9.5f}}, {"AgentD", {13.5f, 0, 2.5f}, {13.5f, 0, 10.5f}},
    {"AgentE", {7.5f, 0, 3.5f}, {1.5f, 0, 9.5f}},
};
const Vector3f kLinkStart(8.5f, 0, 7.5f), kLinkEnd(11.5f, 0, 7.5f);
const Vector3f kObstacleCentre(13.5f, 0, 6.5f);
const float kObstacleHalfWidth = 0.8f;
const float kStoppingDistance = 0.1f;

template <class T> T* NewSceneObject()
{
    Object* object =
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return static_cast<T*>(object);
}

// A game object at the position with its transform and one component of type T, all listed for level0.
template <class T>
T* AddSceneObject(PlayerDataSceneObjects& objects, const char* name, const Vector3f& position)
{
    GameObject* gameObject = NewSceneObject<GameObject>();
    gameObject->SetName(name);
    Transform* transform = NewSceneObject<Transform>();
    transform->SetLocalPosition(position);
    gameObject->AppendComponentLink(transform);
    objects.level.push_back(gameObject);
    objects.level.push_back(transform);
    T* component = nullptr;
    if constexpr (!std::is_same_v<T, Transform>)
    {
        component = NewSceneObject<T>();
        gameObject->AppendComponentLink(component);
        objects.level.push_back(component);
    }
    return component;
}

void AddNavigationScene(PlayerDataSceneObjects& objects)
{
    NavMeshData* data = NewSceneObject<NavMeshData>();
    data->SetName("Maze");
    data->m_NavMeshBuildSettings.cellSize = 0.5f;
    data->m_NavMeshBuildSettings.tileSize = 64;
    NavMeshTileData tile;
    const std::vector<uint8_t> bytes = WriteTestTile(MakeGridMesh(SceneMap(), 2, 0.5f)).bytes;
    tile.m_MeshData.assign(bytes.begin(), bytes.end());
    data->m_NavMeshTiles.push_back(std::move(tile));
    objects.sharedAssets.push_back(data);

    NavMeshSettings* settings = NewSceneObject<NavMeshSettings>();
    settings->m_NavMeshData = data;
    objects.level.push_back(settings);

    for (const AgentPlan& plan : kAgents)
    {
        NavMeshAgent* agent = AddSceneObject<NavMeshAgent>(objects, plan.name, plan.start);
        agent->SetRadius(0.2f);
        agent->SetStoppingDistance(kStoppingDistance);
        if (plan.name == kAgents[0].name)
        {
            agent->SetSpeed(2.0f);
            agent->SetAcceleration(4.0f);
        }
    }
    AddSceneObject<Transform>(objects, "LinkStart", kLinkStart);
    Transform* start = static_cast<Transform*>(objects.level.back());
    AddSceneObject<Transform>(objects, "LinkEnd", kLinkEnd);
    Transform* end = static_cast<Transform*>(objects.level.back());
    OffMeshLink* link = AddSceneObject<OffMeshLink>(objects, "Link", Vector3f(10, 0, 7.5f));
    link->SetStartTransform(start);
    link->SetEndTransform(end);
    link->SetBiDirectional(false);

    NavMeshObstacle* obstacle = AddSceneObject<NavMeshObstacle>(objects, "Obstacle", kObstacleCentre);
    obstacle->SetShape(kObstacleShapeBox);
    obstacle->SetSize(Vector3f(2 * kObstacleHalfWidth, 1.0f, 2 * kObstacleHalfWidth));
    obstacle->SetCarving(true);
    obstacle->SetCarveOnlyStationary(false);
}

NavMeshAgent* FindAgent(const char* name)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<NavMeshAgent>(), found, false);
    for (Object* object : found)
    {
        NavMeshAgent* agent = static_cast<NavMeshAgent*>(object);
        if (std::string(agent->GetGameObject().GetName()) == name)
            return agent;
    }
    return nullptr;
}

struct WalkResult
{
    // Per frame, per agent: x and z.
    std::vector<float> positions;
    bool crossedLink = false;
};

// Writes the data folder in the byte order, boots the player on it, loads the scene and runs the walk;
// the shared test start-up makes way for the player's own and comes back afterwards.
WalkResult BootAndWalk(bool bigEndian)
{
    WalkResult result;
    char folder[] = "/tmp/velmo-navmaze-boot-XXXXXX";
    EXPECT_NE(nullptr, mkdtemp(folder));
    GetAsyncReadManager().CloseAllCachedFiles();
    ShutdownDataWriterEngine();
    const bool savedBatchmode = IsBatchmode();
    SetBatchmode(true);

    PlayerDataOptions options;
    options.sceneRootCount = 0;
    options.bigEndian = bigEndian;
    options.addSceneObjects = &AddNavigationScene;
    InitializeDataWriterEngine();
    const bool written = WritePlayerData(folder, options);
    ShutdownDataWriterEngine();
    EXPECT_TRUE(written);

    VirtualClock clock;
    ScopedClock scopedClock(clock);
    const bool booted = written && BootPlayerForTest(folder);
    EXPECT_TRUE(booted);
    if (booted)
    {
        EXPECT_TRUE(LoadFirstSceneForTest());
    }
    NavMeshManager* manager = GetNavMeshManager();
    if (booted)
    {
        EXPECT_NE(nullptr, manager) << "the navigation module starts with the player";
    }
    NavMeshAgent* agents[5] = {};
    const int agentCount = 5;
    for (int i = 0; i < agentCount && booted; ++i)
    {
        agents[i] = FindAgent(kAgents[i].name);
        EXPECT_NE(nullptr, agents[i]) << kAgents[i].name;
    }
    if (manager != nullptr && std::all_of(agents, agents + agentCount, [](NavMeshAgent* a) { return a; }))
    {
        EXPECT_EQ(1, manager->GetSurfaceCount()) << "the scene's NavMeshData is loaded";
        for (int i = 0; i < agentCount; ++i)
        {
            EXPECT_TRUE(agents[i]->IsOnNavMesh()) << kAgents[i].name;
            EXPECT_TRUE(agents[i]->SetDestination(kAgents[i].goal)) << kAgents[i].name;
        }
        const std::vector<std::string> map = SceneMap();
        SetRenderingEnabled(false);
        // The lone agent by hand: each frame the position advances by the previous velocity, then the
        // velocity gains at most dt * acceleration = 0.4 toward the desired 2.0 along +x.
        const float dt = 0.1f;
        float x = 0.5f, v = 0.0f;
        for (int frame = 0; frame < 400 && !::testing::Test::HasFailure(); ++frame)
        {
            clock.Advance(100000000u);
            PlayerLoop();
            for (int i = 0; i < agentCount; ++i)
            {
                const Vector3f position =
                    agents[i]->GetGameObject().QueryComponent<Transform>()->GetPosition();
                result.positions.push_back(position.x);
                result.positions.push_back(position.z);
                const bool onLink = agents[i]->IsOnOffMeshLink();
                // Agents walk along walls, so a point on a cell's edge counts for the cells on both sides.
                bool onCell = false;
                for (float dx : {-1e-3f, 1e-3f})
                    for (float dz : {-1e-3f, 1e-3f})
                    {
                        const int cellX = (int)std::floor(position.x + dx),
                                  cellZ = (int)std::floor(position.z + dz);
                        onCell = onCell || (cellZ >= 0 && cellZ < (int)map.size() && cellX >= 0 &&
                                            cellX < (int)map[(size_t)cellZ].size() &&
                                            map[(size_t)cellZ][(size_t)cellX] == '.');
                    }
                EXPECT_TRUE(onLink || onCell) << kAgents[i].name << " left the mesh at (" << position.x
                                              << ", " << position.z << "), frame " << frame;
                if (i == 2 && onLink)
                    result.crossedLink = true;
                if (i == 2 || i == 3)
                {
                    const bool inHole =
                        std::fabs(position.x - kObstacleCentre.x) < kObstacleHalfWidth - 1e-3f &&
                        std::fabs(position.z - kObstacleCentre.z) < kObstacleHalfWidth - 1e-3f;
                    EXPECT_FALSE(inHole)
                        << kAgents[i].name << " walked through the carved hole, frame " << frame;
                }
            }
            // The first frame after the load has no time step: the agents only plan their paths.
            if (frame > 0 && x < 8.0f)
            {
                x += dt * v;
                v = std::min(v + 0.4f, 2.0f);
                const float walked = result.positions[result.positions.size() - 2 * agentCount];
                EXPECT_NEAR(x, walked, 1e-4f) << "the corridor agent, frame " << frame;
            }
        }
        for (int i = 0; i < agentCount; ++i)
        {
            const Vector3f position = agents[i]->GetGameObject().QueryComponent<Transform>()->GetPosition();
            EXPECT_LE(Distance(Vector3f(position.x, 0, position.z), kAgents[i].goal),
                      kStoppingDistance + 1e-3f)
                << kAgents[i].name << " ended at (" << position.x << ", " << position.z << ")";
        }
        EXPECT_TRUE(result.crossedLink);

        // An empty scene takes over, so the maze scene may be unloaded.
        RuntimeSceneManager* scenes = GetSceneManager();
        RuntimeScene* maze = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
        RuntimeScene* empty = scenes != nullptr ? scenes->CreateScene() : nullptr;
        if (empty != nullptr && scenes->SetActiveScene(empty) && scenes->UnloadScene(maze))
            EXPECT_EQ(0, manager->GetSurfaceCount()) << "unloading the scene removes its surface";
        else
            ADD_FAILURE() << "the scene could not be unloaded";
    }

    ShutdownPlayerForTest();
    SetBatchmode(savedBatchmode);
    InitializeDataWriterEngine();
    std::filesystem::remove_all(folder);
    return result;
}

TEST(NavMazeBoot, AgentsOfAWriterMadeSceneWalkThroughThePlayerLoopInEitherByteOrder)
{
    const WalkResult little = BootAndWalk(false);
    if (::testing::Test::HasFailure())
        return;
    const WalkResult big = BootAndWalk(true);
    ASSERT_EQ(little.positions.size(), big.positions.size());
    for (size_t i = 0; i < little.positions.size(); ++i)
        ASSERT_EQ(little.positions[i], big.positions[i]) << "value " << i << " of the walk";
}
} // namespace
} // namespace Nav
