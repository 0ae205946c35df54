#include "Tools/DataWriter/Shaders/ShaderBlobWriter.h"
#include <cstring>
#include "Runtime/Compression/Lz4Compressor.h"

namespace
{
void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t length)
{
    PutWord(out, static_cast<uint32_t>(length));
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), begin, begin + length);
    out.resize((out.size() + 3) & ~size_t(3), 0);
}

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    PutBytes(out, text.data(), text.size());
}

void PutValue(std::vector<uint8_t>& out, const BinaryProgramDataSource::Value& value)
{
    PutString(out, value.name);
    for (uint32_t word :
         {value.type, value.rows, value.columns, value.isMatrix, value.arraySize, value.offset})
        PutWord(out, word);
}
} // namespace

std::vector<uint8_t> WriteBinaryProgramData(const BinaryProgramDataSource& source)
{
    std::vector<uint8_t> out;
    PutWord(out, source.version);
    PutWord(out, source.gpuProgramType);
    for (int i = 0; i < 4; ++i)
        PutWord(out, 0);
    PutWord(out, static_cast<uint32_t>(source.keywords.size()));
    for (const std::string& keyword : source.keywords)
        PutString(out, keyword);
    PutBytes(out, source.code.data(), source.code.size());
    PutWord(out, source.sourceMask);
    PutWord(out, static_cast<uint32_t>(source.channels.size()));
    for (const auto& [channelSource, target] : source.channels)
    {
        PutWord(out, static_cast<uint32_t>(channelSource));
        PutWord(out, static_cast<uint32_t>(target));
    }
    PutWord(out, static_cast<uint32_t>(source.blocks.size()));
    for (const BinaryProgramDataSource::Block& block : source.blocks)
    {
        PutString(out, block.name);
        PutWord(out, block.size);
        PutWord(out, static_cast<uint32_t>(block.values.size()));
        for (const BinaryProgramDataSource::Value& value : block.values)
            PutValue(out, value);
        if (source.version <= kBinaryProgramDataStructVersion)
            continue;
        PutWord(out, static_cast<uint32_t>(block.structs.size()));
        for (const BinaryProgramDataSource::Struct& s : block.structs)
        {
            PutString(out, s.name);
            PutWord(out, s.offset);
            PutWord(out, s.arraySize);
            PutWord(out, s.structSize);
            PutWord(out, static_cast<uint32_t>(s.members.size()));
            for (const BinaryProgramDataSource::Value& member : s.members)
                PutValue(out, member);
        }
    }
    PutWord(out, static_cast<uint32_t>(source.bindings.size()));
    for (const BinaryProgramDataSource::Binding& binding : source.bindings)
    {
        PutString(out, binding.name);
        PutWord(out, binding.kind);
        PutWord(out, static_cast<uint32_t>(binding.index));
        PutWord(out, binding.extra);
        if (binding.kind == 0 && source.version > kBinaryProgramDataMultisampleVersion)
            PutWord(out, binding.multiSampled);
    }
    return out;
}

std::vector<uint8_t> WriteShaderProgramData(const std::vector<std::vector<uint8_t>>& blocks)
{
    std::vector<uint8_t> out;
    PutWord(out, static_cast<uint32_t>(blocks.size()));
    uint32_t offset = static_cast<uint32_t>(4 + 8 * blocks.size());
    for (const std::vector<uint8_t>& block : blocks)
    {
        PutWord(out, offset);
        PutWord(out, static_cast<uint32_t>(block.size()));
        offset += static_cast<uint32_t>(block.size());
    }
    for (const std::vector<uint8_t>& block : blocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

ShaderBlob WriteShaderBlob(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& entries)
{
    ShaderBlob blob;
    const Lz4Compressor compressor(true);
    for (const auto& [platform, data] : entries)
    {
        std::vector<uint8_t> compressed(Lz4Compressor::CompressBound(data.size()));
        size_t length = compressed.size();
        if (data.empty() || !compressor.Compress(data.data(), data.size(), compressed.data(), &length))
            length = 0;
        blob.platforms.push_back(platform);
        blob.offsets.push_back(static_cast<uint32_t>(blob.compressedBlob.size()));
        blob.compressedLengths.push_back(static_cast<uint32_t>(length));
        blob.decompressedLengths.push_back(static_cast<uint32_t>(data.size()));
        blob.compressedBlob.insert(blob.compressedBlob.end(), compressed.begin(),
                                   compressed.begin() + length);
    }
    return blob;
}
