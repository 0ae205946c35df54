#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveMessages.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/Tests/ArchiveTestData.h"

namespace ArchiveReaderTestsLocal
{
using namespace ArchiveTestData;
typedef std::vector<uint8_t> Bytes;

std::string ReadWhole(ArchiveStorageReader& reader, size_t entry, size_t piece)
{
    std::string out;
    std::string buffer(piece, '\0');
    for (uint64_t at = 0;; )
    {
        uint64_t read = 0;
        EXPECT_TRUE(reader.ReadEntry(entry, at, piece, buffer.data(), &read));
        if (read == 0)
            return out;
        out.append(buffer.data(), read);
        at += read;
    }
}

void ExpectServesSources(ArchiveStorageReader& reader, const std::vector<Source>& sources, const char* what)
{
    ASSERT_EQ(sources.size(), reader.GetEntryCount()) << what;
    EXPECT_EQ(sources[0].name, reader.GetDirectoryName()) << what;
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const ArchiveEntry& entry = reader.GetEntry(i);
        EXPECT_EQ(sources[i].name, entry.name) << what;
        EXPECT_EQ(sources[i].flags, entry.flags) << what;
        EXPECT_EQ(static_cast<int>(i), reader.FindEntry(sources[i].name)) << what;
        // Whole, in pieces that straddle blocks, and from the middle.
        EXPECT_EQ(sources[i].bytes, ReadWhole(reader, i, 1 << 20)) << what << " " << entry.name;
        EXPECT_EQ(sources[i].bytes, ReadWhole(reader, i, 7777)) << what << " " << entry.name;
        size_t middle = sources[i].bytes.size() / 3;
        std::string tail(sources[i].bytes.size() - middle + 10, '\0');
        uint64_t read = 0;
        EXPECT_TRUE(reader.ReadEntry(i, middle, tail.size(), tail.data(), &read));
        EXPECT_EQ(sources[i].bytes.substr(middle), tail.substr(0, read)) << what << " " << entry.name;
    }
    EXPECT_EQ(-1, reader.FindEntry("missing"));
}

// Every compression kind, alone and mixed, with blocks smaller and larger than the entries, and the
// info block compressed each way, at either end. The CRC given is zlib's, over the sources.
TEST(ArchiveStorageReader, ServesEntriesInEveryCompressionKind)
{
    struct Case
    {
        const char* name;
        std::vector<int> kinds;
        uint32_t blockSize;
        int infoKind;
        bool infoAtEnd;
    };
    const Case cases[] = {
        {"none", {kCompressionNone}, 65536, kCompressionNone, false},
        {"lzma", {kCompressionLzma}, 65536, kCompressionLzma, false},
        {"lz4", {kCompressionLz4}, 65536, kCompressionLz4, false},
        {"lz4hc", {kCompressionLz4HC}, kArchiveDefaultBlockSize, kCompressionLz4HC, false},
        {"mixed", {kCompressionNone, kCompressionLzma, kCompressionLz4, kCompressionLz4HC}, 40000, kCompressionLz4, true},
        {"small blocks", {kCompressionLz4HC, kCompressionLzma}, 1000, kCompressionLzma, true},
        {"one block", {kCompressionLzma}, 4u << 20, kCompressionNone, true},
    };
    std::vector<Source> sources = Sources();
    for (const Case& c : cases)
    {
        ArchiveWriterOptions options;
        options.blockCompression = c.kinds;
        options.blockSize = c.blockSize;
        options.infoCompression = c.infoKind;
        options.infoAtEnd = c.infoAtEnd;
        options.lzmaLevel = 1;
        Bytes bytes = Archive(sources, options);
        LogCapture capture;
        ArchiveStorageReader* reader = ArchiveStorageReader::OpenMemory(bytes.data(), bytes.size(), ReferenceCrc(sources), c.name);
        ASSERT_NE(nullptr, reader) << c.name << "\n" << capture.Messages();
        EXPECT_EQ(ReferenceCrc(sources), reader->GetLayout().storedDataCrc) << c.name;
        ExpectServesSources(*reader, sources, c.name);
        EXPECT_EQ(0u, capture.Size()) << capture.Messages();
        reader->Release();
    }
}

// The game prefixes its bundle files with a header text and opens them at its length.
TEST(ArchiveStorageReader, OpensAtAByteOffsetOfAFile)
{
    std::vector<Source> sources = Sources();
    ArchiveWriterOptions options;
    options.prefix = "GAME-BUNDLE-HEADER v3\n";
    ArchiveWriter writer(options);
    for (const Source& source : sources)
        writer.AddEntry(source.name, source.bytes, source.flags);
    TemporaryDirectory folder;
    std::string path = folder.Path() + "/bundle.assetpack";
    ASSERT_TRUE(writer.WriteFile(path));

    ArchiveStorageReader* reader = ArchiveStorageReader::OpenFile(path, options.prefix.size(), ReferenceCrc(sources));
    ASSERT_NE(nullptr, reader);
    EXPECT_EQ(path, reader->GetPath().c_str());
    ExpectServesSources(*reader, sources, "file");
    reader->Release();

    struct Refusal
    {
        std::string path;
        uint64_t offset;
        std::string message;
    };
    const Refusal refusals[] = {
        {path, 0, FormatString(kArchiveUnknownSignature, path.c_str(), 0ull).c_str()},
        {path, options.prefix.size() + 1,
         FormatString(kArchiveUnknownSignature, path.c_str(), static_cast<unsigned long long>(options.prefix.size() + 1)).c_str()},
        {path, 1u << 30, FormatString(kArchiveCannotOpen, path.c_str()).c_str()},
        {folder.Path() + "/missing", 0, FormatString(kArchiveCannotOpen, (folder.Path() + "/missing").c_str()).c_str()},
    };
    for (const Refusal& refusal : refusals)
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, ArchiveStorageReader::OpenFile(refusal.path, refusal.offset, 0)) << refusal.message;
        EXPECT_TRUE(capture.Has(refusal.message.c_str(), kLogModeError)) << capture.Messages();
    }
}

// Offsets of the fields of an archive with the default version strings and an uncompressed info block.
constexpr size_t kHeaderSize = 8 + 4 + 6 + 6 + 8 + 4 + 4 + 4;
constexpr size_t kBlockCountAt = kHeaderSize + 4;

void PutBigEndian32(Bytes& bytes, size_t at, uint32_t value)
{
    ArchiveStoreBigEndian(bytes.data() + at, value, 4);
}

struct Damage
{
    const char* name;
    std::function<void(ArchiveWriterOptions&)> options;
    std::function<void(Bytes&)> bytes;
    // The one error message expected (empty: the CRC mismatch of the given CRC).
    std::string message;
    uint32_t crc;
};

std::string Corrupt(const char* reason)
{
    return FormatString(kArchiveCorrupt, "damaged", reason).c_str();
}

// Each damaged archive is refused with its own clear message, never read out of bounds.
TEST(ArchiveStorageReader, RefusesDamagedArchives)
{
    std::vector<Source> sources = Sources();
    auto none = [](ArchiveWriterOptions&) {};
    auto intact = [](Bytes&) {};
    auto plain = [](ArchiveWriterOptions& o) {
        o.infoCompression = kCompressionNone;
        o.blockCompression = {kCompressionNone};
    };
    auto editBlock0 = [](std::function<void(ArchiveBlockRecord&)> edit) {
        return [edit](ArchiveWriterOptions& o) {
            o.editBlocks = [edit](std::vector<ArchiveBlockRecord>& blocks) { edit(blocks[0]); };
        };
    };
    auto editEntries = [](std::function<void(std::vector<ArchiveEntry>&)> edit) {
        return [edit](ArchiveWriterOptions& o) { o.editEntries = edit; };
    };
    auto editHeader = [](std::function<void(ArchiveHeader&)> edit) {
        return [edit](ArchiveWriterOptions& o) { o.editHeader = edit; };
    };
    auto named = [&](const char* name) {
        return editEntries([name](std::vector<ArchiveEntry>& entries) { entries[1].name = name; });
    };
    std::vector<Damage> damages = {
        {"truncated data", none, [](Bytes& b) { b.resize(b.size() - 10); }, Corrupt(kArchiveReasonArchiveSize), 0},
        {"truncated header", none, [](Bytes& b) { b.resize(30); }, Corrupt(kArchiveReasonHeaderTruncated), 0},
        {"cut in the signature", none, [](Bytes& b) { b.resize(5); }, 
         FormatString(kArchiveUnknownSignature, "damaged", 0ull).c_str(), 0},
        {"bad signature", none, [](Bytes& b) { b[0] = 'v'; }, 
         FormatString(kArchiveUnknownSignature, "damaged", 0ull).c_str(), 0},
        {"signature VelmoWeb", [](ArchiveWriterOptions& o) { o.signature = "VelmoWeb"; }, intact, 
         FormatString(kArchiveSignatureRefused, "damaged", "VelmoWeb").c_str(), 0},
        {"signature VelmoRaw", [](ArchiveWriterOptions& o) { o.signature = "VelmoRaw"; }, intact, 
         FormatString(kArchiveSignatureRefused, "damaged", "VelmoRaw").c_str(), 0},
        {"signature VelmoArchive", [](ArchiveWriterOptions& o) { o.signature = "VelmoArchive"; }, intact, 
         FormatString(kArchiveSignatureRefused, "damaged", "VelmoArchive").c_str(), 0},
        {"newer format", [](ArchiveWriterOptions& o) { o.formatVersion = 2; }, intact, 
         FormatString(kArchiveVersionRefused, "damaged", 2u, kArchiveFormatVersion).c_str(), 0},
        {"unterminated version",
         [](ArchiveWriterOptions& o) { o.minimumEngineVersion = std::string(60, '7'); },
         [](Bytes& b) { b[12 + 60] = '7'; }, Corrupt(kArchiveReasonVersionString), 0},
        {"unknown header flag", editHeader([](ArchiveHeader& h) { h.flags |= 0x100; }), intact, Corrupt(kArchiveReasonHeaderFlags), 0},
        {"unknown info kind", editHeader([](ArchiveHeader& h) { h.flags = (h.flags & ~kArchiveCompressionMask) | 9; }),
         intact, Corrupt(kArchiveReasonHeaderFlags), 0},
        {"archive size past the file", editHeader([](ArchiveHeader& h) { h.archiveSize += 1; }), intact, Corrupt(kArchiveReasonArchiveSize), 0},
        {"info larger than the archive", editHeader([](ArchiveHeader& h) { h.infoCompressedSize = 1u << 23; }), intact, Corrupt(kArchiveReasonInfoSize), 0},
        {"info expands short", editHeader([](ArchiveHeader& h) { h.infoUncompressedSize += 1; }), intact, Corrupt(kArchiveReasonInfoExpand), 0},
        {"info of 2 GiB", editHeader([](ArchiveHeader& h) { h.infoUncompressedSize = 0x80000000u; }), intact, Corrupt(kArchiveReasonInfoSize), 0},
        {"block count past the info", plain, [](Bytes& b) { PutBigEndian32(b, kBlockCountAt, 0xFFFFFFF0u); }, Corrupt(kArchiveReasonBlockCount), 0},
        {"entry count past the info", plain,
         [](Bytes& b) { PutBigEndian32(b, kBlockCountAt + 4 + 4 * kArchiveBlockRecordSize, 1u << 30); }, Corrupt(kArchiveReasonEntryCount), 0},
        {"wrong compressed size", editBlock0([](ArchiveBlockRecord& r) { r.compressedSize += 1; }), intact, Corrupt(kArchiveReasonBlockData), 0},
        {"stored block of two sizes",
         [](ArchiveWriterOptions& o) {
             o.blockCompression = {kCompressionNone};
             o.editBlocks = [](std::vector<ArchiveBlockRecord>& blocks) { blocks[0].uncompressedSize -= 1; };
         },
         intact, Corrupt(kArchiveReasonStoredBlockSize), 0},
        {"oversized block", editBlock0([](ArchiveBlockRecord& r) { r.uncompressedSize = kArchiveMaxBlockSize + 1; }),
         intact, Corrupt(kArchiveReasonBlockSize), 0},
        {"empty block", editBlock0([](ArchiveBlockRecord& r) { r.uncompressedSize = 0; }), intact, Corrupt(kArchiveReasonBlockSize), 0},
        {"unknown block kind", editBlock0([](ArchiveBlockRecord& r) { r.flags = 9; }), intact, Corrupt(kArchiveReasonBlockFlags), 0},
        {"unknown block flag", editBlock0([](ArchiveBlockRecord& r) { r.flags |= 0x100; }), intact, Corrupt(kArchiveReasonBlockFlags), 0},
        {"zero entries", editEntries([](std::vector<ArchiveEntry>& e) { e.clear(); }), intact, Corrupt(kArchiveReasonNoEntries), 0},
        {"overlapping entries", editEntries([](std::vector<ArchiveEntry>& e) { e[1].offset -= 1; }), intact, Corrupt(kArchiveReasonEntryOverlap), 0},
        {"entry past the data", editEntries([](std::vector<ArchiveEntry>& e) { e[3].size += 1; }), intact, Corrupt(kArchiveReasonEntryRange), 0},
        {"entry range wraps around",
         editEntries([](std::vector<ArchiveEntry>& e) { e[3].offset = UINT64_MAX - 4; }), intact, Corrupt(kArchiveReasonEntryRange), 0},
        {"same name twice", named("B0123456789abcdef0123456789abcdef"), intact, Corrupt(kArchiveReasonEntryNameTwice), 0},
        {"empty name", named(""), intact, Corrupt(kArchiveReasonEntryName), 0},
        {"absolute name", named("/etc/passwd"), intact, Corrupt(kArchiveReasonEntryName), 0},
        {"name going up", named("a/../../b"), intact, Corrupt(kArchiveReasonEntryName), 0},
        {"doubled slash", named("a//b"), intact, Corrupt(kArchiveReasonEntryName), 0},
        {"backslash", named("a\\b"), intact, Corrupt(kArchiveReasonEntryName), 0},
        {"name too long", editEntries([](std::vector<ArchiveEntry>& e) { e[1].name = std::string(256, 'n'); }), intact, Corrupt(kArchiveReasonEntryName), 0},
        {"directory with a slash", editEntries([](std::vector<ArchiveEntry>& e) { e[0].name = "dir/b"; }), intact, Corrupt(kArchiveReasonEntryName), 0},
        {"info with trailing bytes",
         [](ArchiveWriterOptions& o) {
             o.infoCompression = kCompressionNone;
             o.infoAtEnd = true;
             o.editHeader = [](ArchiveHeader& h) {
                 h.archiveSize += 1;
                 h.infoCompressedSize += 1;
                 h.infoUncompressedSize += 1;
             };
         },
         [](Bytes& b) { b.push_back(0); }, Corrupt(kArchiveReasonInfoTrailing), 0},
        {"CRC mismatch", none, intact, "", ReferenceCrc(Sources()) ^ 1},
        {"stored byte flipped under a CRC", plain, [](Bytes& b) { b[b.size() - 1] ^= 1; }, "",
         ReferenceCrc(Sources())},
        // An LZ4 block that expands to fewer bytes than its table says is an error, not a short read.
        {"block expands short under a CRC", editBlock0([](ArchiveBlockRecord& r) { r.uncompressedSize += 1; }), intact,
         FormatString(kArchiveBlockReadFailed, "damaged", 0u).c_str(), ReferenceCrc(Sources())},
    };
    for (Damage& d : damages)
    {
        ArchiveWriterOptions options;
        d.options(options);
        Bytes bytes = Archive(sources, options);
        ASSERT_FALSE(bytes.empty()) << d.name;
        d.bytes(bytes);
        std::string expected = d.message;
        if (expected.empty())
            expected = FormatString(kArchiveCrcMismatch, "damaged", d.crc, ReferenceCrc(Sources())).c_str();
        if (std::string(d.name) == "stored byte flipped under a CRC")
        {
            std::string flipped = sources[3].bytes;
            flipped.back() ^= 1;
            std::vector<Source> changed = sources;
            changed[3].bytes = flipped;
            expected = FormatString(kArchiveCrcMismatch, "damaged", d.crc, ReferenceCrc(changed)).c_str();
        }
        LogCapture capture;
        ArchiveStorageReader* reader = ArchiveStorageReader::OpenMemory(bytes.data(), bytes.size(), d.crc, "damaged");
        EXPECT_EQ(nullptr, reader) << d.name;
        if (reader != nullptr)
            reader->Release();
        EXPECT_TRUE(capture.Has(expected.c_str(), kLogModeError)) << d.name << ": " << capture.Messages();
        EXPECT_EQ(1, capture.CountType(kLogTypeError)) << d.name << ": " << capture.Messages();
    }
}

// A block that fails while an entry is read ends the read with the bytes before it and a message,
// from memory and from a file.
TEST(ArchiveStorageReader, ReportsABlockThatFailsDuringARead)
{
    std::vector<Source> sources = {{"dir", Text(20000, 3), 0}};
    ArchiveWriterOptions options;
    options.blockSize = 4096;
    options.blockCompression = {kCompressionLz4};
    Bytes bytes = Archive(sources, options);
    // Break the last block's bytes (the data ends the archive): block 4 holds bytes 16384 to 20000.
    for (size_t i = bytes.size() - 40; i < bytes.size(); ++i)
        bytes[i] = 0xFF;
    TemporaryDirectory folder;
    folder.WriteFile("broken", std::string(bytes.begin(), bytes.end()));
    std::string path = folder.Path() + "/broken";
    ArchiveStorageReader* readers[] = {ArchiveStorageReader::OpenMemory(bytes.data(), bytes.size(), 0, path),
                                       ArchiveStorageReader::OpenFile(path, 0, 0)};
    for (ArchiveStorageReader* reader : readers)
    {
        ASSERT_NE(nullptr, reader);
        std::string buffer(20000, '\0');
        for (uint64_t start : {0u, 100u})
        {
            LogCapture capture;
            uint64_t read = 12345;
            EXPECT_FALSE(reader->ReadEntry(0, start, buffer.size(), buffer.data(), &read));
            EXPECT_EQ(16384u - start, read);
            EXPECT_EQ(sources[0].bytes.substr(start, 16384 - start), buffer.substr(0, 16384 - start));
            EXPECT_TRUE(capture.Has(FormatString(kArchiveBlockReadFailed, path.c_str(), 4u).c_str(), kLogModeError))
                << capture.Messages();
        }
        // The blocks before it still read, from the cache or not.
        uint64_t read = 0;
        EXPECT_TRUE(reader->ReadEntry(0, 100, 15000, buffer.data(), &read));
        EXPECT_EQ(sources[0].bytes.substr(100, 15000), buffer.substr(0, 15000));
        reader->Release();
    }
}
} // namespace ArchiveReaderTestsLocal
