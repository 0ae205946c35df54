#include <gtest/gtest.h>

#include "Modules/AI/Components/NavMeshData.h"
#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/Tests/NavTestMesh.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace Nav
{
namespace
{
NavMeshTileData Tile(const std::vector<uint8_t>& bytes, uint8_t hashByte)
{
    NavMeshTileData tile;
    tile.m_MeshData.assign(bytes.begin(), bytes.end());
    tile.m_Hash.hashData.u8[0] = hashByte;
    return tile;
}

NavMeshDataPtr SampleData()
{
    NavMeshDataPtr data = NewTestNavMeshData();
    data->m_NavMeshBuildSettings.agentRadius = 0.3f;
    data->m_NavMeshTiles.push_back(Tile(WriteTestTile(MakeGridMesh({"..", ".#"}, 2, 0.5f)).bytes, 7));
    data->m_NavMeshTiles.push_back(NavMeshTileData()); // an empty tile travels as it is
    HeightMeshData height;
    height.m_Vertices.push_back(Vector3f(1, 2, 3));
    height.m_Indices.push_back(0);
    data->m_HeightMeshes.push_back(height);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1, 0, 0);
    link.m_LinkType = 0x1234;
    link.m_Area = 2;
    link.m_LinkDirection = 1;
    data->m_OffMeshLinks.push_back(link);
    data->m_Position = Vector3f(4, 5, 6);
    data->m_AgentTypeID = -7;
    return data;
}

void ExpectSameData(const NavMeshData& a, const NavMeshData& b)
{
    ASSERT_EQ(a.m_NavMeshTiles.size(), b.m_NavMeshTiles.size());
    for (size_t i = 0; i < a.m_NavMeshTiles.size(); ++i)
    {
        EXPECT_TRUE(std::equal(a.m_NavMeshTiles[i].m_MeshData.begin(), a.m_NavMeshTiles[i].m_MeshData.end(),
                               b.m_NavMeshTiles[i].m_MeshData.begin(), b.m_NavMeshTiles[i].m_MeshData.end()));
        EXPECT_EQ(a.m_NavMeshTiles[i].m_Hash, b.m_NavMeshTiles[i].m_Hash);
    }
    EXPECT_EQ(a.m_NavMeshBuildSettings.agentRadius, b.m_NavMeshBuildSettings.agentRadius);
    ASSERT_EQ(1u, b.m_HeightMeshes.size());
    EXPECT_EQ(a.m_HeightMeshes[0].m_Vertices[0], b.m_HeightMeshes[0].m_Vertices[0]);
    ASSERT_EQ(1u, b.m_OffMeshLinks.size());
    EXPECT_EQ(0x1234, b.m_OffMeshLinks[0].m_LinkType);
    EXPECT_EQ(2, b.m_OffMeshLinks[0].m_Area);
    EXPECT_EQ(a.m_Position, b.m_Position);
    EXPECT_EQ(-7, b.m_AgentTypeID);
}

TEST(NavMeshData, RoundTripsInBothByteOrders)
{
    NavMeshDataPtr data = SampleData();
    for (uint32_t flags : {0u, (uint32_t)kSwapEndianess})
    {
        const std::vector<uint8_t> bytes = transfer_test::WriteStream(*data, flags);
        NavMeshDataPtr back = NewTestNavMeshData();
        ASSERT_TRUE(transfer_test::ReadStream(bytes, *back, flags)) << flags;
        ExpectSameData(*data, *back);
        // The stored blob is in the stream's byte order: its magic's high byte first when swapped.
        const uint8_t magicFirst = flags ? 0x44 : 0x56;
        const std::vector<uint8_t> magic{magicFirst};
        EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end()));
    }
}

TEST(NavMeshData, ForeignBlobThatCannotConvertIsLoggedAndLeftRefusable)
{
    NavMeshData::TileList tiles;
    tiles.push_back(Tile(WriteTestTile(MakeGridMesh({"."}, 2, 0.5f)).bytes, 0));
    ConvertTileBlobsToForeignOrder(tiles);
    std::vector<uint8_t> foreign(tiles[0].m_MeshData.begin(), tiles[0].m_MeshData.end());
    tiles[0].m_MeshData.push_back(0); // one byte too many: the data swap refuses it
    {
        LogCapture capture;
        ConvertTileBlobsToNativeOrder(tiles);
        EXPECT_EQ(1, capture.Count("!NavMeshDataSwapEndian(&data[0], data.size())"));
    }
    // Left as read: not half converted, so the nav mesh refuses it by its magic.
    EXPECT_TRUE(std::equal(foreign.begin(), foreign.end(), tiles[0].m_MeshData.begin()));
    NavMesh mesh;
    EXPECT_EQ(kNavMeshFailure | kNavMeshWrongMagic,
              mesh.AddTile(tiles[0].m_MeshData.data(), (int32_t)tiles[0].m_MeshData.size(), 0, 1, nullptr));
    {
        LogCapture capture;
        tiles[0].m_MeshData[4] = 99; // not a version either order knows
        ConvertTileBlobsToNativeOrder(tiles);
        EXPECT_EQ(1, capture.Count("!NavMeshHeaderSwapEndian(&data[0])"));
    }
}

TEST(NavMeshData, UpdateTilesKeepsSurvivorsInOrder)
{
    NavMeshDataPtr data = NewTestNavMeshData();
    for (uint8_t name : {'A', 'B', 'C'})
        data->m_NavMeshTiles.push_back(Tile({name}, name));
    data->m_NavMeshTiles.push_back(NavMeshTileData()); // no bytes: dropped although not listed
    const uint8_t* bufferC = data->m_NavMeshTiles[2].m_MeshData.data();
    NavMeshData::TileList added;
    added.push_back(Tile({'D'}, 'D'));
    added.push_back(Tile({'E'}, 'E'));
    dynamic_array<int32_t> removed(kMemTempAlloc), addedIndices(kMemTempAlloc);
    removed.push_back(1);
    data->UpdateTiles(removed, added, addedIndices);
    std::string names;
    for (const NavMeshTileData& tile : data->m_NavMeshTiles)
        names += (char)tile.m_MeshData[0];
    EXPECT_EQ("ACDE", names);
    ASSERT_EQ(2u, addedIndices.size());
    EXPECT_EQ(2, addedIndices[0]);
    EXPECT_EQ(3, addedIndices[1]);
    EXPECT_EQ(bufferC, data->m_NavMeshTiles[1].m_MeshData.data()); // survivors keep their buffers
}

} // namespace
} // namespace Nav
