#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Utilities/WeakPtr.h"

namespace weak_ptr_tests
{
// An object that can be referred to weakly, as the audio clips are.
class SoundTarget
{
public:
    SoundTarget() : m_WeakData(WeakPtr<SoundTarget>::CreateSharedData(this, kMemAudio)) {}
    ~SoundTarget() { WeakPtr<SoundTarget>::DetachSharedData(m_WeakData); }
    WeakPtr<SoundTarget> GetWeakPtr() const { return WeakPtr<SoundTarget>(m_WeakData); }
    int value = 5;

private:
    WeakPtr<SoundTarget>::SharedData* m_WeakData;
};

std::atomic<int> g_CountedDestructions{0};

class CountedShared : public ThreadSharedObject<CountedShared>
{
public:
    explicit CountedShared(MemLabelId label) : ThreadSharedObject<CountedShared>(label) {}
    virtual ~CountedShared() { ++g_CountedDestructions; }
};
} // namespace weak_ptr_tests

using namespace weak_ptr_tests;

TEST(WeakPtr, ReadsNullOnceTheTargetIsGone)
{
    WeakPtr<SoundTarget> first;
    WeakPtr<SoundTarget> second;
    EXPECT_EQ(nullptr, first.Get());
    WeakPtr<SoundTarget>::SharedData* block;
    {
        SoundTarget target;
        first = target.GetWeakPtr();
        second = first;
        block = first.GetSharedData();
        EXPECT_EQ(&target, first.Get());
        EXPECT_EQ(5, second->value);
        EXPECT_TRUE(static_cast<bool>(second));
        EXPECT_EQ(3, block->GetRefCount()); // the target's own reference and two weak ones
        EXPECT_EQ(kMemAudio, block->GetMemoryLabel());
    }
    EXPECT_EQ(nullptr, first.Get());
    EXPECT_EQ(nullptr, second.Get());
    EXPECT_FALSE(static_cast<bool>(second));
    EXPECT_EQ(2, block->GetRefCount());

    WeakPtr<SoundTarget> moved(std::move(first));
    EXPECT_EQ(nullptr, first.GetSharedData());
    EXPECT_EQ(2, block->GetRefCount());
    moved.Reset();
    EXPECT_EQ(1, block->GetRefCount());
    second.Reset(); // the last reference frees the block (a leak would show under the sanitizer)
    EXPECT_EQ(nullptr, second.GetSharedData());
}

TEST(WeakPtr, TargetOutlivingItsReferences)
{
    SoundTarget target;
    {
        WeakPtr<SoundTarget> a = target.GetWeakPtr();
        WeakPtr<SoundTarget> b(a);
        b = a;
        a = a;
        EXPECT_EQ(&target, b.Get());
    }
    EXPECT_EQ(&target, target.GetWeakPtr().Get());
}

TEST(ThreadSharedObject, DestroyedOnceByTheLastReleaseAcrossThreads)
{
    g_CountedDestructions = 0;
    CountedShared* object = VELMO_NEW(CountedShared, kMemTest)(kMemTest);
    EXPECT_EQ(1, object->GetRefCount());
    const int kThreads = 4;
    const int kRounds = 10000;
    for (int i = 0; i < kThreads; ++i)
        object->Retain();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([object] {
            for (int r = 0; r < kRounds; ++r)
            {
                object->Retain();
                object->Release();
            }
            object->Release();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1, object->GetRefCount());
    EXPECT_EQ(0, g_CountedDestructions.load());
    object->Release();
    EXPECT_EQ(1, g_CountedDestructions.load());
}
