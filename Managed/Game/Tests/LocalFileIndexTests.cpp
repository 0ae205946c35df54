// The five-field file list (lists made with Python's bz2, the checksum against Python's zlib) and the local
// file index over its database (rows checked with the sqlite3 tool, the resolution table).
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Managed/Game/Files/FileList.h"
#include "Managed/Game/Files/LocalFileIndex.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Runtime/Testing/CommandOutput.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
namespace fs = std::filesystem;
using VelmoGame::FileList;
using VelmoGame::FileListEntry;
using VelmoGame::LocalFileIndex;
using VelmoGame::StoragePaths;

std::string Python(const std::string& program, const std::string& arguments = "")
{
    bool ok = false;
    const std::string out = CommandOutput("python3 -c '" + program + "' " + arguments + " 2>&1", &ok);
    EXPECT_TRUE(ok) << program << "\n" << out;
    return out;
}

TEST(FileListTest, ReadsLinesOfFiveFields)
{
    LogCapture capture;
    const std::string text = "ui|bundles/ui.bundle|1024|3735928559|5\r\n"
                             "\n"
                             "lua|lua.zip|77|12|0\r"
                             "four|fields|1|2\n"
                             "six|f|1|2|3|4\n"
                             "ui|elsewhere|1|2|3\n"
                             "\r\n"
                             "bad|size|1x|2|3\n"
                             "big|size|2147483648|2|3\n"
                             "neg|p|-1|x|-2147483648\r\n"
                             "last|no/end|9|0|9";
    const std::vector<FileListEntry> expected = {
        {"ui", "bundles/ui.bundle", 1024, "3735928559", 5},
        {"lua", "lua.zip", 77, "12", 0},
        {"neg", "p", -1, "x", -2147483647 - 1},
        {"last", "no/end", 9, "0", 9},
    };
    EXPECT_EQ(FileList::ParseText(text), expected);
    EXPECT_EQ(capture.Count("the name ui is listed again on line 6; the first line stays"), 1)
        << capture.Messages();
    EXPECT_EQ(capture.Count("not a number"), 2) << capture.Messages();
    EXPECT_TRUE(FileList::ParseText("").empty());
    EXPECT_EQ(FileList::ParseText(FileList::Format(expected)), expected);
}

TEST(FileListTest, CompressedListsOfPythonBz2AndTheChecksum)
{
    // Python writes the compressed list and prints the checksum of each line's bytes as the list's
    // maker defines it: zlib's crc32 without its final inversion.
    const std::string folder = fs::temp_directory_path() / ("file-list-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string out =
        Python("import bz2, sys, zlib\n"
               "samples = [b\"\", b\"a\", b\"The quick brown fox jumps over the lazy dog\", "
               "bytes(range(256)) * 300]\n"
               "lines = [\"f%d|dir/f%d.bin|%d|%d|%d\" % (i, i, len(s), zlib.crc32(s) ^ 0xFFFFFFFF, 3 - i)"
               " for i, s in enumerate(samples)]\n"
               "open(sys.argv[1], \"wb\").write(bz2.compress((\"\\r\\n\".join(lines)).encode()))\n"
               "print(\"\\n\".join(l.split(\"|\")[3] for l in lines))\n",
               folder + "/list.bz2");
    std::ifstream in(folder + "/list.bz2", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(folder);

    std::vector<std::vector<uint8_t>> samples = {{}, {'a'}};
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    samples.emplace_back(fox.begin(), fox.end());
    samples.emplace_back();
    for (int round = 0; round < 300; ++round)
        for (int i = 0; i < 256; ++i)
            samples.back().push_back(static_cast<uint8_t>(i));

    const std::optional<std::vector<FileListEntry>> entries =
        FileList::ParseCompressed(bytes.data(), bytes.size());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), samples.size());
    std::string checksums;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const FileListEntry& entry = (*entries)[i];
        EXPECT_EQ(entry.name, "f" + std::to_string(i));
        EXPECT_EQ(entry.size, static_cast<int32_t>(samples[i].size()));
        EXPECT_EQ(entry.priority, 3 - static_cast<int32_t>(i));
        EXPECT_EQ(entry.checksum, FileList::ChecksumText(samples[i].data(), samples[i].size()));
        checksums += entry.checksum + "\n";
    }
    EXPECT_EQ(checksums, out);
    EXPECT_EQ(FileList::Checksum(nullptr, 0), 0xFFFFFFFFu) << "no bytes: the register's start";

    LogCapture capture;
    const uint8_t junk[] = {'B', 'Z', 'h', '9', 1, 2, 3};
    EXPECT_FALSE(FileList::ParseCompressed(junk, sizeof(junk)));
}

TEST(FileListTest, MakerListsAFolderAsPythonReadsIt)
{
    const fs::path folder = fs::temp_directory_path() / ("file-list-maker-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "content/bundles/deep");
    fs::create_directories(folder / "content/empty");
    std::ofstream(folder / "content/a.txt", std::ios::binary) << "alpha";
    std::ofstream(folder / "content/bundles/ui.bundle", std::ios::binary) << std::string(200000, 'u');
    std::ofstream(folder / "content/bundles/deep/z.bin", std::ios::binary);
    std::string error;
    const std::optional<std::vector<FileListEntry>> entries =
        FileList::Scan((folder / "content").string(), 7, &error);
    ASSERT_TRUE(entries) << error;
    ASSERT_TRUE(FileList::WriteCompressed(*entries, (folder / "list.bz2").string(), &error)) << error;

    // Python reads the list back and checks every line against the file it names.
    const std::string out = Python(
        "import bz2, os, sys, zlib\n"
        "root = sys.argv[1]\n"
        "for line in bz2.decompress(open(sys.argv[2], \"rb\").read()).decode().splitlines():\n"
        "    name, path, size, crc, priority = line.split(\"|\")\n"
        "    data = open(os.path.join(root, path), \"rb\").read()\n"
        "    print(name, len(data) == int(size), zlib.crc32(data) ^ 0xFFFFFFFF == int(crc), priority)\n",
        (folder / "content").string() + " " + (folder / "list.bz2").string());
    EXPECT_EQ(out, "a.txt True True 7\n"
                   "bundles/deep/z.bin True True 7\n"
                   "bundles/ui.bundle True True 7\n");
    EXPECT_FALSE(FileList::Scan((folder / "missing").string(), 0, &error));
    EXPECT_FALSE(error.empty());
    std::ofstream(folder / "content/bad|name", std::ios::binary) << "x";
    EXPECT_FALSE(FileList::Scan((folder / "content").string(), 0, &error));
    EXPECT_NE(error.find("cannot stand in the list"), std::string::npos) << error;
    fs::remove_all(folder);
}

class LocalFileIndexTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("local-file-index-" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "StreamingAssets");
        fs::create_directories(m_Folder / "Persistent");
        StoragePaths::SetDataPath(m_Folder.string());
        StoragePaths::SetPersistentPath((m_Folder / "Persistent").string());
        LocalFileIndex::ResetInstance();
    }
    void TearDown() override
    {
        LocalFileIndex::ResetInstance();
        StoragePaths::SetDataPath("");
        StoragePaths::SetPersistentPath("");
        fs::remove_all(m_Folder);
    }
    // The shipped list, compressed by Python's bz2.
    void WriteShippedList(const std::string& text) const
    {
        std::ofstream((m_Folder / "list.txt").string(), std::ios::binary) << text;
        Python("import bz2, sys; open(sys.argv[2], \"wb\").write(bz2.compress(open(sys.argv[1], "
               "\"rb\").read()))",
               (m_Folder / "list.txt").string() + " " + LocalFileIndex::Instance().ListPath());
    }
    std::string Rows() const
    {
        bool ok = false;
        const std::string out =
            CommandOutput("sqlite3 -separator '|' " + LocalFileIndex::Instance().DatabasePath() +
                              " 'SELECT name, path, checksum, root FROM downloaded_files "
                              "ORDER BY name' 2>&1",
                          &ok);
        EXPECT_TRUE(ok) << out;
        return out;
    }

    fs::path m_Folder;
};

TEST_F(LocalFileIndexTest, ResolvesDownloadedThenShippedThenByName)
{
    LocalFileIndex& index = LocalFileIndex::Instance();
    const std::string streaming = StoragePaths::StreamingRoot();
    const std::string persistent = StoragePaths::PersistentRoot();
    EXPECT_EQ(streaming, (m_Folder / "StreamingAssets").string() + "/");

    WriteShippedList("a|bundles/a.b|10|111|1\n"
                     "b|bundles/b.b|10|222|1\n"
                     "c|bundles/c.b|10|333|1\n"
                     "a|bundles/dup.b|10|999|1\n");
    {
        LogCapture capture;
        index.LoadShippedList();
        EXPECT_EQ(capture.Count("listed again"), 1) << capture.Messages();
    }
    index.OpenDatabase();
    ASSERT_TRUE(index.IsDatabaseOpen());
    EXPECT_TRUE(index.Record("a", "dl/a.b", "444", 1));
    EXPECT_TRUE(index.Record("b", "other/b.b", "555", 0));
    index.ClearResolved();

    const struct
    {
        const char* name;
        std::string path;
        std::optional<std::string> checksum;
    } cases[] = {
        {"a", persistent + "dl/a.b", "444"},     // a downloaded copy wins over the shipped one
        {"b", streaming + "other/b.b", "555"},   // a row with root flag 0 lies under the read-only folder
        {"c", streaming + "bundles/c.b", "333"}, // shipped only
        {"d", streaming + "d", std::nullopt},    // neither
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(index.Resolve(c.name), c.path) << c.name;
        EXPECT_EQ(index.GetChecksum(c.name), c.checksum) << c.name;
    }
    // A name in neither place is not remembered: a later record takes effect at once.
    EXPECT_TRUE(index.Record("d", "dl/d.b", "666", 2));
    EXPECT_EQ(index.Resolve("d"), persistent + "dl/d.b");
    EXPECT_EQ(Rows(), "a|dl/a.b|444|1\nb|other/b.b|555|0\nd|dl/d.b|666|2\n");

    // A second row of a name replaces the first.
    EXPECT_TRUE(index.Record("a", "dl/a2.b", "777", 1));
    EXPECT_EQ(Rows(), "a|dl/a2.b|777|1\nb|other/b.b|555|0\nd|dl/d.b|666|2\n");

    // The rows outlive the process's index; emptying the table leaves the shipped answers.
    LocalFileIndex::ResetInstance();
    LocalFileIndex& again = LocalFileIndex::Instance();
    again.LoadShippedList();
    again.OpenDatabase();
    EXPECT_EQ(again.Resolve("a"), persistent + "dl/a2.b");
    again.ClearDatabase();
    EXPECT_EQ(Rows(), "");
    again.ClearResolved();
    EXPECT_EQ(again.Resolve("a"), streaming + "bundles/a.b");
    EXPECT_EQ(again.GetChecksum("a"), "111");
}

TEST_F(LocalFileIndexTest, ValuesNeverBecomeStatementText)
{
    LocalFileIndex& index = LocalFileIndex::Instance();
    index.OpenDatabase();
    const std::string name = "x'); DROP TABLE downloaded_files; --";
    const std::string path = "it's \"quoted\" | piped";
    EXPECT_TRUE(index.Record(name, path, "1' OR '1'='1", 1));
    EXPECT_TRUE(index.Record("plain", "p", "2", 1));
    index.ClearResolved();
    EXPECT_EQ(index.Resolve(name), StoragePaths::PersistentRoot() + path);
    EXPECT_EQ(index.GetChecksum(name), "1' OR '1'='1");
    EXPECT_EQ(index.GetChecksum("plain' OR '1'='1"), std::nullopt);
    EXPECT_EQ(Rows(), "plain|p|2|1\n" + name + "|" + path + "|1' OR '1'='1|1\n");
}

TEST_F(LocalFileIndexTest, WithoutListOrDatabase)
{
    LocalFileIndex& index = LocalFileIndex::Instance();
    index.LoadShippedList(); // no list file: nothing shipped
    EXPECT_EQ(index.Resolve("a"), StoragePaths::StreamingRoot() + "a");
    EXPECT_FALSE(index.Record("a", "dl/a", "1", 1)) << "no database to remember it in";
    EXPECT_EQ(index.Resolve("a"), StoragePaths::PersistentRoot() + "dl/a") << "remembered for this run";
    EXPECT_EQ(index.GetChecksum("a"), std::nullopt);

    // A damaged list leaves what the index held.
    WriteShippedList("b|bundles/b|1|2|3\n");
    index.LoadShippedList();
    std::ofstream(index.ListPath(), std::ios::binary) << "BZh9 not really";
    LogCapture capture;
    index.LoadShippedList();
    EXPECT_EQ(capture.Count("cannot decompress"), 1) << capture.Messages();
    EXPECT_EQ(index.Resolve("b"), StoragePaths::StreamingRoot() + "bundles/b");

    // A database that cannot be opened (its path is a folder) is reported and stays closed.
    fs::create_directories(index.DatabasePath());
    index.OpenDatabase();
    EXPECT_FALSE(index.IsDatabaseOpen());
    EXPECT_GE(capture.Count("LocalDb"), 1) << capture.Messages();
}
} // namespace
