#include "Tools/ArchiveWriter/ArchiveWriter.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include "Runtime/Compression/Lz4Compressor.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
void PutNumber(std::vector<uint8_t>& out, uint64_t value, size_t bytes)
{
    size_t at = out.size();
    out.resize(at + bytes);
    ArchiveStoreBigEndian(out.data() + at, value, bytes);
}

void PutString(std::vector<uint8_t>& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

bool Fail(const char* what)
{
    ErrorString(FormatString("The archive writer cannot write this archive: %s.", what).c_str());
    return false;
}
} // namespace

void ArchiveWriter::AddEntry(std::string_view name, std::string_view bytes, uint32_t flags)
{
    m_Entries.push_back(ArchiveEntry{std::string(name), m_Data.size(), bytes.size(), flags});
    m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
}

uint32_t ArchiveWriter::GetDataCrc() const
{
    return CRC32Compute(m_Data.data(), m_Data.size());
}

bool ArchiveWriter::CompressBlock(int kind, const uint8_t* bytes, size_t size, std::vector<uint8_t>& out) const
{
    switch (kind)
    {
        case kCompressionNone: out.assign(bytes, bytes + size); return true;
        case kCompressionLzma: return CompressLzmaBlock(bytes, size, m_Options.lzmaLevel, out);
        case kCompressionLz4:
        case kCompressionLz4HC:
        {
            out.resize(Lz4Compressor::CompressBound(size));
            size_t length = out.size();
            if (!Lz4Compressor(kind == kCompressionLz4HC).Compress(bytes, size, out.data(), &length))
                return false;
            out.resize(length);
            return true;
        }
        default: return false;
    }
}

bool ArchiveWriter::Write(std::vector<uint8_t>& out)
{
    const ArchiveWriterOptions& options = m_Options;
    out.assign(options.prefix.begin(), options.prefix.end());
    if (options.signature != kArchiveSignature)
    {
        // Another signature: its header alone, as far as the signature and version.
        PutString(out, options.signature);
        PutNumber(out, options.formatVersion, 4);
        return true;
    }
    if (options.blockSize == 0 || (options.blockSize > kArchiveMaxBlockSize && !options.allowOversizedBlocks))
        return Fail("the block size is 0 or larger than 16 MiB");
    if (options.blockCompression.empty())
        return Fail("no block compression kind is given");
    if (m_Entries.empty())
        return Fail("it has no entries");
    std::set<std::string_view> names;
    for (const ArchiveEntry& entry : m_Entries)
    {
        if (!IsValidArchiveEntryName(entry.name, &entry == &m_Entries[0]) || !names.insert(entry.name).second)
            return Fail("an entry name is not valid or not unique");
    }
    if (options.minimumEngineVersion.size() >= kArchiveMaxVersionStringSize ||
        options.engineVersion.size() >= kArchiveMaxVersionStringSize)
        return Fail("a version string is longer than 63 bytes");

    // Blocks.
    std::vector<ArchiveBlockRecord> blocks;
    std::vector<uint8_t> data;
    std::vector<uint8_t> packed;
    for (size_t at = 0, index = 0; at < m_Data.size(); at += options.blockSize, ++index)
    {
        size_t size = std::min<size_t>(options.blockSize, m_Data.size() - at);
        int kind = options.blockCompression[index % options.blockCompression.size()];
        if (!CompressBlock(kind, m_Data.data() + at, size, packed))
            return Fail("a block cannot be compressed");
        if (packed.size() > kArchiveMaxBlockSize && !options.allowOversizedBlocks)
        {
            // Larger compressed than the reader takes: stored as it is.
            kind = kCompressionNone;
            packed.assign(m_Data.begin() + at, m_Data.begin() + at + size);
        }
        blocks.push_back(ArchiveBlockRecord{static_cast<uint32_t>(size), static_cast<uint32_t>(packed.size()),
                                            static_cast<uint16_t>(kind)});
        data.insert(data.end(), packed.begin(), packed.end());
    }
    std::vector<ArchiveEntry> entries = m_Entries;
    if (options.editBlocks)
        options.editBlocks(blocks);
    if (options.editEntries)
        options.editEntries(entries);

    // The info block.
    std::vector<uint8_t> info;
    PutNumber(info, options.recordCrc ? GetDataCrc() : 0, 4);
    PutNumber(info, blocks.size(), 4);
    for (const ArchiveBlockRecord& block : blocks)
    {
        PutNumber(info, block.uncompressedSize, 4);
        PutNumber(info, block.compressedSize, 4);
        PutNumber(info, block.flags, 2);
    }
    PutNumber(info, entries.size(), 4);
    for (const ArchiveEntry& entry : entries)
    {
        PutNumber(info, entry.offset, 8);
        PutNumber(info, entry.size, 8);
        PutNumber(info, entry.flags, 4);
        PutString(info, entry.name);
    }
    if (info.size() > kArchiveMaxInfoSize)
        return Fail("the info block is larger than 16 MiB");
    std::vector<uint8_t> packedInfo;
    if (!CompressBlock(options.infoCompression, info.data(), info.size(), packedInfo))
        return Fail("the info block cannot be compressed");

    // The header, then info and data in their order.
    ArchiveHeader header;
    header.formatVersion = options.formatVersion;
    std::memcpy(header.minimumEngineVersion, options.minimumEngineVersion.c_str(), options.minimumEngineVersion.size() + 1);
    std::memcpy(header.engineVersion, options.engineVersion.c_str(), options.engineVersion.size() + 1);
    header.infoCompressedSize = static_cast<uint32_t>(packedInfo.size());
    header.infoUncompressedSize = static_cast<uint32_t>(info.size());
    header.flags = static_cast<uint32_t>(options.infoCompression) | (options.infoAtEnd ? kArchiveInfoAtEnd : 0);
    size_t headerSize = kArchiveSignature.size() + 1 + 4 + options.minimumEngineVersion.size() + 1 +
                        options.engineVersion.size() + 1 + kArchiveHeaderTailSize;
    header.archiveSize = headerSize + packedInfo.size() + data.size();
    if (options.editHeader)
        options.editHeader(header);

    PutString(out, options.signature);
    PutNumber(out, header.formatVersion, 4);
    PutString(out, header.minimumEngineVersion);
    PutString(out, header.engineVersion);
    PutNumber(out, header.archiveSize, 8);
    PutNumber(out, header.infoCompressedSize, 4);
    PutNumber(out, header.infoUncompressedSize, 4);
    PutNumber(out, header.flags, 4);
    if (!options.infoAtEnd)
        out.insert(out.end(), packedInfo.begin(), packedInfo.end());
    out.insert(out.end(), data.begin(), data.end());
    if (options.infoAtEnd)
        out.insert(out.end(), packedInfo.begin(), packedInfo.end());
    return true;
}

bool ArchiveWriter::WriteFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!Write(bytes))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return Fail("its file cannot be created");
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    return ok || Fail("its file cannot be written");
}
