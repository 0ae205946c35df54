// The committed corpora of the tile blob and NavMeshData fuzz entry points are writer-made: this test writes
// the same blobs and compares them with the committed files (VELMO_UPDATE_CORPUS=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Modules/AI/Components/NavMeshAgent.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Modules/AI/Components/NavMeshProjectSettings.h"
#include "Modules/AI/Components/NavMeshSettings.h"
#include "Modules/AI/Components/OffMeshLink.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Modules/AI/Tests/NavTestMesh.h"

namespace Nav
{
namespace
{
struct CorpusEntry
{
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<CorpusEntry> MakeCorpus()
{
    std::vector<CorpusEntry> corpus;
    corpus.push_back({"grid-tree", WriteTestTile(MakeGridMesh({"...", ".#.", "..."}, 2, 0.5f, 1, -1)).bytes});
    TestPolyMesh flat = MakeGridMesh({"..#.."}, 2, 0.5f);
    flat.bvTree = false;
    corpus.push_back({"row-no-tree", WriteTestTile(flat).bytes});
    TestPolyMesh detail = MakeGridMesh({"."}, 2, 1.0f);
    detail.detailMeshes = {0, 5, 0, 4};
    detail.detailVerts = {0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 0, 1, 0.5f, 1};
    detail.detailTris = {0, 1, 4, 1, 1, 2, 4, 1, 2, 3, 4, 1, 3, 0, 4, 1};
    corpus.push_back({"detail", WriteTestTile(detail).bytes});
    std::vector<uint8_t> foreign = WriteTestTile(MakeGridMesh({"..", ".."}, 2, 0.5f)).bytes;
    NavMeshDataSwapEndian(foreign.data(), foreign.size());
    NavMeshHeaderSwapEndian(foreign.data(), foreign.size());
    corpus.push_back({"foreign-order", foreign});
    NavMeshDataHeader empty;
    WriteEmptyNavMeshTileHeader(empty, 3, 4, 0);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(&empty);
    corpus.push_back({"header-only", std::vector<uint8_t>(e, e + sizeof(empty))});
    return corpus;
}

// NavMeshData files: a maze tile with an automatic link and a height mesh, in both byte orders, with and
// without type trees.
std::vector<CorpusEntry> MakeDataCorpus()
{
    NavMeshDataPtr data = NewTestNavMeshData();
    data->m_NavMeshBuildSettings.cellSize = 0.5f;
    data->m_NavMeshBuildSettings.tileSize = 20;
    const std::vector<uint8_t> blob = WriteTestTile(MakeGridMesh(MakeMazeRows(4, 4, 5), 2, 0.5f)).bytes;
    NavMeshTileData tile;
    tile.m_MeshData.assign(blob.begin(), blob.end());
    data->m_NavMeshTiles.push_back(std::move(tile));
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1.5f, 0, 1.5f);
    link.m_End = Vector3f(3.5f, 0, 1.5f);
    data->m_OffMeshLinks.push_back(link);
    HeightMeshData height;
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 9), Vector3f(9, 0, 0)})
        height.m_Vertices.push_back(v);
    for (int i : {0, 1, 2})
        height.m_Indices.push_back(i);
    height.m_Bounds.m_Center = Vector3f(4.5f, 0, 4.5f);
    height.m_Bounds.m_Extent = Vector3f(4.5f, 0, 4.5f);
    data->m_HeightMeshes.push_back(height);
    data->m_Position = Vector3f(1.5f, 0, 1.5f);
    std::vector<CorpusEntry> corpus;
    const struct
    {
        const char* name;
        bool bigEndian, typeTrees;
    } forms[] = {
        {"little-tree.asset", false, true}, {"big-tree.asset", true, true}, {"big-plain.asset", true, false}};
    for (const auto& form : forms)
    {
        SerializedFileWriteOptions options;
        options.bigEndian = form.bigEndian;
        options.typeTrees = form.typeTrees;
        SerializedWriteSession session;
        SerializedFileWriter writer(session, "fuzz.asset", options);
        writer.AddObject(*data, 1);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        EXPECT_TRUE(writer.Write(bytes));
        corpus.push_back({form.name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
    return corpus;
}

template <class T> T* NewLooseObject()
{
    return static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The settings and the two stored components, each in a file of its own (big-endian, with type trees).
std::vector<CorpusEntry> MakeSettingsCorpus()
{
    std::vector<CorpusEntry> corpus;
    auto write = [&corpus](const char* name, Object& object)
    {
        SerializedFileWriteOptions options;
        options.bigEndian = true;
        SerializedWriteSession session;
        SerializedFileWriter writer(session, "fuzz.asset", options);
        writer.AddObject(object, 1);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        EXPECT_TRUE(writer.Write(bytes));
        corpus.push_back({name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        Object::DeleteObject(&object);
    };
    NavMeshProjectSettings* project = NewLooseObject<NavMeshProjectSettings>();
    project->Reset();
    project->CreateSettings();
    write("project-settings.asset", *project);
    write("scene-settings.asset", *NewLooseObject<NavMeshSettings>());
    OffMeshLink* link = NewLooseObject<OffMeshLink>();
    link->SetCostOverride(2.0f);
    write("offmesh-link.asset", *link);
    NavMeshObstacle* obstacle = NewLooseObject<NavMeshObstacle>();
    obstacle->SetCarving(true);
    write("obstacle.asset", *obstacle);
    NavMeshAgent* agent = NewLooseObject<NavMeshAgent>();
    agent->SetSpeed(5.0f);
    write("agent.asset", *agent);
    return corpus;
}

void CheckCorpus(const std::string& dir, const std::vector<CorpusEntry>& corpus)
{
    const bool update = std::getenv("VELMO_UPDATE_CORPUS") != nullptr;
    for (const CorpusEntry& entry : corpus)
    {
        const std::string path = dir + entry.name;
        if (update)
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(entry.bytes.data()), (std::streamsize)entry.bytes.size());
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
        EXPECT_EQ(entry.bytes, stored) << entry.name;
    }
}

TEST(NavTileCorpus, CommittedCorpusIsWhatTheWriterWrites)
{
    const char* source = std::getenv("VELMO_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "VELMO_SOURCE_DIR not set (run through ctest)";
    CheckCorpus(std::string(source) + "/Modules/AI/Tests/Corpus/TileBlob/", MakeCorpus());
    CheckCorpus(std::string(source) + "/Modules/AI/Tests/Corpus/NavMeshData/", MakeDataCorpus());
    CheckCorpus(std::string(source) + "/Modules/AI/Tests/Corpus/NavMeshData/", MakeSettingsCorpus());
}

} // namespace
} // namespace Nav
