// The vertex declaration cache, the scalable buffer manager and the compute-skinning bone buffer.
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Runtime/GfxDevice/SkinBoneBuffer.h"
#include "Runtime/GfxDevice/Tests/GfxTestMatrices.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

namespace
{
class CountingDeclarationCache : public VertexDeclarationCache
{
  public:
    ~CountingDeclarationCache() override { Clear(); }
    std::atomic<int> created{0};
    int destroyed = 0;

  protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout&) override
    {
        ++created;
        return new VertexDeclaration();
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        ++destroyed;
        delete declaration;
    }
};

using gfx_test::Layout;

TEST(VertexDeclarationCache, OneDeclarationPerLayoutUntilCleared)
{
    CountingDeclarationCache cache;
    VertexDeclaration* first = cache.GetVertexDeclaration(Layout(1));
    EXPECT_EQ(first, cache.GetVertexDeclaration(Layout(1)));
    EXPECT_EQ(1, cache.created.load());
    EXPECT_EQ(1u, cache.GetPendingCount());
    // Keys that differ only in their first eight bytes are different layouts.
    EXPECT_NE(first, cache.GetVertexDeclaration(Layout(2)));
    cache.MergePending();
    EXPECT_EQ(0u, cache.GetPendingCount());
    EXPECT_EQ(2u, cache.GetStableCount());
    EXPECT_EQ(first, cache.GetVertexDeclaration(Layout(1)));
    EXPECT_EQ(2, cache.created.load());

    // Clearing a cache with only pending entries destroys them too.
    cache.GetVertexDeclaration(Layout(3));
    cache.Clear();
    EXPECT_EQ(3, cache.destroyed);
    EXPECT_EQ(0u, cache.GetStableCount());
}

TEST(VertexDeclarationCache, KeysOrderByTheLastWordFirst)
{
    VertexChannelsLayoutLess less;
    EXPECT_TRUE(less(Layout(9, 1), Layout(1, 2)));
    EXPECT_FALSE(less(Layout(1, 2), Layout(9, 1)));
    EXPECT_TRUE(less(Layout(1, 2), Layout(2, 2)));
    EXPECT_FALSE(less(Layout(2, 2), Layout(2, 2)));
}

TEST(VertexDeclarationCache, ConcurrentRequestsShareOneDeclarationPerLayout)
{
    CountingDeclarationCache cache;
    for (uint64_t i = 0; i < 8; ++i)
        cache.GetVertexDeclaration(Layout(i)); // some stable before the threads start
    cache.MergePending();
    constexpr int kThreads = 4, kLayouts = 64;
    std::vector<std::vector<VertexDeclaration*>> seen(kThreads, std::vector<VertexDeclaration*>(kLayouts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&cache, &seen, t] {
            for (int n = 0; n < kLayouts; ++n)
            {
                const int which = (n * 5 + t * 11) % kLayouts;
                seen[t][which] = cache.GetVertexDeclaration(Layout(static_cast<uint64_t>(which)));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int n = 0; n < kLayouts; ++n)
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[0][n], seen[t][n]);
    EXPECT_EQ(kLayouts, cache.created.load());
}

struct ScaleCalls
{
    static inline int surfaceScales = 0;
    static inline int hints = 0;
    static inline int32_t lastQuality = -1;
};
const ScalableBufferHooks kCountingHooks = {
    [](RenderSurfaceBase*, float, float) { ++ScaleCalls::surfaceScales; },
    [](const ScalableBufferRecord* record) {
        ++ScaleCalls::hints;
        ScaleCalls::lastQuality = record->qualitySetting;
    },
    [] { return int32_t(3); },
};

TEST(ScalableBufferManager, FactorsStayOneAndTheRegistryKeepsEachSurfaceOnce)
{
    const ScalableBufferHooks* previous = SetScalableBufferHooks(&kCountingHooks);
    ScaleCalls::surfaceScales = ScaleCalls::hints = 0;
    ScalableBufferManager manager;
    EXPECT_EQ(1, ScaleCalls::hints);
    EXPECT_EQ(3, ScaleCalls::lastQuality);
    manager.ResizeBuffers(0.5f, 0.5f);
    EXPECT_EQ(1.0f, manager.GetWidthScaleFactor());
    EXPECT_EQ(1.0f, manager.GetHeightScaleFactor());
    RenderSurfaceBase a{}, b{};
    manager.RegisterRenderSurface(&a);
    manager.RegisterRenderSurface(&a);
    EXPECT_EQ(1u, manager.GetSurfaceCount());
    EXPECT_FALSE(manager.UnregisterRenderSurface(&b, false));
    EXPECT_TRUE(manager.UnregisterRenderSurface(&a, true));
    EXPECT_FALSE(manager.IsRegistered(&a));
    EXPECT_EQ(0, ScaleCalls::surfaceScales); // unscaled: the device is never asked
    EXPECT_EQ(&GetScalableBufferManager(), &GetScalableBufferManager());
    SetScalableBufferHooks(previous);
}

// A device that counts the buffer operations the bone buffer makes.
class BufferCountingDevice : public GfxDevice
{
  public:
    BufferCountingDevice() : GfxDevice(kMemGfxDevice) {}
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, uint32_t flags) override
    {
        ++creates;
        lastDesc = desc;
        return GfxDevice::CreateBuffer(desc, data, flags);
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        ++deletes;
        GfxDevice::DeleteBuffer(buffer);
    }
    void UpdateBuffer(GfxBuffer*, const void* data, uint32_t) override
    {
        ++updates;
        lastData = data;
    }
    int creates = 0, deletes = 0, updates = 0;
    GfxBufferDesc lastDesc;
    const void* lastData = nullptr;
};

TEST(SkinBoneBuffer, ReusedForTheSameCountReplacedForAnother)
{
    BufferCountingDevice device;
    float bones[3 * 16] = {};
    {
        SkinBoneBuffer holder(device);
        holder.Release(); // nothing to release: no device call
        EXPECT_EQ(0, device.deletes);
        holder.Update(2, bones);
        holder.Update(2, bones);
        EXPECT_EQ(1, device.creates);
        EXPECT_EQ(2, device.updates);
        EXPECT_EQ(128u, device.lastDesc.size);
        EXPECT_EQ(64u, device.lastDesc.stride);
        EXPECT_EQ(static_cast<uint32_t>(kGfxBufferTargetStructured), device.lastDesc.target);
        EXPECT_NE(0u, device.lastDesc.computeBufferID);
        const uint32_t firstId = device.lastDesc.computeBufferID;
        holder.Update(3, bones);
        EXPECT_EQ(2, device.creates);
        EXPECT_EQ(1, device.deletes);
        EXPECT_EQ(192u, device.lastDesc.size);
        EXPECT_NE(firstId, device.lastDesc.computeBufferID);
        EXPECT_EQ(bones, device.lastData);
        EXPECT_EQ(3u, holder.GetBoneCount());
    }
    EXPECT_EQ(2, device.deletes); // the destructor releases
}
} // namespace
