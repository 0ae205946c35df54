// The batch renderer: channel gaps, which meshes may be batched dynamically, static batches merging
// neighbouring index ranges, dynamic batches and the nodes drawn on their own.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"

namespace
{
class BatchMesh : public RenderableMesh
{
  public:
    explicit BatchMesh(uint32_t vertexCount, uint32_t channels = 1) : m_Channels(channels)
    {
        positions.resize(vertexCount * 3);
        for (uint32_t i = 0; i < vertexCount * 3; ++i)
            positions[i] = static_cast<float>(i);
        for (uint32_t i = 0; i < vertexCount; ++i)
            indices.push_back(static_cast<uint16_t>(i));
    }
    ~BatchMesh() override { NotifyUsersOfDeletion(); }
    uint64_t GetMeshKey() const override { return reinterpret_cast<uintptr_t>(this); }
    AABB GetLocalBounds() const override { return AABB(); }
    bool GetDrawBuffers(uint32_t, int32_t subMesh, GfxMeshDrawBuffers& out) const override
    {
        out.range.indexCount = subMeshes[subMesh].indexCount;
        return true;
    }
    int32_t GetSubMeshCount() const override { return static_cast<int32_t>(subMeshes.size()); }
    const MeshSubMesh* GetSubMeshes() const override { return subMeshes.data(); }
    uint32_t GetChannelMask() const override { return m_Channels; }
    bool GetVertexData(GfxVertexDataDescription& out) const override
    {
        if (!inMemory)
            return false;
        out.vertices = positions.data();
        out.dataSize = static_cast<uint32_t>(positions.size() * sizeof(float));
        out.stride = 12;
        out.channelMask = m_Channels;
        return true;
    }
    const uint16_t* GetIndexData() const override { return indices.data(); }
    bool IsVertexLayoutBatchable() const override { return batchable; }
    bool IsExcludedFromBatching() const override { return excluded; }

    std::vector<MeshSubMesh> subMeshes;
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    bool inMemory = true, batchable = true, excluded = false;

  private:
    uint32_t m_Channels;
};

MeshSubMesh Triangles(uint32_t firstIndexByte, uint32_t indexCount, uint32_t firstVertex, uint32_t vertexCount)
{
    MeshSubMesh subMesh;
    subMesh.topology = kGfxPrimitiveTriangles;
    subMesh.firstIndexByte = firstIndexByte;
    subMesh.indexCount = indexCount;
    subMesh.firstVertex = firstVertex;
    subMesh.vertexCount = vertexCount;
    return subMesh;
}

std::vector<uint32_t> gDrawnAlone;

class BatchRendererTest : public testing::Test
{
  protected:
    void SetUp() override { gDrawnAlone.clear(); }
    uint32_t AddNode(RenderableMesh& mesh, bool staticBatch = false, uint8_t flags = 0)
    {
        RenderNode node;
        node.rendererType = 1;
        node.drawData.mesh = &mesh;
        node.staticBatch = staticBatch;
        node.staticBatchID = 5;
        node.flags = flags;
        node.drawOne = [](RenderNodeQueue&, uint32_t index, uint32_t, int32_t) { gDrawnAlone.push_back(index); };
        return m_Queue.Add(node);
    }
    int CountLines(const std::string& text) const { return m_Recording.CountLinesContaining(text); }
    GfxDeviceRecording m_Recording;
    RenderNodeQueue m_Queue{m_Recording};
};

TEST(BatchRules, ChannelGapsAreFilledBetweenColourAndTextureCoordinates)
{
    const struct
    {
        uint32_t in, out;
    } cases[] = {{0x01, 0x01}, {0x05, 0x05}, {0x24, 0x3C}, {0x48, 0x78}, {0x83, 0x83}, {0x85 | 0x40, 0xFD}};
    for (const auto& c : cases)
        EXPECT_EQ(c.out, FillChannelMaskGaps(c.in)) << std::hex << c.in;
}

TEST(BatchRules, DynamicBatchingTakesSmallMeshesOnly)
{
    BatchMesh mesh(300);
    EXPECT_TRUE(CanDynamicBatchMesh(mesh, 0x0B, 300, 0));  // 3 channels: 900 attributes
    EXPECT_FALSE(CanDynamicBatchMesh(mesh, 0x0F, 300, 0)); // 4 channels: 1,200
    EXPECT_FALSE(CanDynamicBatchMesh(mesh, 0x01, 301, 0));
    EXPECT_FALSE(CanDynamicBatchMesh(mesh, 0x01, 10, 1)); // a base vertex
    mesh.batchable = false;
    EXPECT_FALSE(CanDynamicBatchMesh(mesh, 0x01, 10, 0));
    mesh.batchable = true;
    mesh.excluded = true;
    EXPECT_FALSE(CanDynamicBatchMesh(mesh, 0x01, 10, 0));
    mesh.excluded = false;
    mesh.inMemory = false;
    EXPECT_FALSE(CanDynamicBatchMesh(mesh, 0x01, 10, 0));
}

TEST_F(BatchRendererTest, StaticBatchMergesRangesThatFollowEachOther)
{
    BatchMesh combined(64);
    // Sub-meshes 0 and 1 lie back to back in the index buffer; 2 starts after a gap.
    combined.subMeshes = {Triangles(0, 6, 0, 4), Triangles(12, 6, 8, 4), Triangles(40, 3, 20, 3)};
    const BatchItem items[3] = {{AddNode(combined, true), 0}, {AddNode(combined, true), 1},
                                {AddNode(combined, true), 2}};
    RenderMeshNodesBatched(m_Queue, items, 3, 1, BatchPassSettings());
    EXPECT_TRUE(gDrawnAlone.empty());
    EXPECT_EQ(1, CountLines("10123 DrawBuffers"));
    EXPECT_EQ(1, CountLines("rangeCount=2"));
    EXPECT_EQ(1u, m_Recording.GetFrameStats().batches);
    // 12 + 3 indices: 5 triangles.
    EXPECT_EQ(5u, m_Recording.GetFrameStats().triangles);
}

TEST_F(BatchRendererTest, SmallMeshesBatchUntilANodeOptsOut)
{
    BatchMesh quad(4);
    quad.subMeshes = {Triangles(0, 6, 0, 4)};
    quad.indices = {0, 1, 2, 0, 2, 3};
    const BatchItem items[4] = {{AddNode(quad), 0},
                                {AddNode(quad), 0},
                                {AddNode(quad, false, kRenderNodeNoDynamicBatching), 0},
                                {AddNode(quad), 0}};
    RenderMeshNodesBatched(m_Queue, items, 4, 1, BatchPassSettings());
    EXPECT_EQ(1u, m_Recording.GetFrameStats().dynamicBatches);
    EXPECT_EQ(2u, m_Recording.GetFrameStats().dynamicBatchedMeshes);
    EXPECT_EQ(4u, m_Recording.GetFrameStats().dynamicBatchedTriangles);
    // The excluded node, and the last one (a group of one), are drawn through their own callbacks.
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), gDrawnAlone);

    // With dynamic batching off for the pass every node is drawn alone.
    gDrawnAlone.clear();
    BatchPassSettings off;
    off.dynamicBatching = false;
    RenderMeshNodesBatched(m_Queue, items, 2, 1, off);
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), gDrawnAlone);
}

TEST_F(BatchRendererTest, AMeshOfManyIndicesIsNeverBatchedDynamically)
{
    BatchMesh big(200);
    big.subMeshes = {Triangles(0, 40000, 0, 200)};
    big.indices.resize(40000, 0);
    const BatchItem items[2] = {{AddNode(big), 0}, {AddNode(big), 0}};
    RenderMeshNodesBatched(m_Queue, items, 2, 1, BatchPassSettings());
    EXPECT_EQ(0u, m_Recording.GetFrameStats().dynamicBatches);
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), gDrawnAlone);
}
} // namespace
