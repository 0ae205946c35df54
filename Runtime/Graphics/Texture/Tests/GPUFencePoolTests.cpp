#include <gtest/gtest.h>
#include <set>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Graphics/Texture/GPUFencePool.h"

namespace
{
// A device whose fences pass when the test says so.
class FenceDevice : public GfxDeviceRecording
{
  public:
    bool HasGPUFencePassed(void* nativeFence) override { return passed.count(nativeFence) != 0; }
    void ReleaseGPUFence(void* nativeFence) override { released.insert(nativeFence); }
    std::set<void*> passed, released;
};

TEST(GPUFencePool, RecordsCycleThroughPendingAndFree)
{
    FenceDevice device;
    GPUFencePool pool;
    std::vector<GPUFenceRecord*> records;
    for (int i = 0; i < 33; ++i)
        records.push_back(pool.CreateRecord());
    EXPECT_EQ(0u, pool.GetFreeCount()) << "the 33rd fence got a new record";
    EXPECT_EQ(33u, pool.GetPendingCount());
    records[5]->nativeFence = &device;
    device.passed.insert(&device);
    pool.ProcessFences(device);
    EXPECT_EQ(2, records[5]->version.load());
    EXPECT_EQ(1, records[4]->version.load());
    EXPECT_EQ(1u, device.released.count(&device));
    EXPECT_EQ(nullptr, records[5]->nativeFence);
    EXPECT_EQ(32u, pool.GetPendingCount());
    EXPECT_EQ(records[5], pool.TakeRecord()) << "the passed record is handed out next";
}

TEST(GPUFencePool, OnTheBaseDeviceEveryFencePassesAtOnce)
{
    GfxDeviceRecording device;
    GPUFencePool pool;
    GPUFenceRecord* a = pool.CreateRecord();
    GPUFenceRecord* b = pool.CreateRecord();
    a->refCount.fetch_add(1); // a render-thread command still holds it
    pool.ProcessFences(device);
    EXPECT_EQ(0u, pool.GetPendingCount());
    EXPECT_EQ(2, a->version.load());
    EXPECT_EQ(2, b->version.load());
    EXPECT_EQ(31u, pool.GetFreeCount()) << "the held record returns only with its last reference";
    pool.ReleaseRecord(device, a);
    EXPECT_EQ(32u, pool.GetFreeCount());
}
} // namespace
