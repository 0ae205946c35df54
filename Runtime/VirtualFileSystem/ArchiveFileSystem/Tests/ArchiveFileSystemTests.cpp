#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/Cache/FileCacherRead.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveMessages.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/Tests/ArchiveTestData.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace ArchiveFileSystemTestsLocal
{
using namespace ArchiveTestData;

std::string EntryPath(const std::vector<Source>& sources, size_t i)
{
    return "archive:/" + sources[0].name + "/" + sources[i].name;
}

// A writer-made archive, opened from a file at an offset and mounted for the test's life.
class ArchiveFileSystemTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Sources = Sources();
        ArchiveWriterOptions options;
        options.prefix = "prefix bytes";
        options.blockSize = 16384;
        options.blockCompression = {kCompressionLz4HC, kCompressionLzma, kCompressionNone, kCompressionLz4};
        options.lzmaLevel = 1;
        ArchiveWriter writer(options);
        for (const Source& source : m_Sources)
            writer.AddEntry(source.name, source.bytes, source.flags);
        m_Path = m_Folder.Path() + "/bundle";
        ASSERT_TRUE(writer.WriteFile(m_Path));
        m_Reader = ArchiveStorageReader::OpenFile(m_Path, options.prefix.size(), 0);
        ASSERT_NE(nullptr, m_Reader);
        ASSERT_TRUE(GetArchiveFileSystem().Mount(*m_Reader));
    }
    void TearDown() override
    {
        if (m_Reader != nullptr)
        {
            GetArchiveFileSystem().Unmount(*m_Reader);
            m_Reader->Release();
        }
    }

    std::string ReadThroughAccessor(const std::string& path, uint64_t piece)
    {
        FileRecord record(path);
        FileAccessor file;
        if (!file.Open(record, kFileRead))
            return "<cannot open>";
        std::string out;
        std::string buffer(piece, '\0');
        for (;;)
        {
            uint64_t read = 0;
            if (!file.Read(piece, buffer.data(), &read))
                return "<read failed>";
            if (read == 0)
                return out;
            out.append(buffer.data(), read);
        }
    }

    TemporaryDirectory m_Folder;
    std::string m_Path;
    std::vector<Source> m_Sources;
    ArchiveStorageReader* m_Reader = nullptr;
};

TEST_F(ArchiveFileSystemTest, ServesEntriesUnderTheMountPoint)
{
    EXPECT_EQ("archive:/" + m_Sources[0].name, GetArchiveMountPoint(*m_Reader).c_str());
    EXPECT_TRUE(GetArchiveFileSystem().IsMounted(*m_Reader));
    for (size_t i = 0; i < m_Sources.size(); ++i)
    {
        std::string path = EntryPath(m_Sources, i);
        FileRecord record(path);
        EXPECT_EQ(&GetArchiveFileSystem(), record.GetOwner()) << path;
        EXPECT_TRUE(GetArchiveFileSystem().Exists(record)) << path;
        EXPECT_FALSE(GetArchiveFileSystem().IsDirectory(record)) << path;
        EXPECT_EQ(m_Sources[i].bytes.size(), GetArchiveFileSystem().Size(record)) << path;
        EXPECT_EQ(m_Sources[i].bytes, ReadThroughAccessor(path, 65536)) << path;
        EXPECT_EQ(m_Sources[i].bytes, ReadThroughAccessor(path, 1234)) << path;
    }
    EXPECT_TRUE(GetFileSystem().IsAbsolute(EntryPath(m_Sources, 1)));
    EXPECT_EQ(EntryPath(m_Sources, 1), GetFileSystem().ToAbsolute(EntryPath(m_Sources, 1)).c_str());

    FileRecord mountPoint(GetArchiveMountPoint(*m_Reader).c_str());
    FileRecord root("archive:/");
    FileRecord missing("archive:/" + m_Sources[0].name + "/missing");
    FileRecord otherArchive("archive:/nothing-mounted/x");
    EXPECT_TRUE(GetArchiveFileSystem().IsDirectory(mountPoint));
    EXPECT_TRUE(GetArchiveFileSystem().IsDirectory(root));
    EXPECT_FALSE(GetArchiveFileSystem().Exists(missing));
    EXPECT_FALSE(GetArchiveFileSystem().Exists(otherArchive));
    FileAccessor file;
    EXPECT_FALSE(file.Open(missing, kFileRead));

    FileListing listing;
    ASSERT_TRUE(GetArchiveFileSystem().Enumerate(mountPoint, listing, false, kFileEnumerateAll));
    std::vector<std::string> paths;
    for (const FileListingEntry& entry : listing)
        paths.push_back(entry.path.c_str());
    std::vector<std::string> expected;
    for (size_t i = 0; i < m_Sources.size(); ++i)
        expected.push_back(EntryPath(m_Sources, i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, paths);
}

TEST_F(ArchiveFileSystemTest, SeeksAndRefusesWrites)
{
    std::string path = EntryPath(m_Sources, 0);
    const std::string& bytes = m_Sources[0].bytes;
    FileRecord record(path);
    FileAccessor file;
    ASSERT_TRUE(file.Open(record, kFileRead));
    EXPECT_EQ(bytes.size(), file.Size());
    struct Move
    {
        int64_t offset;
        FileSeekOrigin origin;
        bool ok;
        uint64_t position;
    };
    const Move moves[] = {
        {5000, kFileSeekBegin, true, 5000},
        {100, kFileSeekCurrent, true, 5100},
        {-6000, kFileSeekCurrent, false, 5100},
        {10, kFileSeekEnd, true, bytes.size() - 10},
        {static_cast<int64_t>(bytes.size()) + 1, kFileSeekEnd, false, bytes.size() - 10},
        {INT64_MIN, kFileSeekEnd, false, bytes.size() - 10},
        {INT64_MAX, kFileSeekCurrent, false, bytes.size() - 10},
    };
    for (const Move& move : moves)
    {
        EXPECT_EQ(move.ok, file.Seek(move.offset, move.origin)) << move.offset;
        EXPECT_EQ(move.position, file.Position()) << move.offset;
    }
    char tail[64];
    uint64_t read = 0;
    ASSERT_TRUE(file.Read(sizeof(tail), tail, &read));
    EXPECT_EQ(bytes.substr(bytes.size() - 10), std::string(tail, read));
    EXPECT_TRUE(file.Read(sizeof(tail), tail, &read));
    EXPECT_EQ(0u, read);
    ASSERT_TRUE(file.Read(uint64_t(250000), 3, tail, &read));
    EXPECT_EQ(bytes.substr(250000, 3), std::string(tail, read));
    uint64_t written = 1;
    EXPECT_FALSE(file.Write(3, "abc", &written));
    EXPECT_EQ(kFileErrorNotSupported, record.GetError());
    EXPECT_TRUE(file.Close());

    FileRecord other(path);
    EXPECT_FALSE(file.Open(other, kFileReadWrite));
    EXPECT_EQ(kFileErrorNotSupported, other.GetError());
}

// Files open on an archive keep reading after it is unmounted; new opens fail; a second archive of
// the same directory name is refused while the first is mounted.
TEST_F(ArchiveFileSystemTest, UnmountKeepsOpenFilesReadable)
{
    std::string path = EntryPath(m_Sources, 1);
    FileRecord record(path);
    FileAccessor file;
    ASSERT_TRUE(file.Open(record, kFileRead));

    ArchiveStorageReader* twin = ArchiveStorageReader::OpenFile(m_Path, std::string("prefix bytes").size(), 0);
    ASSERT_NE(nullptr, twin);
    {
        LogCapture capture;
        EXPECT_FALSE(GetArchiveFileSystem().Mount(*twin));
        EXPECT_TRUE(capture.Has(FormatString(kArchiveMountPointTaken, GetArchiveMountPoint(*twin).c_str()).c_str(),
                                kLogModeError));
    }

    GetArchiveFileSystem().Unmount(*m_Reader);
    m_Reader->Release();
    m_Reader = nullptr;
    FileRecord after(path);
    FileAccessor closed;
    EXPECT_FALSE(closed.Open(after, kFileRead));
    std::string buffer(m_Sources[1].bytes.size(), '\0');
    uint64_t read = 0;
    EXPECT_TRUE(file.Read(uint64_t(0), buffer.size(), buffer.data(), &read));
    EXPECT_EQ(m_Sources[1].bytes, buffer);
    EXPECT_TRUE(file.Close());

    EXPECT_TRUE(GetArchiveFileSystem().Mount(*twin));
    EXPECT_EQ(m_Sources[1].bytes, ReadThroughAccessor(path, 100000));
    m_Reader = twin;
}

// The asynchronous reader and the serialized files' block cacher read "archive:/" paths like any other.
TEST_F(ArchiveFileSystemTest, ReadsThroughTheAsyncReaderAndTheFileCacher)
{
    std::string path = EntryPath(m_Sources, 0);
    const std::string& bytes = m_Sources[0].bytes;
    AsyncReadManager manager;
    std::string buffer(70000, '\0');
    AsyncReadRequest request;
    request.path = path.c_str();
    request.buffer = buffer.data();
    request.size = buffer.size();
    request.offset = 123456;
    manager.Request(request);
    manager.WaitForRequest(request);
    EXPECT_EQ(kAsyncReadComplete, request.GetStatus());
    EXPECT_EQ(bytes.substr(123456, 70000), buffer);
    request.offset = bytes.size() - 10;
    manager.ReadSynchronously(request);
    EXPECT_EQ(kAsyncReadFailed, request.GetStatus()) << "fewer bytes than asked";
    manager.CloseCachedFile(request.path);

    FileCacherRead cacher(kMemFile, path.c_str(), FileCacherRead::kSerializedFileBlockSize, false);
    EXPECT_EQ(bytes.size(), cacher.GetFileSize());
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    ASSERT_TRUE(cacher.LockBlock(3, begin, end));
    const uint64_t start = 3 * FileCacherRead::kSerializedFileBlockSize;
    EXPECT_EQ(bytes.substr(start, end - begin), std::string(reinterpret_cast<char*>(begin), end - begin));
    cacher.UnlockBlock(3);
}

// Four threads read every entry at once, in different piece sizes and orders, through their own files
// of the same archive: every byte is the source's. Small blocks of mixed kinds keep the four cache slots
// contended.
TEST_F(ArchiveFileSystemTest, FourThreadsReadIdenticalBytes)
{
    const uint64_t pieces[] = {65536, 999, 16384, 4097};
    std::vector<std::string> failures(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
            {
                for (size_t k = 0; k < m_Sources.size(); ++k)
                {
                    size_t i = (k + t) % m_Sources.size();
                    std::string got = ReadThroughAccessor(EntryPath(m_Sources, i), pieces[(t + round) % 4]);
                    if (got != m_Sources[i].bytes)
                        failures[t] += "entry " + m_Sources[i].name + " differs; ";
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ("", failures[t]) << "thread " << t;
}
} // namespace ArchiveFileSystemTestsLocal
