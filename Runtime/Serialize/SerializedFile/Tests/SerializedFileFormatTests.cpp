// Every size, count and offset a serialized file states is checked before it is used: a table of broken
// files, each refused with a reason (never a crash); files of 4 GiB or more; objects whose stored size
// is not what their data reads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializedFile/Tests/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

using namespace SerializedFileFormat;

namespace
{
class SerializedFileFormatTest : public PersistentTest
{
  protected:
    // A valid file of three assets (the second refers to the third).
    std::vector<uint8_t> MakeFile()
    {
        SerializeTestAsset* a = NewTestObject<SerializeTestAsset>();
        SerializeTestAsset* b = NewTestObject<SerializeTestAsset>();
        SerializeTestAsset* c = NewTestObject<SerializeTestAsset>();
        a->words = {"one", "two"};
        b->next = c;
        SerializedFileWriter writer(m_Session, "memory.assets");
        writer.AddObject(*a, 1);
        writer.AddObject(*b, 2);
        writer.AddObject(*c, 7);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        EXPECT_TRUE(writer.Write(bytes));
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // The file with its metadata decoded, changed and encoded again (the data area moves along).
    static std::vector<uint8_t> Rebuild(const std::vector<uint8_t>& file,
                                        const std::function<void(SerializedFileMetadata&)>& change)
    {
        SerializedFileHeader header;
        SerializedFileMetadata metadata;
        core::string error;
        EXPECT_TRUE(DecodeSerializedFileHeader(file.data(), header, error));
        EXPECT_TRUE(DecodeSerializedFileMetadata(file.data() + kHeaderSize, header.metadataSize, header, metadata, error));
        change(metadata);
        dynamic_array<uint8_t> encoded(kMemTempAlloc);
        EncodeSerializedFileMetadata(metadata, encoded);
        const uint32_t dataOffset = (kHeaderSize + static_cast<uint32_t>(encoded.size()) + 15) / 16 * 16;
        std::vector<uint8_t> rebuilt(dataOffset, 0);
        memcpy(rebuilt.data() + kHeaderSize, encoded.data(), encoded.size());
        rebuilt.insert(rebuilt.end(), file.begin() + header.dataOffset, file.end());
        header.metadataSize = static_cast<uint32_t>(encoded.size());
        header.dataOffset = dataOffset;
        header.fileSize = static_cast<uint32_t>(rebuilt.size());
        EncodeSerializedFileHeader(header, rebuilt.data());
        return rebuilt;
    }

    static void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
};

TEST_F(SerializedFileFormatTest, AWellFormedFileOpensAndListsItsObjects)
{
    const std::vector<uint8_t> bytes = MakeFile();
    SerializedFile file;
    ASSERT_EQ(SerializedFile::kOpened, OpenFromBytes(file, bytes));
    ASSERT_EQ(3u, file.GetObjectCount());
    EXPECT_EQ(7, file.GetObjectEntry(2).pathID);
    EXPECT_EQ(2, file.FindObjectIndex(7));
    EXPECT_EQ(-1, file.FindObjectIndex(3));
    EXPECT_EQ(TypeOf<SerializeTestAsset>(), file.GetObjectType(0));
    EXPECT_TRUE(file.IsObjectAvailable(2));
    EXPECT_FALSE(file.IsObjectAvailable(3));
    EXPECT_EQ(1u, file.GetMetadata().types.size()) << "one type entry per class and layout";
    EXPECT_EQ(0u, file.GetHeader().dataOffset % kDataAlignment);
    for (size_t i = 0; i < file.GetObjectCount(); ++i)
        EXPECT_EQ(0u, file.GetObjectEntry(i).byteStart % kObjectAlignment);
    // The writer is deterministic.
    EXPECT_EQ(bytes, MakeFile());
}

TEST_F(SerializedFileFormatTest, BrokenFilesAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = MakeFile();
    struct Case
    {
        const char* what;
        std::function<std::vector<uint8_t>()> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"shorter than a header", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 12); }, "fewer than a header"},
        {"another signature", [&] { auto b = good; b[0] = 'X'; return b; }, "signature"},
        {"version 0", [&] { auto b = good; PutBigEndian32(b, 12, 0); return b; }, "format version 0"},
        {"stated size differs", [&] { auto b = good; PutBigEndian32(b, 8, static_cast<uint32_t>(b.size() + 1)); return b; }, "but the file has"},
        {"cut short", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 10); }, "but the file has"},
        {"metadata past the end", [&] { auto b = good; PutBigEndian32(b, 4, 0xFFFFFF00u); return b; }, "metadata size"},
        {"data inside the metadata", [&] { auto b = good; PutBigEndian32(b, 16, 32); return b; }, "data offset"},
        {"unaligned data", [&] { auto b = good; PutBigEndian32(b, 16, static_cast<uint32_t>(b.size()) - 4); return b; }, "data offset"},
        {"unknown byte order", [&] { auto b = good; b[kHeaderSize] = 7; return b; }, "byte order"},
        {"huge type count", [&] { auto b = good; b[kHeaderSize + 4] = 0xFF; b[kHeaderSize + 5] = 0xFF; b[kHeaderSize + 6] = 0xFF; return b; }, "claim more than"},
        {"type index past the types", [&] { return Rebuild(good, [](SerializedFileMetadata& m) { m.objects[1].typeIndex = 5; }); }, "names type"},
        {"unaligned object", [&] { return Rebuild(good, [](SerializedFileMetadata& m) { m.objects[1].byteStart += 4; }); }, "outside the file's data"},
        {"object past the end", [&] { return Rebuild(good, [](SerializedFileMetadata& m) { m.objects[2].byteSize = 0x7FFFFFF0u; }); }, "outside the file's data"},
        {"objects out of order", [&] { return Rebuild(good, [](SerializedFileMetadata& m) { std::swap(m.objects[0].pathID, m.objects[2].pathID); }); }, "out of order"},
        {"object listed twice", [&] { return Rebuild(good, [](SerializedFileMetadata& m) { m.objects[1].pathID = 1; }); }, "out of order"},
        {"tree changed without its hash", [&] { return Rebuild(good, [](SerializedFileMetadata& m) { m.types[0].typeTree.GetNode(3).metaFlags ^= 0x4000; }); }, "does not match its hash"},
        {"tree with a depth jump", [&] {
             return Rebuild(good, [](SerializedFileMetadata& m) {
                 m.types[0].typeTree.GetNode(2).depth = 5;
                 m.types[0].typeTreeHash = m.types[0].typeTree.ComputeHash();
             });
         }, "is broken"},
        {"script index past the scripts", [&] { return Rebuild(good, [](SerializedFileMetadata& m) { m.types[0].scriptIndex = 2; }); }, "names script"},
        {"script in a file that is not listed", [&] {
             return Rebuild(good, [](SerializedFileMetadata& m) {
                 m.scripts.emplace_back().fileIndex = 3;
             });
         }, "names file"},
        {"path without its end", [&] {
             return Rebuild(good, [](SerializedFileMetadata& m) { m.externals.emplace_back().path = std::string(1200, 'p').c_str(); });
         }, "not terminated"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture(LogCapture::kCaptureConsole);
        SerializedFile file;
        EXPECT_EQ(SerializedFile::kOpenFailed, OpenFromBytes(file, c.make()));
        EXPECT_EQ(1, capture.Count("The serialized file 'memory.assets' is corrupted: ")) << capture.Messages();
        EXPECT_EQ(1, capture.Count(c.reason)) << capture.Messages();
    }
}

TEST_F(SerializedFileFormatTest, NewerVersionsAreRefusedWithTheirOwnText)
{
    std::vector<uint8_t> bytes = MakeFile();
    PutBigEndian32(bytes, 12, kCurrentVersion + 1);
    SerializedFile file;
    EXPECT_EQ(SerializedFile::kVersionTooHigh, OpenFromBytes(file, bytes));
    EXPECT_EQ(std::string("Failed to load 'x' because its serialized file version is higher than what this version "
                          "of Velmo supports."),
              SerializedFile::GetOpenErrorText(SerializedFile::kVersionTooHigh, "x").c_str());
    EXPECT_EQ(std::string("Unknown error occurred while loading 'x'."),
              SerializedFile::GetOpenErrorText(SerializedFile::kOpenFailed, "x").c_str());
}

// A sparse file of 4 GiB takes no disk space; it is refused before anything is read.
TEST_F(SerializedFileFormatTest, FilesOf4GiBOrMoreAreRefused)
{
    const std::string path = Path("huge.assets");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(4) << 30));
    close(fd);
    LogCapture capture(LogCapture::kCaptureConsole);
    SerializedFile file;
    EXPECT_EQ(SerializedFile::kOpenFailed, file.OpenFile(path.c_str()));
    EXPECT_TRUE(capture.Has(("The file '" + path + "' is 4 GiB or larger, which is not supported.").c_str(), kLogModeError))
        << capture.Messages();
}

// An object whose stored size is larger or smaller than what its data reads is not published; the game
// object that lists it loads without it.
TEST_F(SerializedFileFormatTest, ObjectsWhoseSizeIsWrongAreNotLoaded)
{
    for (int delta : {8, -4})
    {
        SCOPED_TRACE(delta);
        GameObject* gameObject = NewGameObject("holder");
        SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
        behaviour->speed = 3.0f;
        gameObject->AddComponentInternal(behaviour);
        const std::string path = WriteFile("sizes.assets", {{gameObject, 1}, {gameObject->GetTransformComponent(), 2},
                                                            {behaviour, 3}});
        DestroyHierarchy(static_cast<Transform*>(gameObject->GetTransformComponent()));
        WriteBytes(path, Rebuild(ReadBytes(path), [&](SerializedFileMetadata& m) {
                       m.objects[2].byteSize = static_cast<uint32_t>(static_cast<int>(m.objects[2].byteSize) + delta);
                   }));
        if (delta > 0)
        {
            // Room for the larger size.
            std::vector<uint8_t> bytes = ReadBytes(path);
            bytes.resize(bytes.size() + 8, 0);
            PutBigEndian32(bytes, 8, static_cast<uint32_t>(bytes.size()));
            WriteBytes(path, bytes);
        }
        m_Manager.CloseSerializedFile(path.c_str());

        LogCapture capture(LogCapture::kCaptureConsole);
        GameObject* loaded = ObjectDynamicCast<GameObject>(Load(path, 1));
        ASSERT_NE(nullptr, loaded) << capture.Messages();
        EXPECT_EQ(1, loaded->GetComponentCount()) << "only the transform";
        EXPECT_EQ(delta > 0 ? 1 : 0, capture.Count("bytes were read where")) << capture.Messages();
        EXPECT_LE(1, capture.Count("is corrupted")) << capture.Messages();
        // Asked for again, it is read again and refused again.
        EXPECT_EQ(nullptr, Load(path, 3));
        DestroyHierarchy(static_cast<Transform*>(loaded->GetTransformComponent()));
        m_Manager.CloseSerializedFile(path.c_str());
    }
}
} // namespace
