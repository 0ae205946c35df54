#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class MeshIndicesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Mesh = CreateTestMesh();
        std::vector<Vector3f> positions(20);
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = Vector3f(float(i), float(i % 3), 0);
        m_Mesh->SetVertices(positions.data(), 20);
    }
    void TearDown() override { DestroyTestMesh(m_Mesh); }

    std::vector<uint32_t> Triangles(uint32_t submesh, bool base = false)
    {
        dynamic_array<uint32_t> out(kMemTempAlloc);
        m_Mesh->GetTriangles(out, submesh, base);
        return std::vector<uint32_t>(out.begin(), out.end());
    }
    std::vector<uint32_t> Indices(uint32_t submesh)
    {
        dynamic_array<uint32_t> out(kMemTempAlloc);
        m_Mesh->GetIndices(out, submesh, false);
        return std::vector<uint32_t>(out.begin(), out.end());
    }
    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshIndicesTest, SetIndicesRefusals)
{
    struct Case
    {
        std::vector<uint32_t> indices;
        uint32_t submesh;
        int32_t topology;
        uint32_t baseVertex;
        const char* message; // null: accepted
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 0, kMeshTopologyTriangles, 0, "must be a multiple of 3"},
        {{0, 1, 2, 3}, 0, kMeshTopologyQuads, 0, nullptr},
        {{0, 1, 2}, 2, kMeshTopologyTriangles, 0, "Submesh index is out of bounds"},
        {{0, 1, 20}, 0, kMeshTopologyTriangles, 0, "IndexCount: 3, VertexCount: 20"},
        {{0, 1, 10}, 0, kMeshTopologyTriangles, 10, "referencing out of bounds vertices"},
        {{0, 1, 9}, 0, kMeshTopologyTriangles, 10, nullptr},
        {{0, 1, 2, 3, 4}, 0, kMeshTopologyLineStrip, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        const bool ok = m_Mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), c.submesh,
                                           c.topology, 0, c.baseVertex);
        EXPECT_EQ(c.message == nullptr, ok) << capture.Messages();
        if (c.message)
        {
            EXPECT_TRUE(capture.Has(c.message, kLogModeError)) << capture.Messages();
        }
    }
    LogCapture capture;
    EXPECT_FALSE(m_Mesh->SetIndices(nullptr, 3, 0, kMeshTopologyTriangles, 0));
    EXPECT_TRUE(capture.Has("failed setting triangles. triangles is NULL"));
}

TEST_F(MeshIndicesTest, ThirtyTwoBitIndicesThatDoNotFitSixteenBitsAreRefused)
{
    std::vector<Vector3f> many(70001);
    m_Mesh->SetVertices(many.data(), uint32_t(many.size()));
    const uint32_t big[3] = {0, 1, 70000};
    LogCapture capture;
    EXPECT_FALSE(m_Mesh->SetIndices(big, 3, 0, kMeshTopologyTriangles, 0));
    EXPECT_TRUE(capture.Has("does not fit the mesh's 16-bit index format"));
    EXPECT_EQ(0u, m_Mesh->GetTotalIndexCount());

    m_Mesh->SetIndexFormat(kMeshIndexFormat32);
    EXPECT_TRUE(m_Mesh->SetIndices(big, 3, 0, kMeshTopologyTriangles, 0));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 70000}), Indices(0));
}

TEST_F(MeshIndicesTest, RunsMoveVertexRangesAndBounds)
{
    m_Mesh->SetSubMeshCount(2, false);
    const uint32_t six[6] = {0, 1, 2, 3, 4, 5};
    const uint32_t second[3] = {5, 9, 7};
    ASSERT_TRUE(m_Mesh->SetIndices(six, 6, 0, kMeshTopologyTriangles, 0));
    ASSERT_TRUE(m_Mesh->SetIndices(second, 3, 1, kMeshTopologyTriangles, 0));
    EXPECT_EQ(12u, m_Mesh->GetSubMesh(1).firstByte);
    EXPECT_EQ(5u, m_Mesh->GetSubMesh(1).firstVertex);
    EXPECT_EQ(5u, m_Mesh->GetSubMesh(1).vertexCount);
    // Bounds from positions 5, 9, 7: x 5..9, y (5%3, 9%3, 7%3) = 2, 0, 1.
    EXPECT_EQ(Vector3f(7, 1, 0), m_Mesh->GetSubMesh(1).localAABB.GetCenter());
    EXPECT_EQ(Vector3f(2, 1, 0), m_Mesh->GetSubMesh(1).localAABB.GetExtent());

    // Fewer indices in submesh 0 move submesh 1 down and keep its indices.
    const uint32_t three[3] = {0, 1, 2};
    ASSERT_TRUE(m_Mesh->SetIndices(three, 3, 0, kMeshTopologyTriangles, 0));
    EXPECT_EQ(6u, m_Mesh->GetSubMesh(1).firstByte);
    EXPECT_EQ((std::vector<uint32_t>{5, 9, 7}), Indices(1));
    EXPECT_TRUE(m_Mesh->AreIndicesInRange(10));
    EXPECT_FALSE(m_Mesh->AreIndicesInRange(9));

    // Submesh count: grow appends empty runs at the end, shrink cuts the index data, 0 leaves none.
    m_Mesh->SetSubMeshCount(3, false);
    EXPECT_EQ(12u, m_Mesh->GetSubMesh(2).firstByte);
    m_Mesh->SetSubMeshCount(1, false);
    EXPECT_EQ(3u, m_Mesh->GetTotalIndexCount());
    m_Mesh->SetSubMeshCount(0, false);
    EXPECT_EQ(0u, m_Mesh->GetSubMeshCount());
}

TEST_F(MeshIndicesTest, TrianglesFromTopologies)
{
    m_Mesh->SetSubMeshCount(4, false);
    const uint32_t strip[5] = {0, 1, 2, 2, 3};
    const uint32_t quad[5] = {0, 1, 2, 3, 4}; // the trailing partial group is ignored
    const uint32_t strip2[5] = {0, 1, 2, 3, 4};
    const uint32_t lines[4] = {0, 1, 2, 3};
    ASSERT_TRUE(m_Mesh->SetIndices(strip, 5, 0, kMeshTopologyTriangleStrip, 0));
    ASSERT_TRUE(m_Mesh->SetIndices(quad, 5, 1, kMeshTopologyQuads, 0, 2));
    ASSERT_TRUE(m_Mesh->SetIndices(strip2, 5, 2, kMeshTopologyTriangleStrip, 0));
    ASSERT_TRUE(m_Mesh->SetIndices(lines, 4, 3, kMeshTopologyLineStrip, 0));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Triangles(0));
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4, 2, 4, 5}), Triangles(1, true));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}), Triangles(2));
    {
        LogCapture capture;
        EXPECT_TRUE(Triangles(3).empty());
        EXPECT_TRUE(capture.Has("Submesh topology is lines or points."));
        Triangles(4);
        EXPECT_TRUE(capture.Has("Failed getting triangles. Submesh index is out of bounds."));
    }
    // strip 3 + quads (5/2 rounded down to even) 2 + strip 3 + line strip 3
    EXPECT_EQ(3u + 2u + 3u + 3u, m_Mesh->GetPrimitiveCount());

    // Faces across submeshes: strip 0 has 1 (non-degenerate), quad 2, strip 2 has 3.
    uint32_t face[3];
    ASSERT_TRUE(m_Mesh->GetTriangleVertexIndices(2, face));
    EXPECT_EQ((std::vector<uint32_t>{2, 4, 5}), std::vector<uint32_t>(face, face + 3));
    ASSERT_TRUE(m_Mesh->GetTriangleVertexIndices(4, face));
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 3}), std::vector<uint32_t>(face, face + 3));
    EXPECT_FALSE(m_Mesh->GetTriangleVertexIndices(6, face));
}

TEST_F(MeshIndicesTest, IndexFormatAndByteOrder)
{
    const uint32_t tri[3] = {1, 2, 0x0103};
    std::vector<Vector3f> many(300);
    m_Mesh->SetVertices(many.data(), 300);
    ASSERT_TRUE(m_Mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0));
    m_Mesh->SwapIndexByteOrder();
    EXPECT_EQ((std::vector<uint32_t>{0x0100, 0x0200, 0x0301}), Indices(0));
    m_Mesh->SetIndexFormat(kMeshIndexFormat16); // same format: nothing changes
    EXPECT_EQ(3u, m_Mesh->GetTotalIndexCount());
    m_Mesh->SetIndexFormat(kMeshIndexFormat32);
    EXPECT_EQ(0u, m_Mesh->GetTotalIndexCount());
    EXPECT_EQ(1u, m_Mesh->GetSubMeshCount());
}
} // namespace
