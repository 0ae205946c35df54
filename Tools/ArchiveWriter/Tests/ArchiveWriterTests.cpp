#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Testing/CommandOutput.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace ArchiveWriterTestsLocal
{
typedef std::vector<uint8_t> Bytes;

struct Source
{
    std::string name;
    std::string bytes;
    uint32_t flags;
};

std::vector<Source> Sources()
{
    std::string text(90000, ' ');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = "scene objects and their components "[(i + i / 71) % 35];
    std::string noise(40000, '\0');
    uint32_t state = 99;
    for (char& byte : noise)
        byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    return {{"Bfeedface", text, kArchiveEntrySerializedFile}, {"Bfeedface.resS", noise, 0}, {"empty", "", 0},
            {"Bfeedface.sound", text.substr(500, 3000), 0}};
}

Bytes Write(const ArchiveWriterOptions& options, const std::vector<Source>& sources)
{
    ArchiveWriter writer(options);
    for (const Source& source : sources)
        writer.AddEntry(source.name, source.bytes, source.flags);
    Bytes bytes;
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

uint32_t Crc(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// What the independent Python reader makes of an archive file.
std::string ReadWithPython(const std::string& path, size_t offset)
{
    std::string script = std::string(std::getenv("VELMO_SOURCE_DIR") ? std::getenv("VELMO_SOURCE_DIR") : ".") +
                         "/Tools/ArchiveWriter/Tests/read_archive.py";
    return CommandOutput("python3 " + script + " " + path + " " + std::to_string(offset) + " 2>&1");
}

// The written layout is the documented one: a reader written apart from ours, in Python with struct and
// the lzma module, finds every entry's name, flags, size and bytes (zlib's CRC-32), and the data CRC.
TEST(ArchiveWriter, LayoutReadsBackWithAnIndependentReader)
{
    std::vector<Source> sources = Sources();
    std::string expected;
    std::string all;
    for (const Source& source : sources)
    {
        char line[512];
        snprintf(line, sizeof(line), "%s %u %zu %08x\n", source.name.c_str(), source.flags, source.bytes.size(),
                 Crc(source.bytes));
        expected += line;
        all += source.bytes;
    }
    char dataLine[32];
    snprintf(dataLine, sizeof(dataLine), "data %08x\n", Crc(all));
    expected += dataLine;

    struct Case
    {
        const char* name;
        std::vector<int> kinds;
        int infoKind;
        bool infoAtEnd;
        std::string prefix;
    };
    const Case cases[] = {
        {"stored", {kCompressionNone}, kCompressionNone, false, ""},
        {"lzma", {kCompressionLzma}, kCompressionLzma, false, "HEADER TEXT"},
        {"mixed, info at the end", {kCompressionLzma, kCompressionNone}, kCompressionNone, true, std::string(17, '\0')},
    };
    TemporaryDirectory folder;
    for (const Case& c : cases)
    {
        ArchiveWriterOptions options;
        options.blockSize = 20000;
        options.blockCompression = c.kinds;
        options.infoCompression = c.infoKind;
        options.infoAtEnd = c.infoAtEnd;
        options.prefix = c.prefix;
        ArchiveWriter writer(options);
        for (const Source& source : sources)
            writer.AddEntry(source.name, source.bytes, source.flags);
        std::string path = folder.Path() + "/archive";
        ASSERT_TRUE(writer.WriteFile(path));
        EXPECT_EQ(Crc(all), writer.GetDataCrc());
        EXPECT_EQ(expected, ReadWithPython(path, c.prefix.size())) << c.name;
    }
}

// The same input gives the same bytes, for every kind; different options give different bytes.
TEST(ArchiveWriter, IsDeterministic)
{
    std::vector<Source> sources = Sources();
    for (int kind : {kCompressionNone, kCompressionLzma, kCompressionLz4, kCompressionLz4HC})
    {
        ArchiveWriterOptions options;
        options.blockCompression = {kind};
        options.blockSize = 32768;
        Bytes first = Write(options, sources);
        EXPECT_EQ(first, Write(options, sources)) << "kind " << kind;
        options.blockSize = 32769;
        EXPECT_NE(first, Write(options, sources)) << "kind " << kind;
    }
}

TEST(ArchiveWriter, RefusesOptionsOutOfRange)
{
    struct Case
    {
        const char* name;
        void (*edit)(ArchiveWriterOptions&);
        std::vector<std::string> entries;
    };
    const std::vector<std::string> one = {"a"};
    const Case cases[] = {
        {"block size 0", [](ArchiveWriterOptions& o) { o.blockSize = 0; }, one},
        {"block size above 16 MiB", [](ArchiveWriterOptions& o) { o.blockSize = kArchiveMaxBlockSize + 1; }, one},
        {"no block kind", [](ArchiveWriterOptions& o) { o.blockCompression.clear(); }, one},
        {"unknown block kind", [](ArchiveWriterOptions& o) { o.blockCompression = {7}; }, one},
        {"long version", [](ArchiveWriterOptions& o) { o.engineVersion = std::string(64, '1'); }, one},
        {"no entries", [](ArchiveWriterOptions&) {}, {}},
        {"same name twice", [](ArchiveWriterOptions&) {}, {"a", "b", "a"}},
        {"name going up", [](ArchiveWriterOptions&) {}, {"a", "../b"}},
        {"directory of two components", [](ArchiveWriterOptions&) {}, {"a/b"}},
    };
    for (const Case& c : cases)
    {
        ArchiveWriterOptions options;
        c.edit(options);
        ArchiveWriter writer(options);
        for (const std::string& name : c.entries)
            writer.AddEntry(name, "bytes");
        Bytes bytes;
        LogCapture capture;
        EXPECT_FALSE(writer.Write(bytes)) << c.name;
        EXPECT_TRUE(capture.Has("The archive writer cannot write this archive", kLogModeError)) << c.name;
    }
    // Oversized blocks are written when a test asks for them.
    ArchiveWriterOptions options;
    options.blockSize = kArchiveMaxBlockSize + 1;
    options.allowOversizedBlocks = true;
    options.blockCompression = {kCompressionLz4};
    ArchiveWriter writer(options);
    writer.AddEntry("big", std::string(kArchiveMaxBlockSize + 1, 'x'));
    Bytes bytes;
    EXPECT_TRUE(writer.Write(bytes));
}
} // namespace ArchiveWriterTestsLocal
