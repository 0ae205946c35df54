// The device's dynamic vertex buffer: created once however many threads ask first, and chunks that reach
// the device's buffers with the bytes written into them.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"

namespace
{
class CountingDevice : public GfxDeviceRecording
{
  public:
    std::atomic<int> created{0};
    DynamicVBO* CreateDynamicVBO() override
    {
        created.fetch_add(1);
        return GfxDeviceRecording::CreateDynamicVBO();
    }
};

TEST(DynamicVBO, CreatedOnceWhenManyThreadsAskAtOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        CountingDevice device;
        std::atomic<bool> go{false};
        std::vector<DynamicVBO*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(
                [&, t]
                {
                    while (!go.load(std::memory_order_acquire))
                    {
                    }
                    DynamicVBO& vbo = device.GetDynamicVBO();
                    // The object behind the address is complete when the address is seen.
                    seen[t] = &vbo;
                    EXPECT_EQ(device.GetDynamicVBOFrameToken(), vbo.GetFrameToken());
                });
        go.store(true, std::memory_order_release);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(1, device.created.load());
        for (DynamicVBO* vbo : seen)
            EXPECT_EQ(seen[0], vbo);
    }
}

TEST(DynamicVBO, ChunkReachesTheDeviceWithWhatWasWritten)
{
    GfxDeviceRecording device;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(16, 10, 2, 30, kGfxPrimitiveTriangles, &chunk));
    DynamicVBOChunkHandle second;
    // One chunk at a time.
    EXPECT_FALSE(vbo.GetChunk(16, 10, 2, 30, kGfxPrimitiveTriangles, &second));
    EXPECT_FALSE(second.IsValid());
    std::vector<uint8_t> bytes(16 * 6);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 3);
    memcpy(chunk.vertices, bytes.data(), bytes.size());
    const uint16_t indices[9] = {0, 1, 2, 2, 3, 4, 4, 5, 0};
    memcpy(chunk.indices, indices, sizeof(indices));
    // Fewer written than asked for: only those are uploaded and drawn.
    vbo.ReleaseChunk(chunk, 6, 9);
    vbo.DrawChunk(chunk, 1, nullptr, nullptr, 0);
    const std::vector<std::string> draws = device.GetDrawLines();
    ASSERT_EQ(2u, draws.size());
    EXPECT_NE(std::string::npos, draws[0].find("indexFormat=2")) << draws[0];
    EXPECT_EQ(1u, device.GetFrameStats().drawCalls);
    EXPECT_EQ(3u, device.GetFrameStats().triangles);
    bool sawVertices = false;
    for (const std::string& line : device.GetLines())
        if (line.find("EndBufferWrite") != std::string::npos && line.find("size=96") != std::string::npos)
        {
            sawVertices = true;
            char hash[32];
            snprintf(hash, sizeof(hash), "96:%016llx",
                     static_cast<unsigned long long>(GfxHashBytes(bytes.data(), 96)));
            EXPECT_NE(std::string::npos, line.find(hash)) << line;
        }
    EXPECT_TRUE(sawVertices);
}

TEST(DynamicVBO, ChunkNumbersAndFrameFlags)
{
    GfxDeviceRecording device;
    device.SetDynamicVBOFrameToken(5);
    DynamicVBO& vbo = device.GetDynamicVBO();
    device.SetDynamicVBOFrameToken(7);
    EXPECT_EQ(7u, vbo.GetFrameToken());
    DynamicVBOChunkHandle first, second;
    ASSERT_TRUE(vbo.GetChunk(4, 1, 0, 0, kGfxPrimitivePoints, &first));
    vbo.ReleaseChunk(first, 1, 0);
    ASSERT_TRUE(vbo.GetChunk(4, 1, 0, 0, kGfxPrimitivePoints, &second));
    vbo.ReleaseChunk(second, 0, 0);
    EXPECT_EQ(first.chunkID + 1, second.chunkID);
    EXPECT_EQ(7u, second.frameFlags);
    // Refused: no vertices, or an index stride that is neither 2 nor 4.
    DynamicVBOChunkHandle refused;
    EXPECT_FALSE(vbo.GetChunk(0, 10, 2, 3, kGfxPrimitiveTriangles, &refused));
    EXPECT_FALSE(vbo.GetChunk(12, 10, 3, 3, kGfxPrimitiveTriangles, &refused));
}
} // namespace
