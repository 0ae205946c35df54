#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "PlatformDependent/rUdevoRuzuza/UserDefaultsFormat.h"
#include "PlatformDependent/rUdevoRuzuza/UserDefaultsStore.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"

namespace
{
std::string CorpusPath(const char* name)
{
    return (std::filesystem::path(__FILE__).parent_path() / "Corpus" / "UserDefaults" / name).string();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

UserDefaultsValue Value(UserDefaultsKind kind, uint8_t flags, int64_t integer, double number,
                        const char* text)
{
    UserDefaultsValue value;
    value.kind = kind;
    value.flags = flags;
    value.integer = integer;
    value.single = static_cast<float>(number);
    value.number = number;
    value.text = text;
    return value;
}

// The entries of Corpus/UserDefaults/valid-basic.bin, written by MakeUserDefaultsCorpus.py.
UserDefaultsEntries BasicEntries()
{
    UserDefaultsEntries entries;
    entries["device_id"] = Value(kUserDefaultsString, 0, 0, 0, "A1B2");
    entries["level"] = Value(kUserDefaultsInteger, kUserDefaultsPlayerPref, -1, 0, "");
    entries["other.wide"] = Value(kUserDefaultsInteger, 0, 0x123456789LL, 0, "");
    entries["other_double"] = Value(kUserDefaultsDouble, 0, 0, 0.25, "");
    entries["volume"] = Value(kUserDefaultsFloat, kUserDefaultsPlayerPref, 0, 0.5, "");
    entries["\xe5\x90\x8d\xe5\x89\x8d"] =
        Value(kUserDefaultsString, kUserDefaultsPlayerPref, 0, 0, "\xc3\xa9t\xc3\xa9");
    return entries;
}

TEST(UserDefaultsFormat, ReadsAndWritesTheFilesOfAnIndependentEncoder)
{
    UserDefaultsEntries entries;
    std::string error;
    const std::string basic = ReadFile(CorpusPath("valid-basic.bin"));
    ASSERT_FALSE(basic.empty());
    ASSERT_TRUE(ReadUserDefaultsFile(basic, entries, error)) << error;
    EXPECT_EQ(BasicEntries(), entries);
    EXPECT_EQ(basic, WriteUserDefaultsFile(BasicEntries()));
    EXPECT_EQ(ReadFile(CorpusPath("valid-empty.bin")), WriteUserDefaultsFile({}));
    ASSERT_TRUE(ReadUserDefaultsFile(ReadFile(CorpusPath("valid-empty-key.bin")), entries, error)) << error;
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(7, entries[""].integer);
}

TEST(UserDefaultsFormat, DamagedFilesAreRefusedWithAReason)
{
    struct Case
    {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"bad-checksum.bin", "checksum"},
        {"bad-count.bin", "entry count"},
        {"bad-key-length.bin", "key length"},
        {"bad-string-length.bin", "string length"},
        {"bad-kind.bin", "unknown kind"},
        {"bad-flags.bin", "unknown flags"},
        {"bad-utf8-key.bin", "not valid text"},
        {"bad-duplicate.bin", "twice"},
        {"bad-trailing.bin", "follow the last"},
        {"bad-truncated.bin", "checksum"},
        {"bad-magic.bin", "magic"},
        {"bad-version.bin", "version"},
    };
    for (const Case& c : cases)
    {
        const std::string bytes = ReadFile(CorpusPath(c.file));
        ASSERT_FALSE(bytes.empty()) << c.file;
        UserDefaultsEntries entries = BasicEntries();
        std::string error;
        EXPECT_FALSE(ReadUserDefaultsFile(bytes, entries, error)) << c.file;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.file << ": " << error;
        EXPECT_TRUE(entries.empty()) << c.file;
    }
}

TEST(UserDefaultsFormat, EveryTruncationAndEveryFlippedByteIsRefused)
{
    const std::string bytes = WriteUserDefaultsFile(BasicEntries());
    UserDefaultsEntries entries;
    std::string error;
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(ReadUserDefaultsFile(std::string_view(bytes).substr(0, length), entries, error))
            << length;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::string damaged = bytes;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x10);
        EXPECT_FALSE(ReadUserDefaultsFile(damaged, entries, error)) << i;
    }
}

TEST(UserDefaultsFormat, OnlyStorableKeysAndValues)
{
    struct Case
    {
        std::string key;
        std::string text;
        bool storable;
    };
    const Case cases[] = {
        {"plain", "text", true},
        {"", "", true},
        {"bad\xff", "text", false},
        {"key", "bad\xc0\xaf", false},
        {std::string("nul\0key", 7), "text", false},
        {std::string(UserDefaultsFormat::kMaxKeyLength, 'k'), "", true},
        {std::string(UserDefaultsFormat::kMaxKeyLength + 1, 'k'), "", false},
    };
    for (const Case& c : cases)
    {
        UserDefaultsValue value = Value(kUserDefaultsString, 0, 0, 0, c.text.c_str());
        value.text = c.text;
        EXPECT_EQ(c.storable, IsStorableUserDefault(c.key, value)) << c.key.substr(0, 16);
    }
}

class UserDefaultsStoreTest : public ::testing::Test
{
  protected:
    std::string StorePath() const { return m_Folder.Path() + "/prefs/user-defaults"; }
    TemporaryDirectory m_Folder;
};

TEST_F(UserDefaultsStoreTest, SyncWritesAtomicallyAndOnlyWhatIsSet)
{
    UserDefaultsStore store;
    store.Open(StorePath());
    EXPECT_TRUE(store.Set("a", Value(kUserDefaultsInteger, 0, 5, 0, "")));
    // Not synced: a fresh store sees nothing.
    UserDefaultsStore other;
    other.Open(StorePath());
    EXPECT_FALSE(other.Has("a"));
    ASSERT_TRUE(store.Sync());
    EXPECT_FALSE(std::filesystem::exists(StorePath() + ".tmp"));
    other.Open(StorePath());
    UserDefaultsValue value;
    ASSERT_TRUE(other.Find("a", value));
    EXPECT_EQ(5, value.integer);
}

TEST_F(UserDefaultsStoreTest, AnInterruptedWriteLeavesTheStoreWhole)
{
    UserDefaultsStore store;
    store.Open(StorePath());
    store.Set("kept", Value(kUserDefaultsInteger, 0, 1, 0, ""));
    ASSERT_TRUE(store.Sync());
    // A write that died before its rename leaves only a partial temporary file behind.
    std::ofstream(StorePath() + ".tmp", std::ios::binary) << "VUDF\x01";
    UserDefaultsStore reopened;
    LogCapture capture(LogCapture::kCaptureConsole);
    reopened.Open(StorePath());
    EXPECT_TRUE(reopened.Has("kept"));
    EXPECT_EQ(0u, capture.Size());
    // A write that fails (its temporary file cannot be made) keeps the old file and the pending value.
    store.Set("pending", Value(kUserDefaultsInteger, 0, 2, 0, ""));
    std::filesystem::remove(StorePath() + ".tmp");
    ASSERT_EQ(0, symlink("/nonexistent/velmo/folder/x", (StorePath() + ".tmp").c_str()));
    EXPECT_FALSE(store.Sync());
    EXPECT_TRUE(capture.Has("cannot write the store file"));
    reopened.Open(StorePath());
    EXPECT_TRUE(reopened.Has("kept"));
    EXPECT_FALSE(reopened.Has("pending"));
    std::filesystem::remove(StorePath() + ".tmp");
    EXPECT_TRUE(store.Sync());
    reopened.Open(StorePath());
    EXPECT_TRUE(reopened.Has("pending"));
}

TEST_F(UserDefaultsStoreTest, DamagedFilesGiveAMessageAndAnEmptyStore)
{
    const char* files[] = {"bad-checksum.bin", "bad-count.bin", "bad-string-length.bin", "bad-truncated.bin"};
    for (const char* file : files)
    {
        std::filesystem::create_directories(m_Folder.Path() + "/prefs");
        std::filesystem::copy_file(CorpusPath(file), StorePath(),
                                   std::filesystem::copy_options::overwrite_existing);
        UserDefaultsStore store;
        LogCapture capture(LogCapture::kCaptureConsole);
        store.Open(StorePath());
        EXPECT_TRUE(store.GetKeys().empty()) << file;
        EXPECT_TRUE(capture.Has("cannot be read", kLogModeError)) << file;
        // The damaged file is kept aside; the store writes a fresh one.
        EXPECT_EQ(ReadFile(CorpusPath(file)), ReadFile(StorePath() + ".damaged")) << file;
        store.Set("fresh", Value(kUserDefaultsInteger, 0, 1, 0, ""));
        EXPECT_TRUE(store.Sync()) << file;
        UserDefaultsStore reopened;
        reopened.Open(StorePath());
        EXPECT_TRUE(reopened.Has("fresh")) << file;
    }
}

TEST_F(UserDefaultsStoreTest, AnOversizedFileIsRefusedWithoutReadingItAll)
{
    std::filesystem::create_directories(m_Folder.Path() + "/prefs");
    {
        std::ofstream(StorePath(), std::ios::binary) << "VUDF";
    }
    std::filesystem::resize_file(StorePath(), UserDefaultsFormat::kMaxFileSize + 1); // sparse
    UserDefaultsStore store;
    LogCapture capture(LogCapture::kCaptureConsole);
    store.Open(StorePath());
    EXPECT_TRUE(store.GetKeys().empty());
    EXPECT_TRUE(capture.Has("larger than the store allows"));
}

TEST_F(UserDefaultsStoreTest, AnUnreadableFileIsNeverOverwritten)
{
    // A directory where the file should be: it opens but cannot be read.
    std::filesystem::create_directories(StorePath());
    std::ofstream(StorePath() + "/inside") << "x";
    UserDefaultsStore store;
    LogCapture capture(LogCapture::kCaptureConsole);
    store.Open(StorePath());
    EXPECT_TRUE(capture.Has("cannot be read"));
    EXPECT_TRUE(store.Set("b", Value(kUserDefaultsInteger, 0, 1, 0, "")));
    EXPECT_FALSE(store.Sync());
    EXPECT_TRUE(capture.Has("not writing over the unreadable store file"));
    EXPECT_TRUE(std::filesystem::exists(StorePath() + "/inside"));
}
TEST_F(UserDefaultsStoreTest, WritersAndSyncsOnSeveralThreads)
{
    UserDefaultsStore store;
    store.Open(StorePath());
    constexpr int kThreads = 4;
    constexpr int kKeys = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&store, t]
            {
                for (int k = 0; k < kKeys; ++k)
                {
                    const std::string key = "t" + std::to_string(t) + "." + std::to_string(k);
                    store.Set(key, Value(kUserDefaultsInteger, 0, k, 0, ""));
                    UserDefaultsValue value;
                    EXPECT_TRUE(store.Find(key, value));
                    if (k % 50 == 0)
                    {
                        EXPECT_TRUE(store.Sync());
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(store.Sync());
    UserDefaultsStore reopened;
    reopened.Open(StorePath());
    EXPECT_EQ(static_cast<size_t>(kThreads * kKeys), reopened.GetKeys().size());
    UserDefaultsValue value;
    ASSERT_TRUE(reopened.Find("t3.199", value));
    EXPECT_EQ(199, value.integer);
}
} // namespace
