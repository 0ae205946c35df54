#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesBufferPool.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
class GlesBufferPoolTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    GlesApi& api = device.GetApi();

    // The buffer's first `size` bytes through a read mapping; empty where GL cannot map buffers.
    std::vector<uint8_t> Contents(DataBufferGLES& buffer, size_t size)
    {
        const void* mapped = buffer.Map(0, size, GL_MAP_READ_BIT);
        if (mapped == nullptr)
            return {};
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), mapped, size);
        buffer.Unmap();
        return bytes;
    }
};

TEST_F(GlesBufferPoolTest, AcquireReusesFreeBuffersBySizeClass)
{
    struct Case
    {
        uint64_t freeSize;
        int kind;
        uint64_t wanted;
        bool reused;
    };
    const Case cases[] = {
        {7500, kGlesBufferStaticVertex, 5000, true},   // up to half again as large
        {7501, kGlesBufferStaticVertex, 5000, false},  //
        {4999, kGlesBufferStaticVertex, 5000, false},  // never smaller
        {64, kGlesBufferStaticIndex, 10, true},        // small requests take the minimum size
        {100, kGlesBufferUniform, 10, false},          // ... and at most the minimum
        {1000, kGlesBufferDynamicVertex, 1000, true},  // exact kinds: only the exact size
        {1001, kGlesBufferDynamicVertex, 1000, false}, //
        {1000, kGlesBufferCompute, 999, false},        //
        {7500, kGlesBufferStreamVertex, 5000, true},   //
        {5000, kGlesBufferStaticVertex, 5000, true},   //
        {5000, kGlesBufferDynamicIndex, 5000, true},   //
        {5000, kGlesBufferStaticIndex, 5000, true},    //
        {5000, kGlesBufferStaticGeneric, 5000, true},  //
    };
    for (const Case& c : cases)
    {
        GlesBufferPool pool(api, false);
        DataBufferGLES* free = pool.Acquire(c.freeSize, c.kind, false);
        ASSERT_EQ(c.freeSize, free->GetSize());
        pool.Release(free);
        EXPECT_EQ(1u, pool.GetFreeCount(c.kind));
        DataBufferGLES* got = pool.Acquire(c.wanted, c.kind, false);
        EXPECT_EQ(c.reused, got == free) << c.freeSize << " kind " << c.kind << " for " << c.wanted;
        if (!c.reused)
        {
            EXPECT_EQ(IsGlesBufferUsageExact(c.kind) ? c.wanted : std::max<uint64_t>(c.wanted, 64),
                      got->GetSize());
        }
        pool.Release(got);
    }
}

TEST_F(GlesBufferPoolTest, UsageHintsAndAnInvalidKind)
{
    const GLenum expected[kGlesBufferUsageCount] = {
        GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,  GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
        GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
    for (int kind = 0; kind < kGlesBufferUsageCount; ++kind)
        EXPECT_EQ(expected[kind], GetGlesBufferUsageHint(kind)) << kind;
    // An unknown kind still gives a working buffer (reported on the console), which the pool deletes.
    GlesBufferPool pool(api, false);
    DataBufferGLES* odd = pool.Acquire(16, 11, false);
    EXPECT_EQ(GLenum(GL_DYNAMIC_DRAW), odd->GetUsageHint());
    const uint8_t bytes[16] = {1, 2, 3};
    EXPECT_FALSE(odd->Upload(0, 65, bytes));
    EXPECT_TRUE(odd->Upload(0, 16, bytes));
    EXPECT_NE(0u, odd->GetGLName());
    pool.Release(odd);
    EXPECT_EQ(0u, pool.GetPendingCount());
}

TEST_F(GlesBufferPoolTest, ABufferInUseStaysPendingForFourFramesWithoutFences)
{
    GlesBufferPool pool(api, false);
    DataBufferGLES* buffer = pool.Acquire(256, kGlesBufferStaticVertex, false);
    buffer->MarkUsed();
    EXPECT_TRUE(buffer->IsInUse());
    pool.Release(buffer);
    EXPECT_EQ(1u, pool.GetPendingCount());
    for (int frame = 0; frame < 3; ++frame)
    {
        pool.AdvanceFrame();
        EXPECT_EQ(1u, pool.GetPendingCount()) << frame;
        // A pending buffer is never handed out.
        DataBufferGLES* other = pool.Acquire(256, kGlesBufferStaticVertex, false);
        EXPECT_NE(buffer, other);
        pool.Release(other);
    }
    pool.AdvanceFrame();
    EXPECT_EQ(0u, pool.GetPendingCount());
    EXPECT_EQ(buffer->GetLastUseFrame(), pool.GetCompletedFrame());
    EXPECT_EQ(2u, pool.GetFreeCount(kGlesBufferStaticVertex));
}

TEST_F(GlesBufferPoolTest, FencesFreeABufferOnceTheGpuFinishedItsFrame)
{
    if (!GetGraphicsCaps().gles.hasSyncObjects)
        GTEST_SKIP() << "no fence syncs at this level";
    GlesBufferPool pool(api, true);
    DataBufferGLES* buffer = pool.Acquire(256, kGlesBufferUniform, false);
    buffer->MarkUsed();
    const uint32_t usedIn = pool.GetFrame();
    pool.Release(buffer);
    pool.AdvanceFrame(); // fences frame `usedIn`
    EXPECT_EQ(1u, pool.GetFenceCount());
    api.Submit(1);
    pool.AdvanceFrame(); // finds that fence passed
    EXPECT_EQ(usedIn, pool.GetCompletedFrame());
    EXPECT_EQ(0u, pool.GetPendingCount());
    EXPECT_EQ(1u, pool.GetFreeCount(kGlesBufferUniform));
}

TEST_F(GlesBufferPoolTest, TrimRunsEveryTenthFrameAndDropsLargeBuffersSooner)
{
    GlesBufferPool pool(api, false);
    DataBufferGLES* tiny = pool.Acquire(64, kGlesBufferStaticVertex, false);
    DataBufferGLES* large = pool.Acquire(600000, kGlesBufferStaticIndex, false);
    tiny->MarkUsed();
    large->MarkUsed(); // both last used in frame 4
    pool.Release(tiny);
    pool.Release(large);
    auto advanceTo = [&pool](uint32_t frame)
    {
        while (pool.GetFrame() < frame)
            pool.AdvanceFrame();
    };
    // The large buffer is stale from frame 13 on, but the trim only looks at frame 20.
    advanceTo(19);
    EXPECT_EQ(1u, pool.GetFreeCount(kGlesBufferStaticIndex));
    advanceTo(20);
    EXPECT_EQ(0u, pool.GetFreeCount(kGlesBufferStaticIndex));
    advanceTo(60);
    EXPECT_EQ(1u, pool.GetFreeCount(kGlesBufferStaticVertex));
    advanceTo(70);
    EXPECT_EQ(0u, pool.GetFreeCount(kGlesBufferStaticVertex));
}

// Counts glBufferData calls of the test's GL context.
PFNGLBUFFERDATAPROC gRealBufferData = nullptr;
int gBufferDataCalls = 0;
void GL_APIENTRY CountingBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    ++gBufferDataCalls;
    gRealBufferData(target, size, data, usage);
}

TEST_F(GlesBufferPoolTest, TheFirstWholeUploadIsOneBufferDataAndClearedBuffersAreZero)
{
    GlesBufferPool pool(api, false);
    gRealBufferData = api.glBufferData;
    api.glBufferData = CountingBufferData;
    gBufferDataCalls = 0;
    std::vector<uint8_t> ones(128, 0xFF);
    DataBufferGLES* buffer = pool.Acquire(128, kGlesBufferStaticVertex, false);
    EXPECT_TRUE(buffer->Upload(0, 128, ones.data()));
    EXPECT_EQ(1, gBufferDataCalls);
    // A partial upload into a buffer without storage makes the storage first.
    DataBufferGLES* partial = pool.Acquire(128, kGlesBufferStaticVertex, false);
    EXPECT_TRUE(partial->Upload(64, 64, ones.data()));
    EXPECT_EQ(2, gBufferDataCalls);
    api.glBufferData = gRealBufferData;

    pool.Release(buffer);
    DataBufferGLES* cleared = pool.Acquire(100, kGlesBufferStaticVertex, true);
    ASSERT_EQ(buffer, cleared);
    const std::vector<uint8_t> bytes = Contents(*cleared, 128);
    if (!bytes.empty())
    {
        for (size_t i = 0; i < 100; ++i)
            ASSERT_EQ(0, bytes[i]) << i;
        EXPECT_EQ(0xFF, bytes[100]); // beyond the asked size the old bytes stay
    }
    pool.Release(cleared);
    pool.Release(partial);
}

TEST_F(GlesBufferPoolTest, BufferKindsFromDescriptors)
{
    struct Case
    {
        uint32_t target, usage;
        int kind;
    };
    for (const Case& c : {Case{kGfxBufferTargetVertex, 0, 0}, Case{kGfxBufferTargetVertex, 2, 2},
                          Case{kGfxBufferTargetVertex, 3, 3}, Case{kGfxBufferTargetVertex, 7, 1},
                          Case{kGfxBufferTargetIndex, 0, 4}, Case{kGfxBufferTargetIndex, 2, 6},
                          Case{kGfxBufferTargetIndex, 3, 5}, Case{kGfxBufferTargetStructured, 0, 9},
                          Case{kGfxBufferTargetIndex | kGfxBufferTargetRaw, 0, 9}, Case{0, 1, 0}})
    {
        GfxBufferDesc desc;
        desc.target = c.target;
        desc.usage = c.usage;
        EXPECT_EQ(c.kind, BufferGLES::UsageKindFor(desc)) << c.target << " " << c.usage;
    }
}

TEST_F(GlesBufferPoolTest, AWholeWriteOfABusyBufferRenamesItAPartialWriteKeepsTheRest)
{
    const uint32_t initial[4] = {1, 2, 3, 4};
    GfxBufferDesc desc;
    desc.size = sizeof(initial);
    desc.target = kGfxBufferTargetVertex;
    desc.usage = 1;
    BufferGLES* buffer = static_cast<BufferGLES*>(device.CreateBuffer(desc, initial, 0));
    DataBufferGLES* first = buffer->GetStorage();
    // Not read by the GPU yet: updated in place.
    const uint32_t second[4] = {5, 6, 7, 8};
    device.UpdateBuffer(buffer, second, 0);
    EXPECT_EQ(first, buffer->GetStorage());
    // Read by a draw of this frame: the whole update goes to another storage, the old one is pending.
    buffer->MarkUsed();
    const size_t pendingBefore = device.GetBufferPool()->GetPendingCount();
    device.UpdateBuffer(buffer, initial, 0);
    EXPECT_NE(first, buffer->GetStorage());
    EXPECT_EQ(pendingBefore + 1, device.GetBufferPool()->GetPendingCount());
    // A partial write of a busy buffer keeps its storage and the bytes outside the window.
    buffer->MarkUsed();
    DataBufferGLES* current = buffer->GetStorage();
    uint32_t* window = static_cast<uint32_t*>(device.BeginBufferWrite(buffer, 4, 8));
    ASSERT_NE(nullptr, window);
    window[0] = 20;
    window[1] = 30;
    device.EndBufferWrite(buffer, 8);
    EXPECT_EQ(current, buffer->GetStorage());
    const std::vector<uint8_t> bytes = Contents(*current, sizeof(initial));
    if (!bytes.empty())
    {
        uint32_t values[4];
        std::memcpy(values, bytes.data(), sizeof(values));
        EXPECT_EQ(1u, values[0]);
        EXPECT_EQ(20u, values[1]);
        EXPECT_EQ(30u, values[2]);
        EXPECT_EQ(4u, values[3]);
    }
    device.DeleteBuffer(buffer);
}

TEST_F(GlesBufferPoolTest, FramesDiscardTheBackBuffersDepthAndAdvanceThePool)
{
    const uint32_t frame = device.GetBufferPool()->GetFrame();
    const uint32_t invalidates = device.GetInvalidateCallCount();
    DrawTriangleFrame(device, nullptr);
    EXPECT_EQ(frame + 1, device.GetBufferPool()->GetFrame());
    EXPECT_EQ(invalidates + (GetGraphicsCaps().gles.hasInvalidateFramebuffer ? 1u : 0u),
              device.GetInvalidateCallCount());
    // The colour survives the discard.
    EXPECT_EQ(4096, CountGlesPixels(ReadBackBuffer(device), {0, 0, 255, 255}));
}
} // namespace
