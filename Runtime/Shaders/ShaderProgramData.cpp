#include "Runtime/Shaders/ShaderProgramData.h"
#include <cstring>
#include "Runtime/Compression/Decompressor.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr uint32_t kCompilerPlatforms[24] = {21, 21, 4,  21, 21, 21, 21, 21, 5,  21, 21, 9,
                                             10, 11, 12, 21, 14, 15, 4,  16, 17, 18, 19, 20};

// One pass over untrusted bytes: every read checks the bytes left first and fails without moving.
class ProgramDataCursor
{
  public:
    ProgramDataCursor(const uint8_t* begin, const uint8_t* end) : m_Position(begin), m_End(end) {}
    size_t Left() const { return static_cast<size_t>(m_End - m_Position); }
    bool ReadWord(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        std::memcpy(&value, m_Position, 4);
        m_Position += 4;
        return true;
    }
    bool ReadInt(int& value)
    {
        uint32_t word;
        if (!ReadWord(word))
            return false;
        value = static_cast<int>(word);
        return true;
    }
    // A count of elements of at least elementBytes each: never more than the bytes left can hold.
    bool ReadCount(uint32_t& count, size_t elementBytes)
    {
        return ReadWord(count) && count <= Left() / elementBytes;
    }
    bool Skip(size_t bytes)
    {
        if (Left() < bytes)
            return false;
        m_Position += bytes;
        return true;
    }
    // A length, the bytes and their padding to a multiple of 4.
    bool ReadPadded(const uint8_t*& bytes, uint32_t& length)
    {
        if (!ReadWord(length) || length > Left())
            return false;
        const size_t padded = (static_cast<size_t>(length) + 3) & ~size_t(3);
        if (padded > Left())
            return false;
        bytes = m_Position;
        m_Position += padded;
        return true;
    }
    bool ReadString(std::string& text)
    {
        const uint8_t* bytes;
        uint32_t length;
        if (!ReadPadded(bytes, length))
            return false;
        text.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }

  private:
    const uint8_t* m_Position;
    const uint8_t* m_End;
};

// Smallest stored sizes, for counts checked against the bytes left.
constexpr size_t kMinStringBytes = 4;
constexpr size_t kMinValueParamBytes = kMinStringBytes + 6 * 4;
constexpr size_t kMinStructBytes = kMinStringBytes + 4 * 4;
constexpr size_t kMinBlockBytes = kMinStringBytes + 2 * 4;
constexpr size_t kMinBindingBytes = kMinStringBytes + 3 * 4;

bool ReadValueParam(ProgramDataCursor& cursor, SerializedSubProgram& record, const std::string& prefix)
{
    std::string name;
    int type, rows, columns, isMatrix, arraySize, offset;
    if (!cursor.ReadString(name) || !cursor.ReadInt(type) || !cursor.ReadInt(rows) ||
        !cursor.ReadInt(columns) || !cursor.ReadInt(isMatrix) || !cursor.ReadInt(arraySize) ||
        !cursor.ReadInt(offset))
        return false;
    const std::string fullName = prefix.empty() ? name : prefix + "." + name;
    if (isMatrix != 0)
        record.AddMatrixParam(fullName, offset, arraySize, type, rows);
    else
        record.AddVectorParam(fullName, offset, arraySize, type, columns);
    return true;
}

bool ReadBlocks(ProgramDataCursor& cursor, SerializedSubProgram& record, uint32_t version)
{
    uint32_t blockCount;
    if (!cursor.ReadCount(blockCount, kMinBlockBytes))
        return false;
    for (uint32_t block = 0; block < blockCount; ++block)
    {
        std::string name;
        int size;
        uint32_t valueCount;
        if (!cursor.ReadString(name) || !cursor.ReadInt(size))
            return false;
        if (block > 0)
            record.AddConstantBuffer(name, size);
        if (!cursor.ReadCount(valueCount, kMinValueParamBytes))
            return false;
        for (uint32_t i = 0; i < valueCount; ++i)
            if (!ReadValueParam(cursor, record, std::string()))
                return false;
        if (version <= kBinaryProgramDataStructVersion)
            continue;
        uint32_t structCount;
        if (!cursor.ReadCount(structCount, kMinStructBytes))
            return false;
        for (uint32_t s = 0; s < structCount; ++s)
        {
            std::string structName;
            int offset, arraySize, structSize;
            uint32_t memberCount;
            if (!cursor.ReadString(structName) || !cursor.ReadInt(offset) || !cursor.ReadInt(arraySize) ||
                !cursor.ReadInt(structSize) || !cursor.ReadCount(memberCount, kMinValueParamBytes))
                return false;
            record.AddStructParam(structName, offset, arraySize, structSize);
            for (uint32_t m = 0; m < memberCount; ++m)
                if (!ReadValueParam(cursor, record, structName))
                    return false;
        }
    }
    return true;
}

bool ReadBindings(ProgramDataCursor& cursor, SerializedSubProgram& record, uint32_t version)
{
    uint32_t count;
    if (!cursor.ReadCount(count, kMinBindingBytes))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        uint32_t kind, extra;
        int index;
        if (!cursor.ReadString(name) || !cursor.ReadWord(kind) || !cursor.ReadInt(index) ||
            !cursor.ReadWord(extra))
            return false;
        switch (kind)
        {
        case 0:
        {
            uint32_t multiSampled = 0;
            if (version > kBinaryProgramDataMultisampleVersion && !cursor.ReadWord(multiSampled))
                return false;
            const uint32_t sampler = extra >> 8;
            record.AddTextureParam(name, index, sampler == 0xFFFFFFu ? -1 : static_cast<int>(sampler),
                                   multiSampled != 0, static_cast<int>(extra & 0xFF));
            break;
        }
        case 1:
            record.AddConstantBufferBinding(name, index);
            break;
        case 2:
            record.AddBufferParam(name, index);
            break;
        case 3:
            record.AddUAVParam(name, index, static_cast<int>(extra));
            break;
        case 4:
            record.AddSampler(extra, index);
            break;
        default:
            break;
        }
    }
    return true;
}

bool ReadRecord(ProgramDataCursor& cursor, SerializedSubProgram& record)
{
    uint32_t version, type;
    if (!cursor.ReadWord(version) || version < kMinBinaryProgramDataVersion || !cursor.ReadWord(type) ||
        !cursor.Skip(16))
        return false;
    record.gpuProgramType = static_cast<int8_t>(type);
    uint32_t keywordCount;
    if (!cursor.ReadCount(keywordCount, kMinStringBytes))
        return false;
    record.keywords.Reset();
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        std::string keyword;
        if (!cursor.ReadString(keyword))
            return false;
        record.keywords.Enable(ShaderKeywordMap::Create(keyword.c_str()));
    }
    const uint8_t* code;
    uint32_t codeLength;
    if (!cursor.ReadPadded(code, codeLength))
        return false;
    record.code.assign(code, code + codeLength);
    uint32_t sourceMask, bindingCount;
    if (!cursor.ReadWord(sourceMask) || !cursor.ReadCount(bindingCount, 8))
        return false;
    record.channels.sourceMap |= sourceMask;
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        int source, target;
        if (!cursor.ReadInt(source) || !cursor.ReadInt(target))
            return false;
        record.channels.Bind(source, target, false);
    }
    return ReadBlocks(cursor, record, version) && ReadBindings(cursor, record, version);
}
} // namespace

uint32_t GetShaderCompilerPlatform(int deviceType)
{
    return deviceType >= 0 && deviceType < 24 ? kCompilerPlatforms[deviceType] : 21;
}

int SelectShaderBlobPlatform(const std::vector<uint32_t>& platforms, int deviceType)
{
    if (deviceType == kNullDeviceType)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatform(deviceType);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == platform)
            return static_cast<int>(i);
    ErrorString(FormatString(kShaderBlobPlatformMissing, platform).c_str());
    return -1;
}

bool IsValidShaderProgramData(const uint8_t* data, size_t size)
{
    if (size == 0)
        return true;
    uint32_t count;
    if (size < 4)
        return false;
    std::memcpy(&count, data, 4);
    if (count > (size - 4) / 8)
        return false;
    for (uint32_t n = 0; n < count; ++n)
    {
        uint32_t offset, length;
        std::memcpy(&offset, data + 4 + 8 * n, 4);
        std::memcpy(&length, data + 8 + 8 * n, 4);
        if (offset > size || length > size - offset)
            return false;
    }
    return true;
}

void DecompressShaderBlobEntry(const std::vector<uint8_t>& compressedBlob, std::vector<uint8_t>& programData,
                               uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset,
                               const char* shaderName)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= compressedBlob.size() ||
        compressedLength > compressedBlob.size() - offset)
        return;
    const char* name = shaderName != nullptr ? shaderName : "<unknown shader>";
    if (decompressedLength > kMaxShaderBlobEntrySize || compressedLength > kMaxShaderBlobEntrySize)
    {
        ErrorString(
            FormatString("Shader '%s': program data of %u bytes is too large", name, decompressedLength)
                .c_str());
        programData.clear();
        return;
    }
    IDecompressor* decompressor = MakeDecompressor(kCompressionLz4HC, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    programData.resize(decompressedLength);
    size_t sourceLength = compressedLength;
    size_t destinationLength = decompressedLength;
    const bool complete = decompressor->Decompress(compressedBlob.data() + offset, &sourceLength,
                                                   programData.data(), &destinationLength);
    VELMO_DELETE(decompressor, kMemTempAlloc);
    if (!complete || destinationLength != decompressedLength)
    {
        ErrorString(FormatString("Shader '%s': program data did not decompress to its declared %u bytes",
                                 name, decompressedLength)
                        .c_str());
        programData.clear();
        return;
    }
    if (!IsValidShaderProgramData(programData.data(), programData.size()))
    {
        ErrorString(FormatString("Shader '%s': program data has a block table that does not fit its %u bytes",
                                 name, decompressedLength)
                        .c_str());
        programData.clear();
    }
}

void ReadShaderBlob(const ShaderBlob& blob, int deviceType, std::vector<uint8_t>& programData,
                    const char* shaderName)
{
    if (blob.platforms.empty())
        return;
    const size_t count = blob.platforms.size();
    if (blob.offsets.size() != count || blob.compressedLengths.size() != count ||
        blob.decompressedLengths.size() != count)
    {
        ErrorString(FormatString("Shader '%s': the program blob's tables differ in length",
                                 shaderName != nullptr ? shaderName : "<unknown shader>")
                        .c_str());
        return;
    }
    const int index = SelectShaderBlobPlatform(blob.platforms, deviceType);
    if (index < 0)
        return;
    DecompressShaderBlobEntry(blob.compressedBlob, programData, blob.decompressedLengths[index],
                              blob.compressedLengths[index], blob.offsets[index], shaderName);
}

bool GetShaderProgramDataBlock(const std::vector<uint8_t>& programData, uint32_t n, const uint8_t** block,
                               uint32_t* length)
{
    *block = nullptr;
    *length = 0;
    if (programData.size() < 4)
        return false;
    uint32_t count;
    std::memcpy(&count, programData.data(), 4);
    if (n >= count || 12 + static_cast<size_t>(n) * 8 > programData.size())
        return false;
    uint32_t offset, size;
    std::memcpy(&offset, programData.data() + 4 + 8 * static_cast<size_t>(n), 4);
    std::memcpy(&size, programData.data() + 8 + 8 * static_cast<size_t>(n), 4);
    if (offset > programData.size() || size > programData.size() - offset)
        return false;
    *block = programData.data() + offset;
    *length = size;
    return true;
}

int GetBinaryProgramDataType(const uint8_t* begin, const uint8_t* end)
{
    ProgramDataCursor cursor(begin, end);
    uint32_t version, type;
    if (!cursor.ReadWord(version) || !cursor.ReadWord(type) || version < kMinBinaryProgramDataVersion)
        return 0;
    return static_cast<int>(type);
}

std::unique_ptr<SerializedSubProgram> ReadBinaryProgramData(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end < begin)
        return nullptr;
    auto record = std::make_unique<SerializedSubProgram>();
    ProgramDataCursor cursor(begin, end);
    if (!ReadRecord(cursor, *record))
        return nullptr;
    return record;
}
