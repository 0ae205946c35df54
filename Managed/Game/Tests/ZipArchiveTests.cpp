// Zip archives and bzip2 byte arrays against independent tools: our archives read by `unzip -P` and
// Python's zipfile, archives of `zip -P` and of zipfile read by ours, unsafe entry names, declared sizes,
// and bzip2 against Python's bz2.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "Managed/Game/Tools/GameTools.h"
#include "Managed/Game/Tools/ZipArchiveHelpers.h"
#include "Runtime/Testing/CommandOutput.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
namespace fs = std::filesystem;
using VelmoGame::ZipArchive;
using VelmoGame::ZipArchiveHelpers;

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size, uint32_t seed)
{
    Bytes bytes(size);
    uint32_t state = seed;
    for (uint8_t& b : bytes)
    {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string Md5(const Bytes& bytes)
{
    return VelmoGame::GameTools::Md5Hex(bytes.data(), static_cast<int32_t>(bytes.size()));
}

class ZipArchiveTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Folder =
            fs::temp_directory_path() / ("zip-archive-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    std::string PathOf(const std::string& relative) const { return (m_Folder / relative).string(); }
    void Write(const std::string& relative, const Bytes& bytes) const
    {
        fs::create_directories((m_Folder / relative).parent_path());
        std::ofstream out(m_Folder / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs the Python reference; fails the test when it does not exit with 0.
    std::string Reference(const std::string& arguments) const
    {
        const std::string script = (fs::path(__FILE__).parent_path() / "zip_reference.py").string();
        bool ok = false;
        const std::string out = CommandOutput("python3 " + script + " " + arguments + " 2>&1", &ok);
        EXPECT_TRUE(ok) << arguments << "\n" << out;
        return out;
    }
    // Makes an archive with Python's zipfile: (name, method, data) per entry.
    struct Entry
    {
        std::string name;
        int method;
        Bytes data;
    };
    Bytes MakeWithZipfile(const std::string& archive, const std::vector<Entry>& entries) const
    {
        std::ostringstream spec;
        spec << "[";
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const std::string file = PathOf("spec-data-" + std::to_string(i));
            Write("spec-data-" + std::to_string(i), entries[i].data);
            std::string name;
            for (char c : entries[i].name)
                name += c == '\\' ? std::string("\\\\") : std::string(1, c);
            spec << (i ? "," : "") << "{\"name\":\"" << name << "\",\"method\":" << entries[i].method
                 << ",\"file\":\"" << file << "\"}";
        }
        spec << "]";
        Write("spec.json", TextBytes(spec.str()));
        Reference("make " + PathOf(archive) + " " + PathOf("spec.json"));
        return Read(PathOf(archive));
    }
    // Every regular file under a folder: relative path -> bytes.
    static std::map<std::string, Bytes> Tree(const fs::path& root)
    {
        std::map<std::string, Bytes> files;
        for (const fs::directory_entry& item : fs::recursive_directory_iterator(root))
            if (item.is_regular_file())
                files[fs::relative(item.path(), root).generic_string()] = Read(item.path());
        return files;
    }
    // The sample tree: two files (one with a non-ASCII name), a subfolder with a larger file, an empty
    // folder.
    void MakeSampleTree() const
    {
        Write("src/top/a.txt", TextBytes("alpha\n"));
        Write("src/top/\xC3\xBC.txt", TextBytes("umlaut name\n"));
        Write("src/top/sub/b.bin", Pattern(100000, 7));
        fs::create_directories(m_Folder / "src/top/empty");
    }

    fs::path m_Folder;
};

TEST_F(ZipArchiveTest, OurArchivesAreReadByZipfileAndUnzip)
{
    MakeSampleTree();
    for (const std::string password : {"", "s3cret"})
    {
        SCOPED_TRACE("password '" + password + "'");
        const std::string archive = PathOf("ours.zip");
        ASSERT_TRUE(ZipArchiveHelpers::ZipDirectory(PathOf("src/top"), archive, password));
        // Entry order: the folder, its files, then each subfolder with its own; names UTF-8 and flagged
        // so; files deflated, folders stored.
        const std::string expected = "top/\t0\t1\t" + Md5({}) + "\n" + "top/a.txt\t8\t1\t" +
                                     Md5(TextBytes("alpha\n")) + "\n" + "top/\xC3\xBC.txt\t8\t1\t" +
                                     Md5(TextBytes("umlaut name\n")) + "\n" + "top/empty/\t0\t1\t" + Md5({}) +
                                     "\n" + "top/sub/\t0\t1\t" + Md5({}) + "\n" + "top/sub/b.bin\t8\t1\t" +
                                     Md5(Pattern(100000, 7)) + "\n";
        EXPECT_EQ(Reference("list " + archive + (password.empty() ? "" : " " + password)), expected);

        fs::remove_all(m_Folder / "unzipped");
        bool ok = false;
        const std::string out =
            CommandOutput("LC_ALL=C.UTF-8 unzip -q" + (password.empty() ? "" : " -P " + password) + " " +
                              archive + " -d " + PathOf("unzipped") + " 2>&1",
                          &ok);
        ASSERT_TRUE(ok) << out;
        EXPECT_EQ(Tree(m_Folder / "unzipped/top"), Tree(m_Folder / "src/top"));
        EXPECT_TRUE(fs::is_directory(m_Folder / "unzipped/top/empty"));
        if (!password.empty())
        {
            CommandOutput("unzip -q -o -P wrong " + archive + " -d " + PathOf("wrong") + " 2>&1", &ok);
            EXPECT_FALSE(ok) << "the data is encrypted";
        }
    }
}

TEST_F(ZipArchiveTest, ZipToolArchivesUnpackWithTheirPassword)
{
    MakeSampleTree();
    bool ok = false;
    const std::string out =
        CommandOutput("cd " + PathOf("src") + " && zip -q -r -P pw " + PathOf("tool.zip") + " top 2>&1", &ok);
    ASSERT_TRUE(ok) << out;

    EXPECT_TRUE(ZipArchiveHelpers::Unzip(PathOf("tool.zip"), PathOf("good"), "pw"));
    EXPECT_EQ(Tree(m_Folder / "good/top"), Tree(m_Folder / "src/top"));

    // A wrong or missing password fails, and a file already in place keeps its bytes.
    for (const std::string password : {"bad", ""})
    {
        SCOPED_TRACE("password '" + password + "'");
        Write("bad/top/a.txt", TextBytes("the old copy"));
        LogCapture capture;
        EXPECT_FALSE(ZipArchiveHelpers::Unzip(PathOf("tool.zip"), PathOf("bad"), password));
        EXPECT_EQ(capture.CountType(kLogTypeError), 1) << capture.Messages();
        EXPECT_EQ(Read(m_Folder / "bad/top/a.txt"), TextBytes("the old copy"));
        for (const auto& [name, bytes] : Tree(m_Folder / "bad"))
            EXPECT_EQ(name.find(".unzipping"), std::string::npos) << name;
    }
    // The same archive in memory, entry by entry.
    std::unique_ptr<ZipArchive> archive = ZipArchiveHelpers::OpenArchive(Read(PathOf("tool.zip")));
    ASSERT_NE(archive, nullptr);
    std::string error;
    EXPECT_EQ(ZipArchiveHelpers::ReadZipEntry(*archive, "top/sub/b.bin", "pw", &error), Pattern(100000, 7))
        << error;
    EXPECT_FALSE(ZipArchiveHelpers::ReadZipEntry(*archive, "top/sub/b.bin", "bad", &error));
    EXPECT_FALSE(ZipArchiveHelpers::ReadZipEntry(*archive, "top/sub/b.bin", "", &error));
    EXPECT_NE(error.find("encrypted"), std::string::npos) << error;
}

TEST_F(ZipArchiveTest, ReadsStoredAndDeflatedEntriesOfZipfile)
{
    const std::vector<Entry> entries = {
        {"stored.txt", 0, TextBytes("kept as it is")},
        {"scripts/main.lua", 8, TextBytes(std::string(3000, 'x') + "print('hi')\n")},
        {"big.bin", 8, Pattern(300000, 3)},
        {"empty", 0, {}},
    };
    std::unique_ptr<ZipArchive> archive = ZipArchiveHelpers::OpenArchive(MakeWithZipfile("py.zip", entries));
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->EntryNames(),
              (std::vector<std::string>{"stored.txt", "scripts/main.lua", "big.bin", "empty"}));
    for (const Entry& entry : entries)
    {
        std::string error;
        EXPECT_EQ(ZipArchiveHelpers::ReadZipEntry(*archive, entry.name, "", &error), entry.data)
            << entry.name << ": " << error;
    }
    // Reading again in another order gives the same bytes (the reader keeps no stale position).
    EXPECT_EQ(ZipArchiveHelpers::ReadZipEntry(*archive, "stored.txt"), entries[0].data);

    std::string error;
    EXPECT_FALSE(ZipArchiveHelpers::ReadZipEntry(*archive, "missing.txt", "", &error));
    EXPECT_NE(error.find("no such entry"), std::string::npos) << error;
    EXPECT_FALSE(ZipArchiveHelpers::ReadZipEntry(*archive, "big.bin", "", &error, 299999));
    EXPECT_NE(error.find("declares 300000 bytes"), std::string::npos) << error;
    EXPECT_TRUE(ZipArchiveHelpers::ReadZipEntry(*archive, "big.bin", "", &error, 300000)) << error;
}

TEST_F(ZipArchiveTest, DamagedOrMisdeclaredEntriesFail)
{
    struct Case
    {
        const char* what;
        int method;
        const char* declared; // a declared size to write over the true one, or null
        bool flipData;
        const char* error;
    } cases[] = {
        {"stored, declared larger than its data", 0, "5000", false, "ends after"},
        {"stored, declared smaller than its data", 0, "100", false, "more data than the 100 bytes"},
        {"deflated, declared larger", 8, "9000", false, "ends after 4000 of 9000"},
        {"deflated, declared smaller", 8, "3999", false, "more data than the 3999 bytes"},
        {"stored, data changed", 0, nullptr, true, "checksum"},
        {"deflated, data changed", 8, nullptr, true, ""},
    };
    // a.bin comes first: its local header is at 0 (declared size at 22), its central record is the first
    // one (declared size at 24).
    const Bytes data = Pattern(4000, 11);
    const Bytes made[2] = {
        MakeWithZipfile("stored.zip", {{"a.bin", 0, data}, {"b.txt", 0, TextBytes("fine")}}),
        MakeWithZipfile("deflated.zip", {{"a.bin", 8, data}, {"b.txt", 0, TextBytes("fine")}}),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = made[c.method == 0 ? 0 : 1];
        if (c.declared != nullptr)
        {
            const uint32_t size = static_cast<uint32_t>(std::stoul(c.declared));
            const std::string text(bytes.begin(), bytes.end());
            const size_t central = text.find("PK\x01\x02");
            ASSERT_NE(central, std::string::npos);
            for (size_t at : {size_t{22}, central + 24})
                for (int i = 0; i < 4; ++i)
                    bytes[at + i] = static_cast<uint8_t>(size >> (8 * i));
        }
        if (c.flipData)
            bytes[30 + 5 + 100] ^= 0x5A; // inside a.bin's data: after the 30-byte header and its name
        std::unique_ptr<ZipArchive> archive = ZipArchiveHelpers::OpenArchive(bytes);
        ASSERT_NE(archive, nullptr);
        std::string error;
        EXPECT_FALSE(ZipArchiveHelpers::ReadZipEntry(*archive, "a.bin", "", &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(ZipArchiveHelpers::ReadZipEntry(*archive, "b.txt"), TextBytes("fine"));
    }
    // Not an archive, or one cut short: no archive object, a reason.
    const Bytes& whole = made[1];
    for (const Bytes& bytes : {Bytes{}, TextBytes("PK not really"), Bytes(whole.begin(), whole.end() - 10)})
    {
        std::string error;
        EXPECT_EQ(ZipArchiveHelpers::OpenArchive(bytes, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(ZipArchiveTest, UnpackingSkipsNamesOutsideTheFolderAndMakesParents)
{
    const std::vector<Entry> entries = {
        {"../evil.txt", 0, TextBytes("e1")},        {"/abs.txt", 0, TextBytes("e2")},
        {"ok/../../evil2.txt", 8, TextBytes("e3")}, {"a\\..\\..\\evil3.txt", 0, TextBytes("e4")},
        {"C:/drive.txt", 0, TextBytes("e5")},       {"ok/../fine.txt", 0, TextBytes("fine")},
        {"deep/er/file.txt", 8, TextBytes("deep")}, {"./dot.txt", 0, TextBytes("dot")},
    };
    const Bytes bytes = MakeWithZipfile("slip.zip", entries);
    fs::remove(PathOf("slip.zip"));
    for (const auto& [name, data] : Tree(m_Folder))
        fs::remove(m_Folder / name);

    LogCapture capture;
    ASSERT_TRUE(ZipArchiveHelpers::UnzipStream(bytes.data(), bytes.size(), PathOf("inner/out"), ""));
    EXPECT_EQ(capture.Count("skipped an entry outside the folder"), 5) << capture.Messages();
    const std::map<std::string, Bytes> expected = {{"inner/out/fine.txt", TextBytes("fine")},
                                                   {"inner/out/deep/er/file.txt", TextBytes("deep")},
                                                   {"inner/out/dot.txt", TextBytes("dot")}};
    EXPECT_EQ(Tree(m_Folder), expected);
    EXPECT_FALSE(fs::exists("/abs.txt") && Read("/abs.txt") == TextBytes("e2"));

    EXPECT_FALSE(ZipArchiveHelpers::UnzipStream(nullptr, 0, PathOf("x"), ""));
    EXPECT_FALSE(ZipArchiveHelpers::UnzipStream(bytes.data(), bytes.size(), "", ""));
}

TEST(ZipEntryNameTest, SafeNames)
{
    const struct
    {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.txt", true},       {"a/b/c.txt", true},     {"a/../b.txt", true}, {"./a", true},
        {"a/b/../../c", true}, {"dir/", true},          {"", false},          {"..", false},
        {"../a", false},       {"a/../../b", false},    {"/etc/x", false},    {"\\x", false},
        {"C:x", false},        {"a\\..\\..\\b", false}, {"a/./../..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZipArchiveHelpers::IsSafeEntryName(c.name), c.safe) << c.name;
}

TEST_F(ZipArchiveTest, FiltersAndPathLists)
{
    MakeSampleTree();
    Write("src/top/skip.tmp", TextBytes("left out"));
    Write("src/single.txt", TextBytes("single"));
    // Leaving out the top folder: an archive without entries, and success.
    const VelmoGame::ZipFilter all = [](const std::string&, bool directory) { return directory; };
    EXPECT_TRUE(ZipArchiveHelpers::ZipDirectory(PathOf("src/top"), PathOf("none.zip"), "", all));
    EXPECT_EQ(Reference("list " + PathOf("none.zip")), "");
    // Leaving out files by name and a subfolder.
    const VelmoGame::ZipFilter some = [](const std::string& path, bool directory)
    { return directory ? fs::path(path).filename() == "sub" : fs::path(path).extension() == ".tmp"; };
    EXPECT_TRUE(ZipArchiveHelpers::ZipDirectory(PathOf("src/top"), PathOf("some.zip"), "", some));
    std::string listing = Reference("list " + PathOf("some.zip"));
    EXPECT_EQ(listing.find("skip.tmp"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("sub"), std::string::npos) << listing;
    EXPECT_NE(listing.find("top/a.txt"), std::string::npos) << listing;

    // A list stops at the first path that is missing; what came before stays in a finished archive.
    LogCapture capture;
    EXPECT_FALSE(ZipArchiveHelpers::ZipPaths(
        {PathOf("src/single.txt"), PathOf("src/missing"), PathOf("src/top")}, PathOf("paths.zip"), ""));
    EXPECT_EQ(Reference("list " + PathOf("paths.zip")),
              "single.txt\t8\t1\t" + Md5(TextBytes("single")) + "\n");
    EXPECT_TRUE(ZipArchiveHelpers::ZipPaths({}, PathOf("empty.zip"), ""));
    EXPECT_EQ(Reference("list " + PathOf("empty.zip")), "");
    EXPECT_TRUE(ZipArchiveHelpers::ZipPaths({PathOf("src/top/sub/"), PathOf("src/single.txt")},
                                            PathOf("two.zip"), "k"));
    EXPECT_EQ(Reference("list " + PathOf("two.zip") + " k"),
              "sub/\t0\t1\t" + Md5({}) + "\nsub/b.bin\t8\t1\t" + Md5(Pattern(100000, 7)) +
                  "\nsingle.txt\t8\t1\t" + Md5(TextBytes("single")) + "\n");

    // A missing folder or file still leaves an empty archive, and the answer is false.
    EXPECT_FALSE(ZipArchiveHelpers::ZipDirectory(PathOf("src/nothing"), PathOf("missing.zip"), ""));
    EXPECT_EQ(Reference("list " + PathOf("missing.zip")), "");
    EXPECT_FALSE(ZipArchiveHelpers::ZipFile(PathOf("src/nothing.txt"), PathOf("missing2.zip"), ""));
    EXPECT_TRUE(ZipArchiveHelpers::ZipFile(PathOf("src/single.txt"), PathOf("one.zip"), ""));
    EXPECT_TRUE(ZipArchiveHelpers::Unzip(PathOf("one.zip"), PathOf("one"), ""));
    EXPECT_EQ(Read(m_Folder / "one/single.txt"), TextBytes("single"));
}

TEST_F(ZipArchiveTest, Bzip2AgainstPythonBz2)
{
    const std::vector<Bytes> samples = {
        {}, TextBytes("a|b|1|2|3\n"), Pattern(1 << 20, 5), TextBytes(std::string(500000, 'q'))};
    std::string compress = "compress";
    std::string decompress = "decompress";
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const std::string n = std::to_string(i);
        Write("plain" + n, samples[i]);
        Write("ours" + n, ZipArchiveHelpers::CompressBytes(samples[i].data(), samples[i].size()));
        compress += " " + PathOf("plain" + n) + " " + PathOf("packed" + n);
        decompress += " " + PathOf("ours" + n) + " " + PathOf("back" + n);
    }
    Reference(compress);
    Reference(decompress);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Bytes packed = Read(PathOf("packed" + std::to_string(i)));
        EXPECT_EQ(ZipArchiveHelpers::DecompressBzip2(packed.data(), packed.size()), samples[i]);
        EXPECT_EQ(Read(PathOf("back" + std::to_string(i))), samples[i]);
    }
    // Two streams one after the other read as one text.
    Bytes two = ZipArchiveHelpers::CompressBytes(reinterpret_cast<const uint8_t*>("one\n"), 4);
    const Bytes second = ZipArchiveHelpers::CompressBytes(reinterpret_cast<const uint8_t*>("two\n"), 4);
    two.insert(two.end(), second.begin(), second.end());
    EXPECT_EQ(ZipArchiveHelpers::DecompressBzip2(two.data(), two.size()), TextBytes("one\ntwo\n"));
}

TEST_F(ZipArchiveTest, Bzip2RefusesBombsAndDamage)
{
    Write("zeros", Bytes(8 << 20, 0));
    Reference("compress " + PathOf("zeros") + " " + PathOf("bomb"));
    const Bytes bomb = Read(PathOf("bomb"));
    ASSERT_LT(bomb.size(), 1000u);
    {
        LogCapture capture;
        EXPECT_FALSE(ZipArchiveHelpers::DecompressBzip2(bomb.data(), bomb.size(), 1 << 20));
        EXPECT_EQ(capture.Count("larger than 1048576 bytes"), 1) << capture.Messages();
    }
    // Exactly at the limit is fine; one byte under the output is not.
    EXPECT_EQ(ZipArchiveHelpers::DecompressBzip2(bomb.data(), bomb.size(), 8 << 20), Bytes(8 << 20, 0));
    EXPECT_FALSE(ZipArchiveHelpers::DecompressBzip2(bomb.data(), bomb.size(), (8 << 20) - 1));

    const Bytes text = Pattern(20000, 9);
    const Bytes packed = ZipArchiveHelpers::CompressBytes(text.data(), text.size());
    Bytes flipped = packed;
    flipped[packed.size() / 2] ^= 0x10;
    Bytes trailing = packed;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    const std::vector<std::pair<const char*, Bytes>> damaged = {
        {"cut in half", Bytes(packed.begin(), packed.begin() + packed.size() / 2)},
        {"last byte missing", Bytes(packed.begin(), packed.end() - 1)},
        {"a bit changed", flipped},
        {"junk after the stream", trailing},
        {"not bzip2", TextBytes("hello world")},
        {"empty", {}},
    };
    for (const auto& [what, bytes] : damaged)
    {
        LogCapture capture;
        EXPECT_FALSE(ZipArchiveHelpers::DecompressBzip2(bytes.data(), bytes.size())) << what;
        EXPECT_EQ(capture.CountType(kLogTypeError), 1) << what;
    }
}
} // namespace
