// Skinning entry points, indirect draws and cube, array and sparse uploads: the device's own rules and what
// the client hands on, with and without a rendering thread.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxSkinning.h"
#include "Runtime/GfxDevice/Tests/GfxTestMatrices.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
TEST(GfxSkinning, KernelChoiceAndGroups)
{
    const uint32_t p = kGfxSkinChannelPosition, n = kGfxSkinChannelNormal, t = kGfxSkinChannelTangent;
    struct Case
    {
        uint32_t bones, channels;
        int kernel;
    } cases[] = {
        {1, p, 0},         {1, p | n, 1},      {1, p | t, 2},    {1, p | n | t, 3}, {2, p, 4},
        {2, p | n | t, 7}, {4, p | n, 9},      {4, p | n | t, 11},
        // Refused: a colour channel (bit 2), no positions, bone counts the kernels do not have.
        {2, p | 4, -1},    {2, n | t, -1},     {3, p, -1},       {0, p, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kernel, GfxSkinningKernelIndex(c.bones, c.channels)) << c.bones << " " << c.channels;
    EXPECT_EQ(2u, GfxSkinningGroupCount(100));
    EXPECT_EQ(1u, GfxSkinningGroupCount(64));
    EXPECT_EQ(0u, GfxSkinningGroupCount(0));
}

SkinningData* NewSkinningData(uint32_t bones)
{
    SkinningData* data = VELMO_NEW(SkinningData, kMemGfxDevice)(kMemGfxDevice, bones);
    for (uint32_t b = 0; b < bones; ++b)
        data->bones[b] = gfx_test::Translation(1.0f + b, 2.0f, 3.0f);
    return data;
}

TEST(GfxSkinning, BoneBufferUploadFillsTheComputeBuffer)
{
    GfxDeviceRecording recording;
    GfxBufferDesc desc;
    desc.size = 3 * 64;
    desc.target = kGfxBufferTargetStructured;
    desc.stride = 64;
    GfxBuffer* buffer = recording.CreateBuffer(desc, nullptr, 0);
    SkinningData* data = NewSkinningData(3);
    data->Retain();
    recording.UpdateSkinBoneBuffer(buffer, data);
    // The device dropped its reference; the matrices are the buffer's bytes.
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_EQ(0, memcmp(static_cast<GfxRecordingBuffer*>(buffer)->bytes.data(), data->bones.data(), 3 * 64));
    data->Release();
    recording.DeleteBuffer(buffer);
}

class ClientResources : public testing::TestWithParam<bool>
{
  protected:
    void SetUp() override
    {
        m_Client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, 0, GetParam(), 4096);
        m_Client->InitFromRealDevice(&m_Recording);
    }
    void TearDown() override { m_Client.reset(); }
    int CountLines(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : m_Recording.GetLines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    GfxDeviceRecording m_Recording;
    std::unique_ptr<GfxDeviceClient> m_Client;
};

TEST_P(ClientResources, PoseBufferLivesOnTheRealDeviceAndSkinningDataIsReleasedOnce)
{
    GPUSkinPoseBuffer* pose = m_Client->CreateGPUSkinPoseBuffer();
    ASSERT_NE(nullptr, pose);
    EXPECT_EQ(0u, pose->GetBoneCount());
    SkinningData* data = NewSkinningData(5);
    data->Retain();
    m_Client->UpdateSkinPoseBuffer(pose, data);
    EXPECT_EQ(5u, pose->GetBoneCount());
    m_Client->FinishRendering();
    EXPECT_EQ(1u, m_Recording.GetPoseBufferCount());
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_EQ(1, CountLines("10057 UpdateSkinPoseBuffer pose=#1 data=5:"));
    data->Release();
    m_Client->DeleteGPUSkinPoseBuffer(pose);
    m_Client->FinishRendering();
    EXPECT_EQ(0u, m_Recording.GetPoseBufferCount());
}

TEST_P(ClientResources, SparseTileSizeComesFromTheRealDevice)
{
    m_Recording.SetSparseTileSize(GfxTileSize{256, 128});
    EXPECT_EQ((GfxTileSize{256, 128}), m_Client->CreateSparseTexture(20, 4096, 4096, 4, 1));
    // A tile without data carries no bytes whatever size the caller gave.
    m_Client->UploadSparseTextureTile(20, 3, 4, 1, nullptr, 65536, 7);
    m_Client->FinishRendering();
    EXPECT_EQ(1, CountLines("10087 UploadSparseTextureTile texture=20 tileX=3 tileY=4 mip=1 size=0 value=7 data=0:"));
}

TEST_P(ClientResources, ArrayUploadWhoseSizeWrapsIsRefused)
{
    const uint8_t pixels[64] = {};
    {
        LogCapture capture;
        // 2^62 bytes per element times 8 elements wraps 64 bits.
        m_Client->UploadTexture2DArray(21, pixels, uint64_t(1) << 62, 8, 8, 8, 4, 1, 1);
        m_Client->UploadTextureCubeArray(22, pixels, uint64_t(1) << 61, 8, 3, 4, 1, 1);
        EXPECT_EQ(1, capture.Count("UploadTexture2DArray: data size out of range"));
        EXPECT_EQ(1, capture.Count("UploadTextureCubeArray: data size out of range"));
    }
    m_Client->UploadTexture2DArray(21, pixels, 16, 2, 2, 4, 4, 1, 0);
    m_Client->FinishRendering();
    EXPECT_EQ(0, CountLines("texture=22"));
    EXPECT_EQ(1, CountLines("10083 UploadTexture2DArray texture=21 elementSize=16 "));
}

TEST_P(ClientResources, IndirectDrawWithTooManyStreamsIsRefused)
{
    GfxVertexStream streams[kGfxMaxVertexStreams + 1] = {};
    LogCapture capture;
    m_Client->DrawBuffersIndirect(nullptr, streams, kGfxMaxVertexStreams + 1, nullptr, 1, 0, 1, 0);
    m_Client->FinishRendering();
    EXPECT_EQ(1, capture.Count("DrawBuffersIndirect: invalid stream count"));
    EXPECT_EQ(0, CountLines("DrawBuffersIndirect"));
}

INSTANTIATE_TEST_SUITE_P(Modes, ClientResources, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? std::string("Threaded") : std::string("Direct"); });
} // namespace
