#include <gtest/gtest.h>
#include <lz4.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/DataWriter/Shaders/ShaderBlobWriter.h"

namespace
{
// A variant with every section: keywords, code, channels, globals, a constant buffer with a structure,
// and one binding of each kind.
BinaryProgramDataSource FullSource(uint32_t version)
{
    BinaryProgramDataSource source;
    source.version = version;
    source.gpuProgramType = 4;
    source.keywords = {"FOG_LINEAR", "PROGRAM_DATA_KW"};
    source.code = "void main() {}";
    source.sourceMask = 0x10;
    source.channels = {{0, 12}, {3, 14}, {5, 14}, {9, 13}};
    BinaryProgramDataSource::Block globals;
    globals.name = "$Globals";
    globals.size = 32;
    globals.values = {
        {"_Color", 0, 1, 4, 0, 0, 0}, {"_Matrix", 0, 4, 4, 1, 0, 16}, {"Light.color", 0, 1, 4, 0, 0, 80}};
    BinaryProgramDataSource::Block buffer;
    buffer.name = "PerDraw";
    buffer.size = 100;
    buffer.values = {{"_Scale", 0, 1, 1, 0, 2, 0}, {"Light.position", 0, 1, 3, 0, 0, 32}};
    buffer.structs = {{"Light", 48, 2, 32, {{"intensity", 0, 1, 1, 0, 0, 12}}}};
    source.blocks = {globals, buffer};
    source.bindings = {{"_MainTex", 0, 3, 0xFFFFFF02u, 1},
                       {"_Other", 0, 4, 0x00000305u, 0},
                       {"PerDraw", 1, 2, 0, 0},
                       {"_Data", 2, 5, 0, 0},
                       {"_Out", 3, 1, 7, 0},
                       {"", 4, 6, 11, 0},
                       {"ignored", 9, 0, 0, 0}};
    return source;
}

std::unique_ptr<SerializedSubProgram> Read(const std::vector<uint8_t>& bytes)
{
    return ReadBinaryProgramData(bytes.data(), bytes.data() + bytes.size());
}

class ProgramDataTest : public ::testing::Test
{
  protected:
    void SetUp() override { ShaderKeywordMap::Initialize(); }
};

TEST_F(ProgramDataTest, ReaderFillsEveryRecordOfTheLatestVersion)
{
    const std::vector<uint8_t> bytes =
        WriteBinaryProgramData(FullSource(kBinaryProgramDataMultisampleVersion + 1));
    const auto record = Read(bytes);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(4, record->gpuProgramType);
    EXPECT_EQ(3, record->shaderHardwareTier);
    EXPECT_EQ(kNoBlobIndex, record->blobIndex);
    EXPECT_TRUE(record->keywords.IsEnabled(17));
    EXPECT_TRUE(record->keywords.IsEnabled(ShaderKeywordMap::Create("PROGRAM_DATA_KW")));
    EXPECT_EQ(2, record->keywords.Count());
    EXPECT_EQ("void main() {}", std::string(record->code.begin(), record->code.end()));
    // Pairs with the same target replace each other; every source is marked, also the mask's own bit.
    ASSERT_EQ(3u, record->channels.channels.size());
    EXPECT_EQ(0x10u | 0x1u | 0x8u | 0x20u | 0x200u, record->channels.sourceMap);
    EXPECT_EQ(5, record->channels.channels[1].source);
    // Block 0: globals, the dotted name stays whole (no constant buffer yet).
    ASSERT_EQ(2u, record->vectorParams.size());
    EXPECT_EQ("Light.color", record->vectorParams[1].name);
    ASSERT_EQ(1u, record->matrixParams.size());
    EXPECT_EQ(4, record->matrixParams[0].rowCount);
    EXPECT_EQ(16, record->matrixParams[0].index);
    // Block 1: a constant buffer; "Light.position" was read before the structure existed, the member after.
    ASSERT_EQ(1u, record->constantBuffers.size());
    const SerializedConstantBuffer& buffer = record->constantBuffers[0];
    EXPECT_EQ("PerDraw", buffer.name);
    EXPECT_EQ(100, buffer.size);
    ASSERT_EQ(2u, buffer.vectorParams.size());
    EXPECT_EQ(2, buffer.vectorParams[0].arraySize);
    EXPECT_EQ("Light.position", buffer.vectorParams[1].name);
    ASSERT_EQ(1u, buffer.structParams.size());
    ASSERT_EQ(1u, buffer.structParams[0].vectorMembers.size());
    EXPECT_EQ("intensity", buffer.structParams[0].vectorMembers[0].name);
    // Bindings.
    ASSERT_EQ(2u, record->textureParams.size());
    EXPECT_EQ(-1, record->textureParams[0].samplerIndex);
    EXPECT_EQ(2, record->textureParams[0].dim);
    EXPECT_TRUE(record->textureParams[0].multiSampled);
    EXPECT_EQ(3, record->textureParams[1].samplerIndex);
    EXPECT_EQ(5, record->textureParams[1].dim);
    ASSERT_EQ(1u, record->constantBufferBindings.size());
    EXPECT_EQ(2, record->constantBufferBindings[0].index);
    ASSERT_EQ(1u, record->bufferParams.size());
    ASSERT_EQ(1u, record->uavParams.size());
    EXPECT_EQ(7, record->uavParams[0].originalIndex);
    ASSERT_EQ(1u, record->samplers.size());
    EXPECT_EQ(11u, record->samplers[0].sampler);
    EXPECT_EQ(6, record->samplers[0].bindPoint);
}

TEST_F(ProgramDataTest, VersionsDecideStructuresAndTextureWords)
{
    struct Case
    {
        uint32_t version;
        bool read;
        size_t structs;
    } cases[] = {
        {kMinBinaryProgramDataVersion - 1, false, 0},    {kMinBinaryProgramDataVersion, true, 0},
        {kBinaryProgramDataStructVersion, true, 0},      {kBinaryProgramDataStructVersion + 1, true, 1},
        {kBinaryProgramDataMultisampleVersion, true, 1},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = WriteBinaryProgramData(FullSource(c.version));
        const auto record = Read(bytes);
        ASSERT_EQ(c.read, record != nullptr) << c.version;
        EXPECT_EQ(c.read ? 4 : 0, GetBinaryProgramDataType(bytes.data(), bytes.data() + bytes.size()));
        if (record == nullptr)
            continue;
        EXPECT_EQ(c.structs, record->constantBuffers[0].structParams.size()) << c.version;
        EXPECT_FALSE(record->textureParams[0].multiSampled) << c.version;
        EXPECT_EQ(2u, record->textureParams.size()) << c.version;
    }
}

// Every proper prefix of a valid block is refused: no field is read past the end, and no count reserves
// more than the bytes left can hold.
TEST_F(ProgramDataTest, EveryCutShortBlockIsRefused)
{
    const std::vector<uint8_t> bytes =
        WriteBinaryProgramData(FullSource(kBinaryProgramDataMultisampleVersion + 1));
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_EQ(nullptr, ReadBinaryProgramData(bytes.data(), bytes.data() + length)) << length;
    // A count far beyond the bytes left: the keyword count word.
    std::vector<uint8_t> huge = bytes;
    const uint32_t count = 0x40000000u;
    std::memcpy(huge.data() + 24, &count, 4);
    EXPECT_EQ(nullptr, Read(huge));
    // Trailing bytes after the last binding are ignored.
    std::vector<uint8_t> longer = bytes;
    longer.resize(longer.size() + 7, 0xAB);
    EXPECT_NE(nullptr, Read(longer));
}

TEST(ParserBindChannels, BindingsReplaceByTargetAndValidate)
{
    ParserBindChannels channels;
    channels.Bind(3, 4, false);
    channels.Bind(5, 4, false);
    channels.Bind(6, -1, false);
    ASSERT_EQ(1u, channels.channels.size());
    EXPECT_EQ(5, channels.channels[0].source);
    EXPECT_EQ((1u << 3) | (1u << 5) | (1u << 6), channels.sourceMap);
    channels.Bind(200, 13, false); // no channel: stored as it comes, marks no bit
    EXPECT_EQ((1u << 3) | (1u << 5) | (1u << 6), channels.sourceMap);

    struct Case
    {
        int source, target;
        bool valid;
    } cases[] = {{0, 0, true}, {0, 5, false}, {7, 11, true}, {0, 27, true}, {1, 1, false},
                 {1, 2, true}, {2, 1, true},  {4, -1, true}, {3, 12, true}, {2, 3, false}};
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        ParserBindChannels validated;
        EXPECT_EQ(c.valid, validated.Bind(c.source, c.target, true, &errors)) << c.source << " " << c.target;
        EXPECT_EQ(c.valid ? 0u : 1u, errors.Count());
        EXPECT_EQ(c.valid ? (1u << c.source) : 0u, validated.sourceMap);
    }
    ShaderErrors errors;
    ParserBindChannels::IsValidBinding(0, 5, &errors);
    ParserBindChannels::IsValidBinding(0, 5, &errors);
    ASSERT_EQ(1u, errors.Count()) << "the same record is kept once";
    const ShaderErrorRecord& record = *errors.GetRecords().begin();
    EXPECT_EQ("Invalid channel binding (0 to 5)", record.message);
    EXPECT_EQ(-1, record.line);
    EXPECT_EQ(0, record.platform);
    EXPECT_EQ(0, record.warning);
    EXPECT_TRUE(record.file.empty() && record.stack.empty());
}

// The errors of a shader are ordered by the warning flag, then the file, the second number, the line and the
// message, whatever the order they came in; equal records count once.
TEST(ShaderErrors, OrderedByFlagFileNumbersAndMessage)
{
    auto make = [](const char* message, const char* file, int32_t line, int32_t platform, uint8_t warning)
    {
        ShaderErrorRecord record;
        record.message = message;
        record.file = file;
        record.line = line;
        record.platform = platform;
        record.warning = warning;
        return record;
    };
    const ShaderErrorRecord ordered[] = {
        make("b", "", -1, 0, 0), make("a", "", 3, 0, 0),  make("a", "", 1, 2, 0),
        make("a", "x", -1, 0, 0), make("a", "", -1, 0, 1),
    };
    ShaderErrors errors;
    for (int i : {4, 2, 0, 3, 1, 0, 4})
        errors.AddRecord(ordered[i]);
    ASSERT_EQ(5u, errors.Count());
    size_t i = 0;
    for (const ShaderErrorRecord& record : errors.GetRecords())
    {
        EXPECT_EQ(ordered[i].message, record.message) << i;
        EXPECT_EQ(ordered[i].file, record.file) << i;
        EXPECT_EQ(ordered[i].line, record.line) << i;
        EXPECT_EQ(ordered[i].warning, record.warning) << i;
        ++i;
    }
    EXPECT_TRUE(errors.HasErrors());
    ShaderErrors warnings;
    warnings.AddError("only a warning", -1, true);
    EXPECT_FALSE(warnings.HasErrors());
}

TEST(ShaderBlob, PlatformSelection)
{
    LogCapture capture;
    EXPECT_EQ(0, SelectShaderBlobPlatform({14, 5, 9}, kNullDeviceType));
    EXPECT_EQ(2, SelectShaderBlobPlatform({14, 5, 9}, 11));
    EXPECT_EQ(1, SelectShaderBlobPlatform({14, 5, 9}, 8));
    EXPECT_EQ(0, SelectShaderBlobPlatform({14, 5, 9}, 16));
    EXPECT_EQ(0, capture.Count(""));
    // Another API's programs are never taken.
    EXPECT_EQ(-1, SelectShaderBlobPlatform({14}, 8));
    EXPECT_EQ(1, capture.Count("Desired shader compiler platform 5 is not available in shader blob"));
    const int expected[24] = {21, 21, 4,  21, 21, 21, 21, 21, 5,  21, 21, 9,
                              10, 11, 12, 21, 14, 15, 4,  16, 17, 18, 19, 20};
    for (int type = 0; type < 24; ++type)
        EXPECT_EQ(static_cast<uint32_t>(expected[type]), GetShaderCompilerPlatform(type)) << type;
}

std::vector<uint8_t> TwoBlockProgramData()
{
    return WriteShaderProgramData({{1, 2, 3, 4, 5}, std::vector<uint8_t>(300, 7)});
}

TEST(ShaderBlob, EntryOfTheDeviceIsDecompressedAndItsBlocksAnswered)
{
    const std::vector<uint8_t> data = TwoBlockProgramData();
    const ShaderBlob blob = WriteShaderBlob({{14, {9, 9, 9}}, {5, std::vector<uint8_t>(64, 1)}, {9, data}});
    // The independent reference decodes the writer's entry.
    std::vector<uint8_t> reference(data.size());
    ASSERT_EQ(static_cast<int>(data.size()),
              LZ4_decompress_safe(reinterpret_cast<const char*>(blob.compressedBlob.data() + blob.offsets[2]),
                                  reinterpret_cast<char*>(reference.data()),
                                  static_cast<int>(blob.compressedLengths[2]),
                                  static_cast<int>(reference.size())));
    EXPECT_EQ(data, reference);

    std::vector<uint8_t> programData;
    ReadShaderBlob(blob, 11, programData, "Test");
    EXPECT_EQ(data, programData);
    const uint8_t* block;
    uint32_t length;
    ASSERT_TRUE(GetShaderProgramDataBlock(programData, 0, &block, &length));
    EXPECT_EQ(5u, length);
    EXPECT_EQ(1, block[0]);
    ASSERT_TRUE(GetShaderProgramDataBlock(programData, 1, &block, &length));
    EXPECT_EQ(300u, length);
    EXPECT_FALSE(GetShaderProgramDataBlock(programData, 2, &block, &length));
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(0u, length);

    // Empty tables, as every shader the engine writes has: no message, no program data.
    LogCapture capture;
    std::vector<uint8_t> none;
    ReadShaderBlob(ShaderBlob{}, 11, none, "Test");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(0, capture.Count(""));
}

TEST(ShaderBlob, MalformedEntriesLeaveNoProgramData)
{
    const std::vector<uint8_t> data = TwoBlockProgramData();
    struct Case
    {
        const char* what;
        void (*change)(ShaderBlob&);
        const char* message; // null: refused silently
    } cases[] = {
        {"declared longer", [](ShaderBlob& b) { b.decompressedLengths[0] += 1; },
         "did not decompress to its declared"},
        {"declared shorter", [](ShaderBlob& b) { b.decompressedLengths[0] -= 1; },
         "did not decompress to its declared"},
        {"cut compressed bytes", [](ShaderBlob& b) { b.compressedLengths[0] -= 3; }, "did not decompress"},
        {"offset outside",
         [](ShaderBlob& b) { b.offsets[0] = static_cast<uint32_t>(b.compressedBlob.size()); }, nullptr},
        {"length outside", [](ShaderBlob& b) { b.compressedLengths[0] += 1; }, nullptr},
        {"zero length", [](ShaderBlob& b) { b.decompressedLengths[0] = 0; }, nullptr},
        {"tables differ", [](ShaderBlob& b) { b.offsets.push_back(0); }, "tables differ in length"},
        {"platform missing", [](ShaderBlob& b) { b.platforms[0] = 14; },
         "Desired shader compiler platform 9"},
    };
    for (const Case& c : cases)
    {
        ShaderBlob blob = WriteShaderBlob({{9, data}});
        c.change(blob);
        LogCapture capture;
        std::vector<uint8_t> programData;
        ReadShaderBlob(blob, 11, programData, "Broken");
        EXPECT_TRUE(programData.empty()) << c.what;
        if (c.message != nullptr)
            EXPECT_EQ(1, capture.Count(c.message)) << c.what;
        else
            EXPECT_EQ(0, capture.Count("")) << c.what;
    }
    // A block table that does not fit the decompressed bytes.
    std::vector<uint8_t> badTable = data;
    const uint32_t length = 1000;
    std::memcpy(badTable.data() + 8, &length, 4);
    LogCapture capture;
    std::vector<uint8_t> programData;
    ReadShaderBlob(WriteShaderBlob({{9, badTable}}), 11, programData, "Broken");
    EXPECT_TRUE(programData.empty());
    EXPECT_EQ(1, capture.Count("block table that does not fit"));
}
} // namespace
