// NavMeshData written by the data writer in both byte orders, with and without type trees, read back
// through the real persistent manager, loaded into a nav mesh manager and queried: every variant must
// give the same tiles and the same answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Tests/NavTestMesh.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace Nav
{
namespace
{
class NavMeshDataFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char folder[] = "/tmp/velmo-navdata-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        m_Previous = SetPersistentManager(&m_Manager);
    }
    void TearDown() override
    {
        SetPersistentManager(m_Previous);
        std::filesystem::remove_all(m_Folder);
    }

    NavMeshData* WriteAndRead(const char* name, NavMeshData& source, bool bigEndian, bool typeTrees,
                              std::function<void(Object&, TypeTreeDocument&)> alter = nullptr)
    {
        SerializedFileWriteOptions options;
        options.alterObject = alter;
        options.bigEndian = bigEndian;
        options.typeTrees = typeTrees;
        const std::string path = m_Folder + "/" + name;
        SerializedWriteSession session;
        SerializedFileWriter writer(session, path.c_str(), options);
        writer.AddObject(source, 1);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        Object* object = Object::IDToPointer(m_Manager.InstanceIDForFileObject(path.c_str(), 1));
        return object != nullptr && object->IsDerivedFrom(TypeOf<NavMeshData>())
                   ? static_cast<NavMeshData*>(object)
                   : nullptr;
    }

    PathNamePersistentManager m_Manager;
    PersistentManager* m_Previous = nullptr;
    std::string m_Folder;
};

struct Answers
{
    int32_t pathPolygons;
    Vector3f corners[16];
    int32_t cornerCount;
    NavMeshHit ray;
};

Answers Ask(NavMeshData& data)
{
    NavMeshManager manager;
    Answers answers{};
    EXPECT_NE(0, manager.AddNavMeshData(&data));
    QueryFilter filter;
    NavMeshPath path;
    answers.pathPolygons =
        manager.CalculatePolygonPath(path, Vector3f(1.5f, 0, 1.5f), Vector3f(13.5f, 0, 13.5f), filter);
    answers.cornerCount = manager.CalculatePathCorners(answers.corners, 16, path);
    manager.Raycast(answers.ray, Vector3f(1.5f, 0, 1.5f), Vector3f(1.5f, 0, 13.5f), filter);
    return answers;
}

TEST_F(NavMeshDataFileTest, EveryByteOrderAndFormGivesTheSameMesh)
{
    NavMeshDataPtr source = NewTestNavMeshData();
    source->m_NavMeshBuildSettings.cellSize = 0.5f;
    source->m_NavMeshBuildSettings.tileSize = 30;
    const std::vector<uint8_t> blob = WriteTestTile(MakeGridMesh(MakeMazeRows(7, 7, 99), 2, 0.5f)).bytes;
    NavMeshTileData tile;
    tile.m_MeshData.assign(blob.begin(), blob.end());
    source->m_NavMeshTiles.push_back(std::move(tile));
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1.5f, 0, 1.5f);
    link.m_End = Vector3f(3.5f, 0, 1.5f);
    link.m_LinkDirection = 1;
    source->m_OffMeshLinks.push_back(link);
    const Answers expected = Ask(*source);
    ASSERT_GT(expected.pathPolygons, 10);

    struct Variant
    {
        const char* name;
        bool bigEndian, typeTrees;
    } variants[] = {{"little-tree", false, true},
                    {"little-plain", false, false},
                    {"big-tree", true, true},
                    {"big-plain", true, false}};
    for (const Variant& v : variants)
    {
        NavMeshData* read = WriteAndRead(v.name, *source, v.bigEndian, v.typeTrees);
        ASSERT_NE(nullptr, read) << v.name;
        ASSERT_EQ(1u, read->m_NavMeshTiles.size());
        EXPECT_TRUE(std::equal(blob.begin(), blob.end(), read->m_NavMeshTiles[0].m_MeshData.begin(),
                               read->m_NavMeshTiles[0].m_MeshData.end()))
            << v.name;
        ASSERT_EQ(1u, read->m_OffMeshLinks.size());
        EXPECT_EQ(1, read->m_OffMeshLinks[0].m_LinkDirection);
        const Answers got = Ask(*read);
        EXPECT_EQ(expected.pathPolygons, got.pathPolygons) << v.name;
        ASSERT_EQ(expected.cornerCount, got.cornerCount) << v.name;
        for (int i = 0; i < got.cornerCount; ++i)
            EXPECT_EQ(expected.corners[i], got.corners[i]) << v.name;
        EXPECT_EQ(expected.ray.position, got.ray.position) << v.name;
        Object::DeleteObject(read);
    }
}

TEST_F(NavMeshDataFileTest, VersionOneParamsUpgradeTheBuildSettings)
{
    // Stored as version 1: the settings record as "m_NavMeshParams" with the walkable names.
    NavMeshDataPtr source = NewTestNavMeshData();
    source->m_NavMeshBuildSettings.agentHeight = 2.0f;
    source->m_NavMeshBuildSettings.agentRadius = 0.5f;
    source->m_NavMeshBuildSettings.agentClimb = 0.4f;
    source->m_NavMeshBuildSettings.cellSize = 0.2f;
    source->m_NavMeshBuildSettings.agentSlope = 30.0f;
    NavMeshData* read =
        WriteAndRead("v1", *source, false, true,
                     [](Object&, TypeTreeDocument& document)
                     {
                         ASSERT_TRUE(document.SetVersion("", 1));
                         ASSERT_TRUE(document.RenameField("m_NavMeshBuildSettings", "m_NavMeshParams"));
                         ASSERT_TRUE(document.SetTypeString("m_NavMeshParams", "NavMeshParams"));
                         ASSERT_TRUE(document.RenameField("m_NavMeshParams/agentHeight", "walkableHeight"));
                         ASSERT_TRUE(document.RenameField("m_NavMeshParams/agentRadius", "walkableRadius"));
                         ASSERT_TRUE(document.RenameField("m_NavMeshParams/agentClimb", "walkableClimb"));
                     });
    ASSERT_NE(nullptr, read);
    const NavMeshBuildSettings& s = read->m_NavMeshBuildSettings;
    EXPECT_EQ(2.0f, s.agentHeight);
    EXPECT_EQ(0.5f, s.agentRadius);
    EXPECT_EQ(0.4f, s.agentClimb);
    EXPECT_EQ(0.2f, s.cellSize);
    EXPECT_EQ(45.0f, s.agentSlope); // not in the old record: the default
    Object::DeleteObject(read);
}

} // namespace
} // namespace Nav
