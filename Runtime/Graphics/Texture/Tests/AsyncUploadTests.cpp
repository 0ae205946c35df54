// The asynchronous upload manager: its ring, its read slots and its pump on a virtual clock, with the
// recording device.
#include <gtest/gtest.h>
#include <fstream>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture/AsyncUploadRingBuffer.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
struct RingStep
{
    char op; // 'a' allocate, 'r' release
    uint32_t bytes;
    bool ok; // allocation succeeded
    uint32_t read, write;
    int wrapped;
};

TEST(AsyncUploadRingBuffer, AllocatesAndReleasesFirstInFirstOut)
{
    AsyncUploadRingBuffer ring(64, kMemTexture);
    const RingStep steps[] = {
        {'a', 24, true, 0, 24, 0},  {'a', 24, true, 0, 48, 0},
        {'a', 24, false, 0, 48, 0}, // 16 left at the end, nothing released at the start
        {'r', 24, true, 24, 48, 0}, {'a', 24, true, 24, 24, 1}, // wraps: the block goes to 0
        {'a', 1, false, 24, 24, 1},                              // W == R while wrapped: full
        {'r', 24, true, 48, 24, 1}, {'a', 8, true, 48, 32, 1},   // W < R: room up to R - 1
        {'r', 24, true, 24, 32, 0},                              // the reader wraps at the mark
        {'r', 8, true, 32, 32, 0},  {'a', 64, true, 32, 64, 1}, // W == R: the whole ring is free again
    };
    for (const RingStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.op << " " << step.bytes);
        if (step.op == 'a')
            EXPECT_EQ(step.ok, ring.Allocate(step.bytes) != nullptr);
        else
            ring.Release(step.bytes);
        EXPECT_EQ(step.read, ring.GetReadPosition());
        EXPECT_EQ(step.write, ring.GetWritePosition());
        EXPECT_EQ(step.wrapped, ring.GetWrapped());
    }
}

TEST(AsyncUploadSettings, PackedWordKeepsEveryField)
{
    const uint32_t s = AsyncUploadSettings::Pack(11, 16, 5, 6, 2, 3, 1, 2);
    EXPECT_EQ(11, AsyncUploadSettings::MipCount(s));
    EXPECT_EQ(16, AsyncUploadSettings::Aniso(s));
    EXPECT_EQ(5, AsyncUploadSettings::Dimension(s));
    EXPECT_EQ(6, AsyncUploadSettings::Usage(s));
    EXPECT_EQ(2, AsyncUploadSettings::Filter(s));
    EXPECT_EQ(3, AsyncUploadSettings::WrapU(s));
    EXPECT_EQ(1, AsyncUploadSettings::WrapV(s));
    EXPECT_EQ(2, AsyncUploadSettings::WrapW(s));
}

class AsyncUploadTest : public TextureTest
{
  protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_File = m_Folder + "/pixels.bin";
        std::ofstream out(m_File, std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>(i * 13));
    }

    // A 2D RGBA32 request for 8x8 pixels at the offset of the file.
    AsyncUploadRequest* Queue(AsyncUploadManager& manager, TextureID id, uint64_t offset, int32_t& generation,
                              const char* path = nullptr)
    {
        AsyncUploadRequest* request = manager.AcquireRequest();
        request->textureId = id;
        request->imageSize = 256;
        request->width = request->height = 8;
        request->format = kTexFormatRGBA32;
        request->settings = AsyncUploadSettings::Pack(1, 1, kTexDim2D, 0, 1, 0, 0, 0);
        request->path = core::string(path != nullptr ? path : m_File.c_str());
        request->offset = offset;
        request->name = "Streamed";
        generation = manager.QueueUploadRequest(request);
        return request;
    }

    std::string m_File;
    VirtualClock m_Clock;
};

TEST_F(AsyncUploadTest, RequestsAreReadIntoTheRingAndUploadedByThePump)
{
    ScopedClock clock(m_Clock);
    AsyncUploadManager manager;
    int32_t g1 = 0, g2 = 0;
    AsyncUploadRequest* r1 = Queue(manager, 956101, 0, g1);
    AsyncUploadRequest* r2 = Queue(manager, 956102, 1024, g2);
    EXPECT_EQ(nullptr, manager.GetRing());
    // The first pump sizes the ring (4 MB, a power of two) and issues both reads into slots 0 and 1.
    manager.AsyncResourceUpload(GetGfxDevice(), 2, 4, 0);
    ASSERT_NE(nullptr, manager.GetRing());
    EXPECT_EQ(4 * 1048576, manager.GetRingCapacity());
    EXPECT_EQ(2, manager.GetIssueSlot());
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(r1, g1));
    manager.SyncUpload(GetGfxDevice(), 956102, r2, g2, 4);
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(r1, g1));
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(r2, g2));
    EXPECT_EQ(2, manager.GetCompletionSlot());
    std::vector<uint8_t> expected(256);
    for (int i = 0; i < 256; ++i)
        expected[i] = static_cast<uint8_t>((1024 + i) * 13);
    const GfxRecordingTexture* uploaded = Recording().FindTexture(956102);
    ASSERT_NE(nullptr, uploaded);
    EXPECT_EQ(GfxHashBytes(expected.data(), expected.size()), uploaded->hash);
    // Nothing queued and nothing in flight: the next pump gives the ring back.
    manager.AsyncResourceUpload(GetGfxDevice(), 2, 4, 0);
    EXPECT_EQ(nullptr, manager.GetRing());
    EXPECT_TRUE(manager.IsIdle());
}

TEST_F(AsyncUploadTest, StopTextureAndTimeSliceEndThePump)
{
    ScopedClock clock(m_Clock);
    AsyncUploadManager manager;
    int32_t generations[3];
    AsyncUploadRequest* requests[3];
    for (int i = 0; i < 3; ++i)
        requests[i] = Queue(manager, 956111 + i, 256 * i, generations[i]);
    manager.AsyncResourceUpload(GetGfxDevice(), 2, 4, 0);
    for (int i = 0; i < 3; ++i)
        manager.WaitForOldestRead(), manager.AsyncResourceUpload(GetGfxDevice(), 0, 4, 0); // no time: no uploads
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(requests[0], generations[0]));
    // With time left, the stop texture ends the pump right after it.
    manager.AsyncResourceUpload(GetGfxDevice(), 1000, 4, 956111);
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(requests[0], generations[0]));
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(requests[1], generations[1]));
    // Every clock read costs 1.5 ms: a 2 ms slice uploads one texture.
    m_Clock.SetStep(1500000);
    manager.AsyncResourceUpload(GetGfxDevice(), 2, 4, 0);
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(requests[1], generations[1]));
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(requests[2], generations[2]));
    m_Clock.SetStep(0);
    manager.AsyncResourceUpload(GetGfxDevice(), 2, 4, 0);
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(requests[2], generations[2]));
}

TEST_F(AsyncUploadTest, FailedReadsFinishTheirRequestsAndBusyFilesStayOpen)
{
    ScopedClock clock(m_Clock);
    AsyncUploadManager manager;
    int32_t generation = 0;
    const std::string missing = m_Folder + "/missing.bin";
    AsyncUploadRequest* request = Queue(manager, 956121, 0, generation, missing.c_str());
    LogCapture log(LogCapture::kCaptureConsole);
    manager.SyncUpload(GetGfxDevice(), 956121, request, generation, 4);
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(request, generation));
    EXPECT_NE(std::string::npos, log.ConsoleText().find("async texture load: failed to load Streamed from"));
    EXPECT_EQ(nullptr, Recording().FindTexture(956121));

    // A file whose read has completed but not been processed is still held by its slot.
    request = Queue(manager, 956122, 0, generation);
    manager.AsyncResourceUpload(GetGfxDevice(), 2, 4, 0);
    manager.WaitForOldestRead();
    manager.CloseFile(core::string(m_File.c_str()));
    EXPECT_EQ(1, log.Count("AsyncUploadManager: Failed to close file"));
    manager.SyncUpload(GetGfxDevice(), 956122, request, generation, 4);
    manager.CloseFile(core::string(m_File.c_str()));
    EXPECT_EQ(1, log.Count("AsyncUploadManager: Failed to close file"));
}

TEST_F(AsyncUploadTest, RequestsLargerThanTheRingWaitUntilItGrows)
{
    ScopedClock clock(m_Clock);
    AsyncUploadManager manager;
    int32_t small = 0, large = 0;
    AsyncUploadRequest* first = Queue(manager, 956131, 0, small);
    AsyncUploadRequest* big = manager.AcquireRequest();
    big->textureId = 956132;
    big->imageSize = TextureSizes::LevelSize(1024, 1024, kTexFormatRGBA32) + 4096; // 4 MB + 4 KB
    big->width = big->height = 1024;
    big->format = kTexFormatRGBA32;
    big->settings = AsyncUploadSettings::Pack(1, 1, kTexDim2D, 0, 1, 0, 0, 0);
    big->path = core::string(m_File.c_str());
    large = manager.QueueUploadRequest(big);
    manager.AsyncResourceUpload(GetGfxDevice(), 2, 4, 0);
    EXPECT_EQ(1, manager.GetIssueSlot()) << "the large request waits";
    EXPECT_EQ(static_cast<int>(big->imageSize), manager.GetRequiredCapacity());
    manager.SyncUpload(GetGfxDevice(), 956131, first, small, 4);
    // Drained: the ring grows to the large request (next power of two: 8 MB) and it is read (and fails:
    // the file is shorter than asked).
    LogCapture log(LogCapture::kCaptureConsole);
    manager.SyncUpload(GetGfxDevice(), 956132, big, large, 4);
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(big, large));
    EXPECT_EQ(static_cast<int>(TextureSizes::LevelSize(1024, 1024, kTexFormatRGBA32) + 4096), manager.GetPeakCapacity());
}
} // namespace

namespace
{
int gPumps = 0;
void CountPump()
{
    ++gPumps;
}

TEST(PreloadIntegrationPump, EveryIntegrationStepRunsThePumpFirst)
{
    PreloadManager manager;
    PreloadManager::SetIntegrationPump(&CountPump);
    gPumps = 0;
    manager.IntegrateStep(0, 4);
    manager.IntegrateStep(0, 4);
    EXPECT_EQ(2, gPumps);
    // The texture class installs the manager's pump at start-up.
    Texture::InitializeClass();
    manager.IntegrateStep(0, 4);
    EXPECT_EQ(2, gPumps);
}
} // namespace
