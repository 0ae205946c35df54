#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/Tests/FileSystemTestSupport.h"

namespace AsyncReadManagerTestsLocal
{
using file_system_test::ScopedMount;
using file_system_test::TemporaryFolderTest;

std::string Contents(int file, size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 31 + file * 7) % 26);
    return bytes;
}

void Fill(AsyncReadRequest& request, const std::string& path, void* buffer, uint64_t offset, uint64_t size)
{
    request.path = core::string(path.c_str());
    request.buffer = buffer;
    request.offset = offset;
    request.size = size;
}

class AsyncReadManagerTest : public TemporaryFolderTest
{
  protected:
    // n files of 4000 bytes each, "f0" .. "f<n-1>".
    void MakeFiles(int n)
    {
        for (int i = 0; i < n; ++i)
            Write("f" + std::to_string(i), Contents(i, 4000));
    }
    std::string File(int i) const { return Path("f" + std::to_string(i)); }

    // Reads 16 bytes of the file on the reader thread and checks them.
    void ReadOnThread(AsyncReadManager& manager, int i)
    {
        AsyncReadRequest request;
        char buffer[16];
        Fill(request, File(i), buffer, 100, sizeof(buffer));
        manager.Request(request);
        manager.WaitForRequest(request);
        ASSERT_EQ(kAsyncReadComplete, request.GetStatus());
        EXPECT_EQ(Contents(i, 4000).substr(100, 16), std::string(buffer, 16));
    }
};

TEST_F(AsyncReadManagerTest, StatusFollowsTheRequest)
{
    MakeFiles(1);
    AsyncReadManager manager;
    AsyncReadRequest request;
    EXPECT_EQ(kAsyncReadIdle, request.GetStatus());
    manager.WaitForRequest(request);
    EXPECT_EQ(kAsyncReadIdle, request.GetStatus()) << "waiting on an idle request returns at once";

    char buffer[50];
    Fill(request, File(0), buffer, 3950, 50);
    manager.Request(request);
    manager.WaitForRequest(request);
    EXPECT_EQ(kAsyncReadComplete, request.GetStatus());
    EXPECT_EQ(50u, request.bytesRead);
    EXPECT_EQ(Contents(0, 4000).substr(3950), std::string(buffer, 50));
    manager.WaitForRequest(request);

    // Fewer bytes than asked: failed, with the count read.
    Fill(request, File(0), buffer, 3980, 50);
    manager.Request(request);
    manager.WaitForRequest(request);
    EXPECT_EQ(kAsyncReadFailed, request.GetStatus());
    EXPECT_EQ(20u, request.bytesRead);

    Fill(request, File(0), buffer, 10, 40);
    manager.ReadSynchronously(request);
    EXPECT_EQ(kAsyncReadComplete, request.GetStatus());
    EXPECT_EQ(Contents(0, 4000).substr(10, 40), std::string(buffer, 40));
    EXPECT_TRUE(manager.IsOpenForSynchronousReads(core::string(File(0).c_str())));
}

TEST_F(AsyncReadManagerTest, MissingFileFailsWithItsMessage)
{
    AsyncReadManager manager;
    AsyncReadRequest request;
    char buffer[4];
    std::string missing = Path("missing");
    Fill(request, missing, buffer, 0, 4);
    LogCapture capture;
    manager.Request(request);
    manager.WaitForRequest(request);
    EXPECT_EQ(kAsyncReadFailed, request.GetStatus());
    EXPECT_TRUE(capture.Has(("Could not open file " + missing + " for read").c_str(), kLogModeError))
        << capture.Messages();
    manager.ReadSynchronously(request);
    EXPECT_EQ(kAsyncReadFailed, request.GetStatus());
    EXPECT_EQ(2, capture.Count("Could not open file"));
}

// The reader thread keeps at most 10 files open; the eleventh closes the least recently used one.
TEST_F(AsyncReadManagerTest, EleventhFileClosesTheLeastRecentlyUsed)
{
    MakeFiles(11);
    AsyncReadManager manager;
    for (int i = 0; i < 10; ++i)
        ReadOnThread(manager, i);
    EXPECT_EQ(10, manager.GetReaderThreadOpenCount());
    ReadOnThread(manager, 0); // file 1 is now the least recently used
    ReadOnThread(manager, 10);
    EXPECT_EQ(10, manager.GetReaderThreadOpenCount());
    EXPECT_FALSE(manager.IsOpenOnReaderThread(core::string(File(1).c_str())));
    EXPECT_TRUE(manager.IsOpenOnReaderThread(core::string(File(0).c_str())));
    EXPECT_TRUE(manager.IsOpenOnReaderThread(core::string(File(10).c_str())));
    ReadOnThread(manager, 1);
    EXPECT_FALSE(manager.IsOpenOnReaderThread(core::string(File(2).c_str())));
}

TEST_F(AsyncReadManagerTest, CloseCachedFileClosesItInBothCaches)
{
    MakeFiles(1);
    AsyncReadManager manager;
    ReadOnThread(manager, 0);
    AsyncReadRequest request;
    char buffer[8];
    Fill(request, File(0), buffer, 0, 8);
    manager.ReadSynchronously(request);
    core::string path(File(0).c_str());
    ASSERT_TRUE(manager.IsOpenOnReaderThread(path));
    ASSERT_TRUE(manager.IsOpenForSynchronousReads(path));
    manager.CloseCachedFile(path);
    EXPECT_FALSE(manager.IsOpenOnReaderThread(path));
    EXPECT_FALSE(manager.IsOpenForSynchronousReads(path));
    ReadOnThread(manager, 0); // opens it again

    AsyncReadRequest again;
    Fill(again, File(0), buffer, 0, 8);
    manager.ReadSynchronously(again);
    ASSERT_TRUE(manager.IsOpenForSynchronousReads(path));
    manager.CloseAllCachedFiles();
    EXPECT_EQ(0, manager.GetReaderThreadOpenCount());
    EXPECT_FALSE(manager.IsOpenForSynchronousReads(path));
}

// A memory file whose reads wait for the test's signal: the request stays queued (status 1) until then,
// and a waiting thread is woken by its completion.
class GatedMemoryHandler : public MemoryFileSystemHandler
{
  public:
    GatedMemoryHandler() : MemoryFileSystemHandler("gated:/") {}
    bool Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        entered.Signal();
        gate.WaitForSignal();
        return MemoryFileSystemHandler::Read(file, offset, size, buffer, bytesRead);
    }
    Semaphore entered;
    Semaphore gate;
};

TEST_F(AsyncReadManagerTest, WaitBlocksUntilTheReaderCompletes)
{
    GatedMemoryHandler gated;
    ScopedMount mount(gated);
    gated.SetFile("gated:/file", "0123456789");
    AsyncReadManager manager;
    AsyncReadRequest request;
    char buffer[4];
    Fill(request, "gated:/file", buffer, 3, 4);
    manager.Request(request);
    gated.entered.WaitForSignal();
    EXPECT_EQ(kAsyncReadInProgress, request.GetStatus()) << "queued until the read completes";
    {
        LogCapture capture;
        manager.Request(request);
        EXPECT_TRUE(capture.Has("submitted while it is still queued", kLogModeAssert)) << "not queued twice";
    }
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        manager.WaitForRequest(request);
        waited = true;
    });
    gated.gate.Signal();
    waiter.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(kAsyncReadComplete, request.GetStatus());
    EXPECT_EQ("3456", std::string(buffer, 4));
}

// Several threads read at once, on the reader thread and synchronously, over more files than the
// caches hold: every read delivers its own bytes.
TEST_F(AsyncReadManagerTest, ReadsFromSeveralThreads)
{
    const int kFiles = 13;
    MakeFiles(kFiles);
    std::vector<std::string> contents;
    for (int i = 0; i < kFiles; ++i)
        contents.push_back(Contents(i, 4000));
    AsyncReadManager manager;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            AsyncReadRequest queued;
            AsyncReadRequest synchronous;
            char a[64];
            char b[64];
            for (int k = 0; k < 200; ++k)
            {
                int file = (k * 5 + t * 3) % kFiles;
                uint64_t offset = (k * 97 + t * 13) % (4000 - 64);
                Fill(queued, File(file), a, offset, 64);
                manager.Request(queued);
                int other = (file + 1 + t) % kFiles;
                Fill(synchronous, File(other), b, 4000 - 64 - offset, 64);
                manager.ReadSynchronously(synchronous);
                manager.WaitForRequest(queued);
                if (queued.GetStatus() != kAsyncReadComplete || std::string(a, 64) != contents[file].substr(offset, 64))
                    ++failures;
                if (synchronous.GetStatus() != kAsyncReadComplete ||
                    std::string(b, 64) != contents[other].substr(4000 - 64 - offset, 64))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_LE(manager.GetReaderThreadOpenCount(), 10);
}
} // namespace AsyncReadManagerTestsLocal
