#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class MeshGPUBuffersTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Device.SetLogEnabled(true);
        m_Mesh = CreateTestMesh();
    }
    void TearDown() override { DestroyTestMesh(m_Mesh); }

    int CountLines(const char* command) const
    {
        int count = 0;
        for (const std::string& line : m_Device.GetLines())
            count += line.find(std::string(" ") + command) != std::string::npos; // "<id> <command> ..."
        return count;
    }
    static std::vector<uint16_t> Indices16(const GfxBuffer* buffer)
    {
        const GfxRecordingBuffer* recorded = static_cast<const GfxRecordingBuffer*>(buffer);
        std::vector<uint16_t> out(recorded->bytes.size() / 2);
        std::memcpy(out.data(), recorded->bytes.data(), out.size() * 2);
        return out;
    }

    GfxDeviceRecording m_Device;
    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshGPUBuffersTest, UploadsStreamsAndIndicesWithTheirDescriptions)
{
    SetQuad(*m_Mesh);
    m_Mesh->PrepareGPUBuffers(m_Device);
    const MeshGPUData& gpu = m_Mesh->GetGPUData();
    ASSERT_NE(nullptr, gpu.m_Streams[0].buffer);
    EXPECT_EQ(12u, gpu.m_Streams[0].stride);
    EXPECT_EQ(48u, gpu.m_Streams[0].buffer->GetDesc().size);
    EXPECT_EQ(1u, gpu.m_Streams[0].buffer->GetDesc().target);
    EXPECT_EQ(0u, gpu.m_Streams[0].buffer->GetDesc().usage);
    ASSERT_NE(nullptr, gpu.m_IndexBuffer);
    EXPECT_EQ(2u, gpu.m_IndexBuffer->GetDesc().target);
    EXPECT_EQ(2u, gpu.m_IndexBuffer->GetDesc().stride);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), Indices16(gpu.m_IndexBuffer));
    EXPECT_EQ(0, m_Mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty));

    MeshBuffers buffers;
    EXPECT_TRUE(m_Mesh->GetMeshBuffers(m_Device, 0x01, buffers));
    EXPECT_EQ(1u, buffers.streamCount);
    EXPECT_EQ(gpu.m_IndexBuffer, buffers.indexBuffer);
}

TEST_F(MeshGPUBuffersTest, StaticBuffersAreMadeAnewDynamicOnesUpdated)
{
    SetQuad(*m_Mesh);
    m_Mesh->PrepareGPUBuffers(m_Device);
    const Vector3f moved[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    m_Mesh->SetVertices(moved, 4);
    const int created = CountLines("CreateBuffer");
    m_Mesh->PrepareGPUBuffers(m_Device);
    EXPECT_EQ(created + 1, CountLines("CreateBuffer"));
    EXPECT_EQ(0, CountLines("UpdateBuffer"));

    m_Mesh->MarkDynamic();
    m_Mesh->PrepareGPUBuffers(m_Device); // new descriptions (dynamic usage): made anew once
    m_Mesh->SetVertices(moved, 4);
    const int before = CountLines("CreateBuffer");
    m_Mesh->PrepareGPUBuffers(m_Device);
    EXPECT_EQ(before, CountLines("CreateBuffer"));
    EXPECT_EQ(1, CountLines("UpdateBuffer"));
}

TEST_F(MeshGPUBuffersTest, QuadAndStripSubmeshesGetTriangulatedCopies)
{
    std::vector<Vector3f> positions(8);
    m_Mesh->SetVertices(positions.data(), 8);
    m_Mesh->SetSubMeshCount(2, false);
    const uint32_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint32_t strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(m_Mesh->SetIndices(quads, 8, 0, kMeshTopologyQuads, 0));
    ASSERT_TRUE(m_Mesh->SetIndices(strip, 4, 1, kMeshTopologyTriangleStrip, 0));
    m_Mesh->PrepareGPUBuffers(m_Device);
    // 12 indices, then the 12 of the quads' triangles, then the strip's 6.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 0, 1, 2,
                                     0, 2, 3, 4, 5, 6, 4, 6, 7, 0, 1, 2, 2, 1, 3}),
              Indices16(m_Mesh->GetGPUData().m_IndexBuffer));
    EXPECT_EQ(24u, m_Mesh->GetSubMesh(0).triangulatedFirstByte);
    EXPECT_EQ(12u, m_Mesh->GetSubMesh(0).triangulatedIndexCount);
    EXPECT_EQ(48u, m_Mesh->GetSubMesh(1).triangulatedFirstByte);
    EXPECT_EQ(6u, m_Mesh->GetSubMesh(1).triangulatedIndexCount);
}

TEST_F(MeshGPUBuffersTest, AbnormalBoundsClearTheMeshAndUploadNothing)
{
    SetQuad(*m_Mesh);
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f bad[4] = {{inf, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m_Mesh->SetVertices(bad, 4);
    m_Mesh->RecalculateBounds();
    LogCapture capture;
    m_Mesh->PrepareGPUBuffers(m_Device);
    EXPECT_TRUE(capture.Has("abnormal mesh bounds - most likely it has some invalid vertices"));
    EXPECT_EQ(0, CountLines("CreateBuffer"));
    EXPECT_EQ(0u, m_Mesh->GetVertexCount());
    EXPECT_EQ(0u, m_Mesh->GetTotalIndexCount());
    EXPECT_EQ(0x01u, m_Mesh->GetAvailableChannels());
    EXPECT_EQ(Vector3f(0, 0, 0), m_Mesh->GetBounds().GetCenter());
}

TEST_F(MeshGPUBuffersTest, RenderingDataKeepsWhatItSawAndStreamsFollowTheLayout)
{
    SetQuad(*m_Mesh);
    BoneWeights4 weights[4] = {};
    const ColorRGBA32 colors[4] = {};
    m_Mesh->SetColors32(colors, 4);
    m_Mesh->SetBoneWeights(weights, 4); // two streams: positions, then colours
    m_Mesh->PrepareGPUBuffers(m_Device);
    ASSERT_NE(nullptr, m_Mesh->GetGPUData().m_Streams[1].buffer);

    MeshRenderingData rendering;
    rendering.Init(*m_Mesh, 7, nullptr);
    GfxBuffer* seen = rendering.gpuData->m_Streams[1].buffer;
    m_Mesh->SetColors32(nullptr, 0);
    m_Mesh->PrepareGPUBuffers(m_Device);
    EXPECT_EQ(nullptr, m_Mesh->GetGPUData().m_Streams[1].buffer);
    EXPECT_EQ(seen, rendering.gpuData->m_Streams[1].buffer);
    EXPECT_EQ(4u, rendering.sharedData->m_VertexData.GetVertexCount());
    EXPECT_TRUE(rendering.sharedData->m_VertexData.HasChannel(2));
    rendering.Release();

    // A mesh that is not readable (and keeps no vertices) does not upload when a draw asks.
    Mesh* other = CreateTestMesh();
    SetQuad(*other);
    other->SetIsReadable(false);
    MeshBuffers buffers;
    const int created = CountLines("CreateBuffer");
    EXPECT_FALSE(other->GetMeshBuffers(m_Device, 0x01, buffers));
    EXPECT_EQ(created, CountLines("CreateBuffer"));
    EXPECT_EQ(0u, buffers.streamCount);
    DestroyTestMesh(other);
}

TEST_F(MeshGPUBuffersTest, ChannelsTheDeviceCannotReadBecomeFloats)
{
    // With a device whose caps read half floats only in 2 and 4 components, a 3-component half normal and
    // a 3-component half uv become floats at the upload; colour bytes stay.
    std::vector<Vector3f> positions(3);
    m_Mesh->SetVertices(positions.data(), 3);
    m_Mesh->AddChannel(1, VertexChannelFormat::Float16, 3);
    m_Mesh->AddChannel(3, VertexChannelFormat::Float16, 3);
    const ColorRGBA32 colors[3] = {};
    m_Mesh->SetColors32(colors, 3);
    GraphicsCaps caps;
    caps.vertexFormatDimensions[1] = 0x0A; // half: 2 and 4 components
    caps.vertexFormatDimensions[2] = 0x08; // colour bytes: 4 components
    m_Mesh->ConvertUnsupportedChannelFormats(&caps);
    EXPECT_EQ((ChannelInfo{0, 12, 0, 3}), m_Mesh->GetVertexData().GetChannel(1));
    EXPECT_EQ(0, m_Mesh->GetVertexData().GetChannel(3).format);
    EXPECT_EQ(3, m_Mesh->GetVertexData().GetChannel(3).dimension);
    EXPECT_EQ(2, m_Mesh->GetVertexData().GetChannel(2).format);
}
// Skin buffers hold the influence tables for 4, 2 and 1 bones per vertex, made on the current device once
// and made anew after the vertices change.
TEST_F(MeshGPUBuffersTest, SkinBuffersHoldTheInfluenceTablesUntilTheVerticesChange)
{
    SetQuad(*m_Mesh);
    EXPECT_EQ(nullptr, m_Mesh->GetSkinBuffer(m_Device, 4)) << "no bone weights";
    BoneWeights4 weights[4];
    for (int v = 0; v < 4; ++v)
        weights[v] = {{0.5f, 0.25f, 0.25f, 0.0f}, {v, 1, 2, 0}};
    ASSERT_TRUE(m_Mesh->SetBoneWeights(weights, 4));
    struct Case
    {
        int bones;
        uint32_t elementSize;
    };
    for (const Case c : {Case{4, 32}, Case{2, 16}, Case{1, 4}})
    {
        GfxBuffer* buffer = m_Mesh->GetSkinBuffer(m_Device, c.bones);
        ASSERT_NE(nullptr, buffer) << c.bones;
        EXPECT_EQ(c.elementSize, buffer->GetDesc().stride);
        EXPECT_EQ(1u, buffer->GetDesc().target) << "a vertex buffer without compute skinning";
        const auto& bytes = static_cast<const GfxRecordingBuffer*>(buffer)->bytes;
        ASSERT_EQ(size_t(4 * c.elementSize), bytes.size());
        EXPECT_EQ(0, std::memcmp(bytes.data(), m_Mesh->GetSkinInfluence(c.bones), bytes.size())) << c.bones;
        EXPECT_EQ(buffer, m_Mesh->GetSkinBuffer(m_Device, c.bones)) << "kept";
    }
    const int created = CountLines("CreateBuffer");
    const Vector3f moved[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    m_Mesh->SetVertices(moved, 4);
    ASSERT_NE(nullptr, m_Mesh->GetSkinBuffer(m_Device, 4));
    EXPECT_LT(created, CountLines("CreateBuffer")) << "made anew after the vertices changed";
    m_Mesh->UnloadGPUBuffers();
}
} // namespace
