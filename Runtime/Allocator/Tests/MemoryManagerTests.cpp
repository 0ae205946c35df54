#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Allocator/VelmoDefaultAllocator.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Misc/GlobalCallbacks.h"

using namespace AllocatorTestSupport;

namespace
{
MemoryManager& TestMemoryManager()
{
    return GetMemoryManager();
}

const char* AllocatorOwnerName(const void* ptr)
{
    BaseAllocator* owner = TestMemoryManager().GetAllocatorContaining(ptr);
    return owner != nullptr ? owner->GetName() : "(none)";
}

void FillPattern(void* ptr, size_t size, unsigned seed)
{
    for (size_t i = 0; i < size; ++i)
        static_cast<unsigned char*>(ptr)[i] = static_cast<unsigned char>(seed + i * 7);
}

bool HasPattern(const void* ptr, size_t size, unsigned seed)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<const unsigned char*>(ptr)[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}
}

TEST(MemoryManager, AllocatorsAreCreatedInOrder)
{
    const char* expected[] = {"ALLOC_DEFAULT",  "ALLOC_TEMP_JOB", "ALLOC_TEMP_BACKGROUND_JOB", "IOS new_delete",
                              "ALLOC_GAMEOBJECT", "ALLOC_GFX",    "ALLOC_PROFILER",            "ALLOC_TEMP_THREAD"};
    ASSERT_TRUE(TestMemoryManager().IsInitialized());
    ASSERT_EQ(8, TestMemoryManager().GetAllocatorCount());
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(expected[i], TestMemoryManager().GetAllocatorAt(i)->GetName()) << i;
    // The listed "IOS new_delete" is a second instance; the start-up allocator stays apart.
    EXPECT_NE(TestMemoryManager().GetAllocatorAt(3), TestMemoryManager().GetStartupAllocator());
}

TEST(MemoryManager, LabelTableRoutesEachLabelToItsAllocator)
{
    struct Case
    {
        int label;
        const char* allocator;
    };
    const Case cases[] = {
        {0, "ALLOC_DEFAULT"},   {1, "ALLOC_TEMP_THREAD"}, {2, "ALLOC_TEMP_JOB"}, {3, "ALLOC_DEFAULT"},
        {4, "ALLOC_TEMP_BACKGROUND_JOB"},
        {5, "ALLOC_DEFAULT"},   {6, "ALLOC_DEFAULT"},   {8, "ALLOC_DEFAULT"},    {9, "IOS new_delete"},
        {13, "ALLOC_DEFAULT"},  {14, "ALLOC_GFX"},      {15, "ALLOC_GFX"},       {16, "ALLOC_GFX"},
        {17, "ALLOC_GFX"},      {18, "ALLOC_GFX"},      {19, "ALLOC_DEFAULT"},   {20, "ALLOC_GFX"},
        {21, "ALLOC_DEFAULT"},  {50, "ALLOC_DEFAULT"},  {51, "ALLOC_GAMEOBJECT"}, {52, "ALLOC_DEFAULT"},
        {57, "ALLOC_DEFAULT"},  {58, "ALLOC_PROFILER"}, {59, "ALLOC_PROFILER"},  {60, "ALLOC_PROFILER"},
        {61, "ALLOC_DEFAULT"},  {118, "ALLOC_DEFAULT"}, {125, "ALLOC_DEFAULT"},  {126, "IOS new_delete"},
        {127, "ALLOC_DEFAULT"}, {143, "ALLOC_DEFAULT"},
    };
    for (const Case& c : cases)
    {
        MemLabelId label(c.label);
        BaseAllocator* allocator = TestMemoryManager().GetAllocator(label);
        ASSERT_NE(nullptr, allocator) << c.label;
        EXPECT_STREQ(c.allocator, allocator->GetName()) << c.label;
        // Both "IOS new_delete" instances recognise each other's blocks: compare by name.
        void* ptr = MallocWithLabel(40, 16, label);
        EXPECT_STREQ(c.allocator, AllocatorOwnerName(ptr)) << c.label;
        FreeWithLabel(ptr, label);
    }
    EXPECT_EQ(TestMemoryManager().GetStartupAllocator(), TestMemoryManager().GetAllocator(kMemBootstrap));
    EXPECT_EQ(nullptr, TestMemoryManager().GetAllocator(MemLabelId(-5)));
    EXPECT_EQ(nullptr, TestMemoryManager().GetAllocator(MemLabelId(kMemFirstCustomLabel + kMemCustomSlotCount)));
}

// A thread that never initialised its temporary allocator has no stack allocator: label 1 is served
// as label 3 there.
TEST(MemoryManager, TempAllocWithoutStackAllocatorIsServedAsTempOverflow)
{
    bool servedAsOverflow = false;
    bool movedAsOverflow = false;
    size_t tempAllocatorSize = 1;
    std::thread thread([&] {
        void* ptr = MallocWithLabel(100, 16, kMemTempAlloc);
        servedAsOverflow =
            TestMemoryManager().GetAllocator(kMemTempOverflow) == TestMemoryManager().GetAllocatorContaining(ptr);
        ptr = ReallocWithLabel(ptr, 5000, 16, kMemTempAlloc);
        movedAsOverflow =
            TestMemoryManager().GetAllocator(kMemTempOverflow) == TestMemoryManager().GetAllocatorContaining(ptr);
        FreeWithLabel(ptr, kMemTempAlloc);
        tempAllocatorSize = TestMemoryManager().GetTempAllocatorSize();
    });
    thread.join();
    EXPECT_TRUE(servedAsOverflow);
    EXPECT_TRUE(movedAsOverflow);
    EXPECT_EQ(0u, tempAllocatorSize);
}

TEST(MemoryManager, AlternateLabels)
{
    EXPECT_EQ(kMemTempJobAlloc, TestMemoryManager().GetAlternateLabel(kMemTempAlloc));
    EXPECT_EQ(kMemDefault, TestMemoryManager().GetAlternateLabel(kMemDefault));
    EXPECT_EQ(kMemTempJobAlloc, TestMemoryManager().GetAlternateLabel(kMemTempJobAlloc));
    EXPECT_EQ(MemLabelId(300), TestMemoryManager().GetAlternateLabel(MemLabelId(300)));
}

TEST(MemoryManager, SizeZeroGivesAUniqueOneByteBlock)
{
    void* a = MallocWithLabel(0, 16, kMemDefault);
    void* b = MallocWithLabel(0, 16, kMemDefault);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(1u, TestMemoryManager().GetAllocatorContaining(a)->GetPtrSize(a));
    FreeWithLabel(a, kMemDefault);
    FreeWithLabel(b, kMemDefault);
}

TEST(MemoryManager, AlignmentRule)
{
    struct Case
    {
        size_t requested;
        size_t guaranteed;
    };
    const Case cases[] = {{0, 16}, {1, 16}, {8, 16}, {16, 16}, {24, 32}, {32, 32}, {33, 64}, {64, 64}, {4096, 4096}};
    const MemLabelId labels[] = {kMemDefault, kMemNewDelete, kMemBaseObject, kMemBootstrap};
    for (MemLabelId label : labels)
    {
        for (const Case& c : cases)
        {
            // Several blocks, so that one lucky address does not pass the test.
            void* blocks[8];
            for (void*& block : blocks)
            {
                block = MallocWithLabel(24, c.requested, label);
                ASSERT_NE(nullptr, block);
                EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % c.guaranteed)
                    << "label " << label.identifier << " align " << c.requested;
            }
            for (void* block : blocks)
                FreeWithLabel(block, label);
        }
    }
}

TEST(MemoryManager, NullFreeDoesNothingUnderAnyLabel)
{
    for (int label = 0; label < kMemLabelCount + 3; ++label)
        FreeWithLabel(nullptr, MemLabelId(label));
    FreeWithLabel(nullptr, MemLabelId(-1));
    SUCCEED();
}

// A block freed under another label goes back to the allocator that handed it out.
TEST(MemoryManager, FreeUnderAnotherLabelReachesTheRealOwner)
{
    VelmoDefaultAllocator<LowLevelAllocator> custom("CUSTOM_TEST");
    MemLabelId customLabel = TestMemoryManager().RegisterCustomAllocator(&custom);
    ASSERT_GE(customLabel.identifier, kMemFirstCustomLabel);

    const MemLabelId labels[] = {kMemDefault, kMemBaseObject, kMemTexture, kMemProfiler,
                                 kMemNewDelete, kMemBootstrap, customLabel, kMemTempJobAlloc, kMemTempAlloc};
    for (MemLabelId allocLabel : labels)
    {
        for (MemLabelId freeLabel : labels)
        {
            if (allocLabel == freeLabel)
                continue;
            void* ptr = MallocWithLabel(48, 16, allocLabel);
            ASSERT_NE(nullptr, ptr);
            BaseAllocator* owner = TestMemoryManager().GetAllocatorContaining(ptr);
            ASSERT_NE(nullptr, owner);
            uint32_t ownerCount = owner->GetAllocationCount();
            BaseAllocator* other = TestMemoryManager().GetAllocator(freeLabel);
            uint32_t otherCount = other->GetAllocationCount();
            FreeWithLabel(ptr, freeLabel);
            if (owner != other)
            {
                EXPECT_EQ(otherCount, other->GetAllocationCount()) << allocLabel.identifier << "->" << freeLabel.identifier;
                if (ownerCount != 0)
                {
                    EXPECT_EQ(ownerCount - 1, owner->GetAllocationCount())
                        << allocLabel.identifier << "->" << freeLabel.identifier;
                }
            }
        }
    }
    EXPECT_EQ(0u, custom.GetAllocationCount());
    EXPECT_TRUE(TestMemoryManager().UnregisterCustomAllocator(customLabel));
}

// A pointer that no allocator handed out (here one of the system heap itself) is reported with the
// label it was freed with and left alone: the memory manager never frees what it does not own.
TEST(MemoryManager, PointerNoAllocatorOwnsIsReportedAndNotFreed)
{
    unsigned char* foreign = static_cast<unsigned char*>(std::malloc(64));
    ASSERT_NE(nullptr, foreign);
    memset(foreign, 0x33, 64);
    ScopedLogCapture capture;
    FreeWithLabel(foreign, kMemTexture);
    FreeWithLabel(foreign, kMemTempJobAlloc);
    std::vector<CapturedLog> logs = capture.Logs();
    ASSERT_EQ(2u, logs.size());
    EXPECT_NE(std::string::npos, logs[0].text.find("freed with label Texture belongs to no allocator: it is not freed"))
        << logs[0].text;
    EXPECT_NE(std::string::npos, logs[1].text.find("freed with label TempJobAlloc belongs to no allocator"))
        << logs[1].text;
    EXPECT_EQ(kLogModeError, logs[0].mode);
    // Still ours to use and to free.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(0x33, foreign[i]) << i;
    std::free(foreign);
}

TEST(MemoryManager, ReallocateNullAllocatesAndSizeZeroFrees)
{
    uint32_t before = TestMemoryManager().GetAllocator(kMemDefault)->GetAllocationCount();
    void* ptr = ReallocWithLabel(nullptr, 64, 16, kMemDefault);
    ASSERT_NE(nullptr, ptr);
    EXPECT_EQ(before + 1, TestMemoryManager().GetAllocator(kMemDefault)->GetAllocationCount());
    EXPECT_EQ(nullptr, ReallocWithLabel(ptr, 0, 16, kMemDefault));
    EXPECT_EQ(before, TestMemoryManager().GetAllocator(kMemDefault)->GetAllocationCount());
}

// Reallocation under a label whose allocator does not own the block moves the smaller of the two
// sizes to the label's allocator and frees the old block through its owner.
TEST(MemoryManager, ReallocateAcrossLabelsMovesTheSmallerSize)
{
    struct Case
    {
        MemLabelId from;
        MemLabelId to;
        size_t oldSize;
        size_t newSize;
        const char* newOwner;
    };
    const Case cases[] = {
        {kMemNewDelete, kMemTexture, 64, 32, "ALLOC_GFX"},
        {kMemDefault, kMemBaseObject, 32, 128, "ALLOC_GAMEOBJECT"},
        {kMemBaseObject, kMemNewDelete, 200, 100, "IOS new_delete"},
        {kMemBootstrap, kMemDefault, 16, 4096, "ALLOC_DEFAULT"},
        {kMemProfiler, kMemTempJobAlloc, 100, 300, "ALLOC_TEMP_JOB"},
        {kMemTempJobAlloc, kMemDefault, 300, 100, "ALLOC_DEFAULT"},
        {kMemDefault, kMemTempAlloc, 64, 200, "ALLOC_TEMP_THREAD"},
        {kMemTempAlloc, kMemBaseObject, 200, 64, "ALLOC_GAMEOBJECT"},
    };
    for (const Case& c : cases)
    {
        void* ptr = MallocWithLabel(c.oldSize, 16, c.from);
        FillPattern(ptr, c.oldSize, 3);
        BaseAllocator* oldOwner = TestMemoryManager().GetAllocatorContaining(ptr);
        uint32_t oldOwnerCount = oldOwner->GetAllocationCount();
        void* moved = ReallocWithLabel(ptr, c.newSize, 16, c.to);
        ASSERT_NE(nullptr, moved);
        EXPECT_STREQ(c.newOwner, AllocatorOwnerName(moved));
        EXPECT_TRUE(HasPattern(moved, c.oldSize < c.newSize ? c.oldSize : c.newSize, 3)) << c.from.identifier;
        if (oldOwnerCount != 0)
        {
            EXPECT_EQ(oldOwnerCount - 1, oldOwner->GetAllocationCount());
        }
        FreeWithLabel(moved, c.to);
    }
}

TEST(MemoryManager, ReallocateInPlaceKeepsContents)
{
    const MemLabelId labels[] = {kMemDefault, kMemNewDelete, kMemBootstrap};
    for (MemLabelId label : labels)
    {
        char* ptr = static_cast<char*>(MallocWithLabel(100, 16, label));
        FillPattern(ptr, 100, 11);
        ptr = static_cast<char*>(ReallocWithLabel(ptr, 100000, 16, label));
        ASSERT_NE(nullptr, ptr);
        EXPECT_TRUE(HasPattern(ptr, 100, 11));
        ptr = static_cast<char*>(ReallocWithLabel(ptr, 50, 64, label));
        ASSERT_NE(nullptr, ptr);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % 64);
        EXPECT_TRUE(HasPattern(ptr, 50, 11));
        EXPECT_STREQ(TestMemoryManager().GetAllocator(label)->GetName(), AllocatorOwnerName(ptr));
        FreeWithLabel(ptr, label);
    }
}

TEST(MemoryManager, FailedReallocationLeavesTheOldBlock)
{
    RefusingAllocator refusing;
    MemLabelId label = TestMemoryManager().RegisterCustomAllocator(&refusing);
    void* ptr = MallocWithLabel(64, 16, kMemDefault);
    FillPattern(ptr, 64, 5);
    EXPECT_EQ(nullptr, ReallocWithLabel(ptr, 128, 16, label, kAllocateOptionReturnNullIfOutOfMemory));
    EXPECT_STREQ("ALLOC_DEFAULT", AllocatorOwnerName(ptr));
    EXPECT_TRUE(HasPattern(ptr, 64, 5));
    FreeWithLabel(ptr, kMemDefault);
    TestMemoryManager().UnregisterCustomAllocator(label);
}

TEST(MemoryManager, OverflowIsAWarningWhenTheCallerCopes)
{
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, MallocWithLabel(SIZE_MAX - 1000, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory));
    EXPECT_EQ(nullptr, MallocWithLabel(100, SIZE_MAX - 3, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory));
    void* ptr = MallocWithLabel(16, 16, kMemDefault);
    EXPECT_EQ(nullptr, ReallocWithLabel(ptr, SIZE_MAX - 65536, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory));
    EXPECT_STREQ("ALLOC_DEFAULT", AllocatorOwnerName(ptr));
    FreeWithLabel(ptr, kMemDefault);
    ASSERT_EQ(3u, capture.Logs().size());
    for (const CapturedLog& log : capture.Logs())
    {
        EXPECT_EQ("Overflow in memory allocator.", log.text);
        EXPECT_EQ(kLogModeWarning, log.mode);
    }
#if !defined(VELMO_SANITIZER) // the sanitizers' heaps stop the process on absurd sizes
    // The largest size that passes the rule is refused by the system, not by the rule, and silently.
    capture.Clear();
    EXPECT_EQ(nullptr, MallocWithLabel(SIZE_MAX - 65536 - 16, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory));
    EXPECT_EQ(0, capture.Count("Overflow in memory allocator."));
#endif
}

TEST(MemoryManagerDeathTest, OverflowIsFatal)
{
    EXPECT_DEATH(
        {
            EchoLogsToStderr();
            MallocWithLabel(SIZE_MAX - 10, 16, kMemDefault);
        },
        "\\[log mode 17\\] Overflow in memory allocator\\.");
}

TEST(MemoryManager, OutOfMemoryMessageText)
{
    char buffer[512];
    size_t length = MemoryManager::FormatOutOfMemoryMessage(buffer, sizeof(buffer), 100, 32, kMemTexture, 42, "Foo.cpp");
    const char* expected = "Could not allocate memory: System out of memory!\nTrying to allocate: 100B with 32 alignment. "
                           "MemoryLabel: Texture\nAllocation happend at: Line:42 in Foo.cpp\n";
    EXPECT_STREQ(expected, buffer);
    EXPECT_EQ(strlen(expected), length);
    EXPECT_EQ(0u, MemoryManager::FormatOutOfMemoryMessage(buffer, 40, 100, 32, kMemTexture, 42, "Foo.cpp"));
    MemoryManager::FormatOutOfMemoryMessage(buffer, sizeof(buffer), 1, 16, MemLabelId(200), 0, "");
    EXPECT_NE(nullptr, strstr(buffer, "MemoryLabel: Custom\n"));
}

TEST(MemoryManager, MemoryOverviewListsEveryAllocatorWhileItFits)
{
    char buffer[4096] = "start\n";
    size_t length = TestMemoryManager().AppendMemoryOverview(buffer, 6, sizeof(buffer));
    std::string text(buffer, length);
    ASSERT_EQ(0u, text.find("start\nMemory overview\n\n[ ALLOC_DEFAULT ] used: "));
    int lines = 0;
    for (size_t at = text.find("[ "); at != std::string::npos; at = text.find("[ ", at + 1))
        ++lines;
    EXPECT_EQ(TestMemoryManager().GetAllocatorCount(), lines);
    BaseAllocator* gfx = TestMemoryManager().GetAllocator(kMemTexture);
    char line[256];
    snprintf(line, sizeof(line), "[ ALLOC_GFX ] used: %zuB | peak: %zuB | reserved: %zuB \n", gfx->GetUsedBytes(),
             gfx->GetPeakUsedBytes(), gfx->GetReservedBytes());
    EXPECT_NE(std::string::npos, text.find(line));

    // 17 bytes or fewer left: not even the title. Room for the title and one line: just that.
    char small[64] = "01234567890123456789012345678901234567890123456";
    EXPECT_EQ(47u, TestMemoryManager().AppendMemoryOverview(small, 47, sizeof(small)));
    EXPECT_EQ(46u + 17u, TestMemoryManager().AppendMemoryOverview(small, 46, sizeof(small)));
    BaseAllocator* first = TestMemoryManager().GetAllocatorAt(0);
    snprintf(line, sizeof(line), "[ ALLOC_DEFAULT ] used: %zuB | peak: %zuB | reserved: %zuB \n", first->GetUsedBytes(),
             first->GetPeakUsedBytes(), first->GetReservedBytes());
    std::vector<char> one(17 + strlen(line) + 20, '\0');
    size_t oneLength = TestMemoryManager().AppendMemoryOverview(one.data(), 0, one.size());
    EXPECT_EQ(std::string("Memory overview\n\n") + line, std::string(one.data(), oneLength));
}

// Temporary job memory counts the fill of its busy blocks as used and samples its peak at frame
// maintenance; holding more of it than at any earlier sample must not show a peak below the used bytes.
TEST(MemoryManager, MemoryOverviewNeverShowsPeakBelowUsed)
{
    auto* linear = static_cast<ThreadsafeLinearAllocator*>(TestMemoryManager().GetAllocator(kMemTempBackgroundJobAlloc));
    size_t earlierPeak = linear->GetPeakUsedBytes();
    std::vector<void*> held;
    while (linear->GetUsedBytes() <= earlierPeak + 0x10000 && held.size() < 100)
        held.push_back(MallocWithLabel(0x40000, 16, kMemTempBackgroundJobAlloc));
    ASSERT_GT(linear->GetUsedBytes(), earlierPeak);
    EXPECT_GE(linear->GetPeakUsedBytes(), linear->GetUsedBytes());

    char buffer[4096];
    size_t length = TestMemoryManager().AppendMemoryOverview(buffer, 0, sizeof(buffer));
    std::string text(buffer, length);
    int lines = 0;
    for (size_t at = text.find("[ "); at != std::string::npos; at = text.find("[ ", at + 1))
    {
        char name[64] = "";
        size_t used = 0;
        size_t peak = 0;
        size_t reserved = 0;
        ++lines;
        EXPECT_EQ(4, sscanf(text.c_str() + at, "[ %63[^]]] used: %zuB | peak: %zuB | reserved: %zuB", name, &used,
                            &peak, &reserved))
            << text.substr(at);
        EXPECT_GE(peak, used) << name;
    }
    EXPECT_EQ(TestMemoryManager().GetAllocatorCount(), lines);
    for (void* ptr : held)
        FreeWithLabel(ptr, kMemTempBackgroundJobAlloc);
}

TEST(MemoryManagerDeathTest, OutOfMemoryReportIsFatalAndListsTheAllocators)
{
    EXPECT_DEATH(
        {
            EchoLogsToStderr();
            static RefusingAllocator refusing;
            MemLabelId label = GetMemoryManager().RegisterCustomAllocator(&refusing);
            MallocWithLabel(100, 16, label, kAllocateOptionNone, "Site.cpp", 77);
        },
        "\\[log mode 32785\\] Could not allocate memory: System out of memory!\nTrying to allocate: 100B with 16 "
        "alignment\\. MemoryLabel: Custom\nAllocation happend at: Line:77 in Site\\.cpp\nMemory overview\n\n"
        "\\[ ALLOC_DEFAULT \\] used: [0-9]+B \\| peak: [0-9]+B \\| reserved: [0-9]+B \n\\[ ALLOC_TEMP_JOB \\]");
}

// An allocation that fails inside the handling of a log record logged inside a log callback: its
// out-of-memory report is logged two levels deep, and still stops the process.
namespace
{
MemLabelId gRefusingLabel;

void AllocateTwoLevelsDown(const LogRecord& record, LogType type, bool isMainThread)
{
    if (strcmp(record.message, "level 1") == 0)
        LogEngineMessage("level 2", 0, "", 2, kLogModeLog);
    else if (strcmp(record.message, "level 2") == 0 && MallocWithLabel(100, 16, gRefusingLabel) == nullptr)
        fprintf(stderr, "allocation returned null\n");
}
} // namespace

TEST(MemoryManagerDeathTest, OutOfMemoryReportNestedInLogCallbacksStillStops)
{
    EXPECT_EXIT(
        {
            static RefusingAllocator refusing;
            gRefusingLabel = GetMemoryManager().RegisterCustomAllocator(&refusing);
            SetConsoleOutputFile(stderr);
            GlobalCallbacks::Get().logMessage.Register(AllocateTwoLevelsDown);
            LogEngineMessage("level 1", 0, "", 1, kLogModeLog);
            _exit(0);
        },
        testing::KilledBySignal(SIGTRAP), "Could not allocate memory: System out of memory!\nTrying to allocate: 100B");
}

TEST(MemoryManager, OutOfMemoryWithOptionBitIsSilent)
{
    RefusingAllocator refusing;
    MemLabelId label = TestMemoryManager().RegisterCustomAllocator(&refusing);
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, MallocWithLabel(100, 16, label, kAllocateOptionReturnNullIfOutOfMemory));
    EXPECT_TRUE(capture.Logs().empty());
    TestMemoryManager().UnregisterCustomAllocator(label);
}

TEST(MemoryManager, CustomSlotsComeFromAFreeList)
{
    VelmoDefaultAllocator<LowLevelAllocator> first("CUSTOM_A");
    VelmoDefaultAllocator<LowLevelAllocator> second("CUSTOM_B");
    MemLabelId a = TestMemoryManager().RegisterCustomAllocator(&first);
    MemLabelId b = TestMemoryManager().RegisterCustomAllocator(&second);
    ASSERT_GE(a.identifier, kMemFirstCustomLabel);
    EXPECT_NE(a, b);
    EXPECT_EQ(&first, TestMemoryManager().GetAllocator(a));
    EXPECT_STREQ("Custom", GetMemLabelName(a));

    void* ptr = MallocWithLabel(80, 16, a);
    EXPECT_EQ(&first, TestMemoryManager().GetAllocatorContaining(ptr));
    size_t used = TestMemoryManager().GetTotalUsedBytes();
    EXPECT_GE(used, first.GetUsedBytes());
    FreeWithLabel(ptr, kMemDefault); // found through the custom slots

    EXPECT_TRUE(TestMemoryManager().UnregisterCustomAllocator(a));
    EXPECT_FALSE(TestMemoryManager().UnregisterCustomAllocator(a));
    EXPECT_EQ(nullptr, TestMemoryManager().GetAllocator(a));
    EXPECT_EQ(nullptr, MallocWithLabel(8, 16, a, kAllocateOptionReturnNullIfOutOfMemory));
    // The freed slot is the next one handed out.
    EXPECT_EQ(a, TestMemoryManager().RegisterCustomAllocator(&first));

    // Fill every slot: the 513th registration is refused.
    std::vector<MemLabelId> taken;
    for (;;)
    {
        MemLabelId label = TestMemoryManager().RegisterCustomAllocator(&second);
        if (label.identifier < 0)
            break;
        taken.push_back(label);
        ASSERT_LE(taken.size(), size_t(kMemCustomSlotCount));
    }
    EXPECT_EQ(size_t(kMemCustomSlotCount - 2), taken.size());
    for (MemLabelId label : taken)
        EXPECT_TRUE(TestMemoryManager().UnregisterCustomAllocator(label));
    EXPECT_TRUE(TestMemoryManager().UnregisterCustomAllocator(a));
    EXPECT_TRUE(TestMemoryManager().UnregisterCustomAllocator(b));
}

TEST(MemoryManager, StatisticsSumOverAllocators)
{
    size_t used = TestMemoryManager().GetTotalUsedBytes();
    size_t reserved = TestMemoryManager().GetTotalReservedBytes();
    void* ptr = MallocWithLabel(10000, 16, kMemBaseObject);
    EXPECT_EQ(used + 10000, TestMemoryManager().GetTotalUsedBytes());
    EXPECT_EQ(reserved + 10000 + 23, TestMemoryManager().GetTotalReservedBytes());
    EXPECT_EQ(TestMemoryManager().GetTotalReservedBytes() - TestMemoryManager().GetTotalUsedBytes(), TestMemoryManager().GetTotalUnusedReservedBytes());
    FreeWithLabel(ptr, kMemBaseObject);
    EXPECT_EQ(used, TestMemoryManager().GetTotalUsedBytes());
}

// Below 1 MiB the size is refused; from 1 MiB on the calling thread's (empty) stack takes it at once.
TEST(MemoryManager, TempAllocatorSizeBelowOneMegabyteIsRefused)
{
    ASSERT_EQ(MemoryManager::kMainThreadTempAllocatorSize, TestMemoryManager().GetTempAllocatorSize());
    EXPECT_FALSE(TestMemoryManager().SetTempAllocatorSize(512 * 1024));
    EXPECT_FALSE(TestMemoryManager().SetTempAllocatorSize(0xFFFFF));
    EXPECT_EQ(MemoryManager::kMainThreadTempAllocatorSize, TestMemoryManager().GetTempAllocatorSize());
    EXPECT_TRUE(TestMemoryManager().SetTempAllocatorSize(2 * 1024 * 1024));
    EXPECT_EQ(2u * 1024 * 1024, TestMemoryManager().GetTempAllocatorSize());
    EXPECT_TRUE(TestMemoryManager().SetTempAllocatorSize(MemoryManager::kMainThreadTempAllocatorSize));
    EXPECT_EQ(MemoryManager::kMainThreadTempAllocatorSize, TestMemoryManager().GetTempAllocatorSize());
}

TEST(MemoryManager, DebugAllocatorGuardModeFromTheArgumentValue)
{
    struct Case
    {
        const char* value;
        int mode;
    };
    const Case cases[] = {{nullptr, 2}, {"", 2}, {"0", 0}, {"01", 0}, {"1", 1}, {"2", 2}, {"x", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.mode, MemoryManager::GetDebugAllocatorGuardMode(c.value)) << (c.value ? c.value : "(none)");
}

// Start-up and cleanup change the whole process: each runs in a child process that exits on its own.
TEST(MemoryManagerDeathTest, CleanupReturnsEveryLabelToTheStartupAllocator)
{
    EXPECT_EXIT(
        {
            MemoryManager& manager = GetMemoryManager();
            manager.RunFrameMaintenance(true);
            manager.CleanupThreadAllocator();
            bool ok = !manager.IsInitialized() && manager.GetAllocatorCount() == 0 &&
                      manager.GetAllocator(kMemTexture) == manager.GetStartupAllocator();
            int32_t early = manager.GetEarlyTempAllocationCount();
            void* temp = MallocWithLabel(32, 16, kMemTempJobAlloc);
            void* plain = MallocWithLabel(32, 16, kMemDefault);
            ok = ok && manager.GetEarlyTempAllocationCount() == early + 1 &&
                 manager.GetAllocatorContaining(temp) == manager.GetStartupAllocator();
            FreeWithLabel(temp, kMemTempJobAlloc);
            ok = ok && manager.GetEarlyTempAllocationCount() == early;
            manager.EnsureMainThreadAllocator();
            ok = ok && manager.IsInitialized() && manager.GetAllocatorCount() == 8;
            // A block of the start-up allocator is still freed through it after initialisation.
            FreeWithLabel(plain, kMemDefault);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Before start-up (here: after the final cleanup) the start-up allocator serves every request; one it
// refuses is reported like any other, with the memory overview (no allocators listed yet), and stops
// the process. The caller that copes with failure gets null without a word.
TEST(MemoryManagerDeathTest, FailedAllocationBeforeStartUpIsReported)
{
    const size_t kRefused = size_t(1) << 57; // more than the start-up allocator's records can hold
    struct Case
    {
        const char* name;
        bool reallocate;
    };
    const Case cases[] = {{"allocate", false}, {"reallocate", true}};
    for (const Case& c : cases)
    {
        EXPECT_EXIT(
            {
                EchoLogsToStderr();
                MemoryManager& manager = GetMemoryManager();
                manager.RunFrameMaintenance(true);
                manager.CleanupThreadAllocator();
                void* block = MallocWithLabel(32, 16, kMemTexture);
                int32_t early = manager.GetEarlyTempAllocationCount();
                ScopedLogCapture capture;
                bool quiet = !manager.IsInitialized() && block != nullptr &&
                             MallocWithLabel(kRefused, 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory) ==
                                 nullptr &&
                             ReallocWithLabel(block, kRefused, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory) ==
                                 nullptr &&
                             capture.Logs().empty() && manager.GetEarlyTempAllocationCount() == early;
                if (!quiet)
                    _exit(3);
                if (c.reallocate)
                    ReallocWithLabel(block, kRefused, 16, kMemTexture, kAllocateOptionNone, "Early.cpp", 9);
                else
                    MallocWithLabel(kRefused, 16, kMemTexture, kAllocateOptionNone, "Early.cpp", 9);
                _exit(0);
            },
            testing::KilledBySignal(SIGTRAP),
            "\\[log mode 32785\\] Could not allocate memory: System out of memory!\nTrying to allocate: "
            "144115188075855872B with 16 alignment\\. MemoryLabel: Texture\nAllocation happend at: Line:9 in "
            "Early\\.cpp\nMemory overview\n\n\n")
            << c.name;
    }
}

TEST(MemoryManagerDeathTest, DebugAllocatorServesEveryLabel)
{
    EXPECT_EXIT(
        {
            MemoryManager& manager = GetMemoryManager();
            manager.CleanupThreadAllocator();
            void* early = MallocWithLabel(64, 16, kMemDefault); // start-up allocator
            manager.SetDebugAllocatorArgument(true, "0");
            manager.EnsureMainThreadAllocator();
            BaseAllocator* debug = manager.GetAllocator(kMemDefault);
            // The debug allocator serves every label; the thread-local allocator follows it in the list,
            // but no thread gets a stack allocator.
            bool ok = manager.IsDebugAllocatorMode() && manager.GetAllocatorCount() == 2 &&
                      strcmp(manager.GetAllocatorAt(1)->GetName(), "ALLOC_TEMP_THREAD") == 0 &&
                      manager.GetTempAllocatorSize() == 0 &&
                      strcmp(debug->GetName(), "ALLOC_DEBUG") == 0 &&
                      static_cast<DebugAllocator*>(debug)->GetGuardMode() == 0;
            for (int label : {0, 1, 2, 9, 20, 51, 126, 143})
                ok = ok && manager.GetAllocator(MemLabelId(label)) == debug;
            void* temp = MallocWithLabel(100, 16, kMemTempAlloc); // no stack allocator: label 3
            ok = ok && manager.GetAllocatorContaining(temp) == debug;
            FreeWithLabel(temp, kMemTempAlloc);
            int* object = new int(5);
            ok = ok && manager.GetAllocatorContaining(object) == debug;
            delete object;
            ok = ok && manager.GetAllocatorContaining(early) == manager.GetStartupAllocator();
            FreeWithLabel(early, kMemDefault); // not the debug allocator's: freed by its owner
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Threads allocate, reallocate and free under mixed labels at once; every allocator's books balance.
TEST(MemoryManager, ConcurrentUseKeepsEveryAllocatorConsistent)
{
    const MemLabelId labels[] = {kMemDefault, kMemBaseObject, kMemNewDelete, kMemTexture};
    uint32_t before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = TestMemoryManager().GetAllocator(labels[i])->GetAllocationCount();
    std::vector<std::thread> threads;
    std::atomic<int> corrupted{0};
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            uint32_t seed = 12345u + t;
            auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
            void* live[32] = {};
            MemLabelId liveLabel[32];
            size_t liveSize[32] = {};
            for (int step = 0; step < 10000; ++step)
            {
                int slot = next() % 32;
                MemLabelId label = labels[next() % 4];
                if (live[slot] == nullptr)
                {
                    liveSize[slot] = 1 + next() % 2000;
                    live[slot] = MallocWithLabel(liveSize[slot], 16, label);
                    liveLabel[slot] = label;
                    memset(live[slot], slot, liveSize[slot]);
                }
                else if (next() % 4 == 0)
                {
                    size_t size = 1 + next() % 2000;
                    size_t kept = size < liveSize[slot] ? size : liveSize[slot];
                    unsigned char* moved = static_cast<unsigned char*>(ReallocWithLabel(live[slot], size, 16, label));
                    for (size_t i = 0; i < kept; ++i)
                        corrupted += moved[i] != static_cast<unsigned char>(slot);
                    memset(moved, slot, size);
                    live[slot] = moved;
                    liveSize[slot] = size;
                    liveLabel[slot] = label;
                }
                else
                {
                    FreeWithLabel(live[slot], next() % 2 ? label : liveLabel[slot]);
                    live[slot] = nullptr;
                }
            }
            for (int slot = 0; slot < 32; ++slot)
                FreeWithLabel(live[slot], kMemNewDelete);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, corrupted.load());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(before[i], TestMemoryManager().GetAllocator(labels[i])->GetAllocationCount()) << labels[i].identifier;
}
