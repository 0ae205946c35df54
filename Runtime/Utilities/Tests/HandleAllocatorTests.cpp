#include <gtest/gtest.h>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/HandleAllocator.h"

TEST(HandleAllocator, FirstHandleAndStaleHandleAfterRelease)
{
    HandleAllocator handles;
    const uint32_t first = handles.Allocate();
    EXPECT_EQ(1u | 1u << 24, first);
    EXPECT_TRUE(handles.IsValid(first));

    handles.Release(first);
    EXPECT_FALSE(handles.IsValid(first));
    const uint32_t again = handles.Allocate();
    EXPECT_EQ(1u | 2u << 24, again);
    EXPECT_FALSE(handles.IsValid(first));
    EXPECT_TRUE(handles.IsValid(again));
    EXPECT_FALSE(handles.IsValid(0));
    EXPECT_FALSE(handles.IsValid(0xFFFFFFu));
}

TEST(HandleAllocator, GenerationWrapsAfter256Allocations)
{
    HandleAllocator handles;
    uint32_t handle = 0;
    for (int i = 1; i <= 256; ++i)
    {
        handle = handles.Allocate();
        EXPECT_EQ(1u, HandleAllocator::GetIndex(handle));
        EXPECT_EQ(static_cast<uint32_t>(i & 0xFF), HandleAllocator::GetGeneration(handle));
        if (i < 256)
            handles.Release(handle);
    }
    EXPECT_EQ(1u, handle); // index 1, generation 0
    EXPECT_TRUE(handles.IsValid(handle));
}

TEST(HandleAllocator, ReleasedIndicesAreReusedLastFirst)
{
    HandleAllocator handles(kMemGfxDevice);
    uint32_t h[4];
    for (uint32_t& handle : h)
        handle = handles.Allocate();
    EXPECT_EQ(4u, HandleAllocator::GetIndex(h[3]));
    handles.Release(h[1]);
    handles.ReleaseIndex(HandleAllocator::GetIndex(h[2]));
    EXPECT_EQ(3u, handles.AllocateIndex());
    EXPECT_EQ(2u, handles.AllocateIndex());
    EXPECT_EQ(5u, handles.AllocateIndex());
}

TEST(HandleAllocator, DoubleAndStaleReleasesAreRefused)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    HandleAllocator handles;
    const uint32_t a = handles.Allocate();
    handles.Release(a);
    handles.Release(a);       // already released
    handles.ReleaseIndex(1);  // not in use
    handles.ReleaseIndex(0);  // reserved
    handles.ReleaseIndex(99); // never handed out
    EXPECT_EQ(4, capture.CountMode(kLogModeError));
    // The free list is intact: index 1 comes back once, then a new index.
    EXPECT_EQ(1u, handles.AllocateIndex());
    EXPECT_EQ(2u, handles.AllocateIndex());
}

TEST(HandleAllocator, ReleaseAllFreesEveryIndexInUse)
{
    HandleAllocator handles;
    const uint32_t a = handles.Allocate();
    const uint32_t b = handles.Allocate();
    const uint32_t c = handles.Allocate();
    handles.Release(b);
    handles.ReleaseAll();
    EXPECT_FALSE(handles.IsValid(a));
    EXPECT_FALSE(handles.IsValid(c));
    // Released in index order onto the free list: the last released (3) comes first.
    EXPECT_EQ(3u | 2u << 24, handles.Allocate());
    EXPECT_EQ(1u | 2u << 24, handles.Allocate());
    EXPECT_EQ(2u | 2u << 24, handles.Allocate());
}

TEST(HandleAllocator, AllocatingAfterDestroyIsRefused)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    HandleAllocator handles;
    const uint32_t a = handles.Allocate();
    handles.Destroy();
    EXPECT_FALSE(handles.IsValid(a));
    EXPECT_EQ(0u, handles.Allocate());
    EXPECT_EQ(1, capture.CountMode(kLogModeError));
}
