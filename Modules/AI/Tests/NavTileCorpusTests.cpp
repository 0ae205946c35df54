// The committed corpus of the tile blob fuzz entry point is writer-made: this test writes the same blobs
// and compares them with the committed files (VELMO_UPDATE_CORPUS=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Modules/AI/NavMesh/NavMeshTileData.h"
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

TEST(NavTileCorpus, CommittedCorpusIsWhatTheWriterWrites)
{
    const char* source = std::getenv("VELMO_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "VELMO_SOURCE_DIR not set (run through ctest)";
    const std::string dir = std::string(source) + "/Modules/AI/Tests/Corpus/TileBlob/";
    const bool update = std::getenv("VELMO_UPDATE_CORPUS") != nullptr;
    for (const CorpusEntry& entry : MakeCorpus())
    {
        const std::string path = dir + entry.name;
        if (update)
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(entry.bytes.data()), (std::streamsize)entry.bytes.size());
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(entry.bytes, stored) << entry.name;
    }
}

} // namespace
} // namespace Nav
