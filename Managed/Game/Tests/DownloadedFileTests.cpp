// A downloaded file takes its place only when its length and checksum match the list; otherwise the
// current copy stays and no temporary file is left. Checksums come from Python's zlib.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Managed/Game/Download/DownloadedFile.h"
#include "Runtime/Testing/CommandOutput.h"

namespace
{
namespace fs = std::filesystem;
using VelmoGame::DownloadedFile;

TEST(DownloadedFileTest, AnnouncedLengths)
{
    const struct
    {
        int64_t announced;
        int32_t listed;
        bool accepted;
    } cases[] = {
        {100, 100, true},
        {99, 100, false},
        {101, 100, false},
        {0, 0, false},
        {-1, -1, false},
        {DownloadedFile::kMaxFileSize, static_cast<int32_t>(DownloadedFile::kMaxFileSize), true},
        {DownloadedFile::kMaxFileSize + 1, static_cast<int32_t>(DownloadedFile::kMaxFileSize + 1), false},
        {-1, 100, false},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_EQ(DownloadedFile::AcceptsLength(c.announced, c.listed, &error), c.accepted)
            << c.announced << " / " << c.listed;
        EXPECT_EQ(error.empty(), c.accepted) << error;
    }
}

TEST(DownloadedFileTest, ReplacesOnlyAfterTheChecksumMatched)
{
    const fs::path folder = fs::temp_directory_path() / ("downloaded-file-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const std::string body = "new bundle bytes";
    bool ok = false;
    const std::string checksum = CommandOutput(
        "python3 -c 'import zlib; print(zlib.crc32(b\"" + body + "\") ^ 0xFFFFFFFF, end=\"\")'", &ok);
    ASSERT_TRUE(ok) << checksum;
    const std::string path = (folder / "bundles/ui.bundle").string();
    auto contents = [&]
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
    const int32_t size = static_cast<int32_t>(body.size());

    std::string error;
    ASSERT_TRUE(DownloadedFile::Commit(path, bytes, body.size(), size, checksum, &error)) << error;
    EXPECT_EQ(contents(), body) << "the parent folders are made";

    std::ofstream(path, std::ios::binary) << "the good old copy";
    const struct
    {
        const char* what;
        size_t length;
        int32_t listed;
        std::string checksum;
        std::string error;
    } failures[] = {
        {"wrong checksum", body.size(), size, "12345", "the checksum is " + checksum},
        {"truncated body", body.size() - 3, size, checksum, "announces"},
        {"listed size 0", body.size(), 0, checksum, "listed size 0"},
    };
    for (const auto& f : failures)
    {
        EXPECT_FALSE(DownloadedFile::Commit(path, bytes, f.length, f.listed, f.checksum, &error)) << f.what;
        EXPECT_NE(error.find(f.error), std::string::npos) << f.what << ": " << error;
        EXPECT_EQ(contents(), "the good old copy") << f.what;
        EXPECT_FALSE(fs::exists(DownloadedFile::TemporaryPath(path))) << f.what;
    }
    // A target that cannot be replaced (a folder stands there) fails without a trace.
    const std::string blocked = (folder / "blocked").string();
    fs::create_directories(fs::path(blocked) / "inside");
    EXPECT_FALSE(DownloadedFile::Commit(blocked, bytes, body.size(), size, checksum, &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(DownloadedFile::TemporaryPath(blocked)));
    fs::remove_all(folder);
}
} // namespace
