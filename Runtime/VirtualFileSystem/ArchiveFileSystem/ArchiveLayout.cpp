#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveLayout.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Compression/Decompressor.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveMessages.h"

namespace
{
// Big-endian reads over bytes in memory; a read past the end fails and leaves the cursor failed.
class Cursor
{
  public:
    Cursor(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}

    template <typename T>
    bool Read(T& value)
    {
        if (m_Size - m_At < sizeof(T))
            return Fail();
        value = static_cast<T>(ArchiveLoadBigEndian(m_Bytes + m_At, sizeof(T)));
        m_At += sizeof(T);
        return true;
    }
    // A NUL-terminated string of at most maxSize bytes with its NUL. Sets truncated when the bytes end
    // before a NUL was found within the limit.
    bool ReadString(std::string& text, size_t maxSize, bool& truncated)
    {
        size_t window = std::min(maxSize, m_Size - m_At);
        const void* nul = std::memchr(m_Bytes + m_At, 0, window);
        truncated = nul == nullptr && window < maxSize;
        if (nul == nullptr)
            return Fail();
        size_t length = static_cast<const uint8_t*>(nul) - (m_Bytes + m_At);
        text.assign(reinterpret_cast<const char*>(m_Bytes + m_At), length);
        m_At += length + 1;
        return true;
    }
    size_t Position() const { return m_At; }
    size_t Left() const { return m_Size - m_At; }

  private:
    bool Fail()
    {
        m_At = m_Size;
        return false;
    }
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_At = 0;
};

bool Refuse(const ArchiveDataSource& source, const char* reason)
{
    ErrorString(FormatString(kArchiveCorrupt, source.GetPath().c_str(), reason).c_str());
    return false;
}

bool IsKnownCompression(uint32_t kind)
{
    return kind <= kCompressionLz4HC;
}

// Expands size bytes of compressed input of the kind into exactly out.size() bytes.
bool Expand(int kind, const uint8_t* in, size_t size, std::vector<uint8_t>& out)
{
    if (kind == kCompressionNone)
    {
        if (size != out.size())
            return false;
        if (size != 0)
            std::memcpy(out.data(), in, size);
        return true;
    }
    IDecompressor* decompressor = MakeDecompressor(kind, kMemTempAlloc);
    if (decompressor == nullptr)
        return false;
    size_t sourceLength = size;
    size_t length = out.size();
    bool ok = decompressor->Decompress(in, &sourceLength, out.data(), &length) && length == out.size();
    VELMO_DELETE(decompressor, kMemTempAlloc);
    return ok;
}

// The largest header: the longest signature, the version, two version strings and the fixed fields.
constexpr size_t kMaxHeaderSize = kArchiveMaxSignatureSize + 4 + 2 * kArchiveMaxVersionStringSize + kArchiveHeaderTailSize;

bool ParseHeader(ArchiveDataSource& source, ArchiveHeader& header, size_t& headerSize)
{
    uint8_t bytes[kMaxHeaderSize];
    size_t available = static_cast<size_t>(std::min<uint64_t>(source.Size(), sizeof(bytes)));
    if (!source.Read(0, available, bytes))
    {
        ErrorString(FormatString(kArchiveCannotOpen, source.GetPath().c_str()).c_str());
        return false;
    }
    Cursor cursor(bytes, available);
    std::string signature;
    bool truncated = false;
    if (!cursor.ReadString(signature, kArchiveMaxSignatureSize, truncated) || signature != kArchiveSignature)
    {
        for (std::string_view refused : kArchiveRefusedSignatures)
        {
            if (signature == refused)
            {
                ErrorString(FormatString(kArchiveSignatureRefused, source.GetPath().c_str(), signature.c_str()).c_str());
                return false;
            }
        }
        ErrorString(FormatString(kArchiveUnknownSignature, source.GetPath().c_str(),
                                 static_cast<unsigned long long>(source.GetBaseOffset())).c_str());
        return false;
    }
    if (!cursor.Read(header.formatVersion))
        return Refuse(source, kArchiveReasonHeaderTruncated);
    if (header.formatVersion != kArchiveFormatVersion)
    {
        ErrorString(FormatString(kArchiveVersionRefused, source.GetPath().c_str(), header.formatVersion,
                                 kArchiveFormatVersion).c_str());
        return false;
    }
    std::string versions[2];
    for (std::string& version : versions)
    {
        if (!cursor.ReadString(version, kArchiveMaxVersionStringSize, truncated))
            return Refuse(source, truncated ? kArchiveReasonHeaderTruncated : kArchiveReasonVersionString);
    }
    std::memcpy(header.minimumEngineVersion, versions[0].c_str(), versions[0].size() + 1);
    std::memcpy(header.engineVersion, versions[1].c_str(), versions[1].size() + 1);
    if (!cursor.Read(header.archiveSize) || !cursor.Read(header.infoCompressedSize) ||
        !cursor.Read(header.infoUncompressedSize) || !cursor.Read(header.flags))
        return Refuse(source, kArchiveReasonHeaderTruncated);
    headerSize = cursor.Position();
    return true;
}
} // namespace

bool IsValidArchiveEntryName(std::string_view name, bool isFirstEntry)
{
    if (name.empty() || name.size() > kArchiveMaxEntryNameLength || name.find('\\') != std::string_view::npos ||
        (isFirstEntry && name.find('/') != std::string_view::npos))
        return false;
    size_t start = 0;
    for (;;)
    {
        size_t slash = name.find('/', start);
        std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

int ArchiveLayout::FindEntry(std::string_view name) const
{
    auto at = std::lower_bound(entriesByName.begin(), entriesByName.end(), name,
                               [this](uint32_t index, std::string_view key) { return entries[index].name < key; });
    return at != entriesByName.end() && entries[*at].name == name ? static_cast<int>(*at) : -1;
}

uint32_t ArchiveLayout::FindBlock(uint64_t uncompressedOffset) const
{
    auto after = std::upper_bound(blocks.begin(), blocks.end(), uncompressedOffset,
                                  [](uint64_t offset, const ArchiveBlock& block) { return offset < block.uncompressedOffset; });
    return static_cast<uint32_t>(after - blocks.begin()) - 1;
}

bool ParseArchiveLayout(ArchiveDataSource& source, ArchiveLayout& layout)
{
    ArchiveHeader& header = layout.header;
    size_t headerSize = 0;
    if (!ParseHeader(source, header, headerSize))
        return false;

    // The header's sizes, against the file and each other.
    int infoKind = static_cast<int>(header.flags & kArchiveCompressionMask);
    if ((header.flags & ~kArchiveKnownHeaderFlags) != 0 || !IsKnownCompression(infoKind))
        return Refuse(source, kArchiveReasonHeaderFlags);
    if (header.archiveSize > source.Size())
        return Refuse(source, kArchiveReasonArchiveSize);
    uint64_t afterHeader = header.archiveSize >= headerSize ? header.archiveSize - headerSize : 0;
    if (header.archiveSize < headerSize || header.infoCompressedSize > afterHeader ||
        header.infoUncompressedSize < kArchiveInfoFixedSize || header.infoUncompressedSize > kArchiveMaxInfoSize ||
        header.infoCompressedSize > kArchiveMaxInfoSize ||
        (infoKind == kCompressionNone && header.infoCompressedSize != header.infoUncompressedSize))
        return Refuse(source, kArchiveReasonInfoSize);
    bool infoAtEnd = (header.flags & kArchiveInfoAtEnd) != 0;
    uint64_t infoStart = infoAtEnd ? header.archiveSize - header.infoCompressedSize : headerSize;
    uint64_t dataStart = infoAtEnd ? headerSize : headerSize + header.infoCompressedSize;
    uint64_t dataEnd = infoAtEnd ? infoStart : header.archiveSize;

    // The info block, read and expanded.
    std::vector<uint8_t> packed(header.infoCompressedSize);
    std::vector<uint8_t> info(header.infoUncompressedSize);
    if (!source.Read(infoStart, packed.size(), packed.data()))
        return Refuse(source, kArchiveReasonArchiveSize);
    if (!Expand(infoKind, packed.data(), packed.size(), info))
        return Refuse(source, kArchiveReasonInfoExpand);
    packed = std::vector<uint8_t>();

    Cursor cursor(info.data(), info.size());
    uint32_t blockCount = 0;
    cursor.Read(layout.storedDataCrc);
    cursor.Read(blockCount);
    if (blockCount > cursor.Left() / kArchiveBlockRecordSize)
        return Refuse(source, kArchiveReasonBlockCount);
    layout.blocks.resize(blockCount);
    uint64_t uncompressedOffset = 0;
    uint64_t compressedOffset = dataStart;
    for (ArchiveBlock& block : layout.blocks)
    {
        uint16_t flags = 0;
        cursor.Read(block.uncompressedSize);
        cursor.Read(block.compressedSize);
        cursor.Read(flags);
        block.compression = flags & kArchiveBlockCompressionMask;
        if ((flags & ~kArchiveBlockCompressionMask) != 0 || !IsKnownCompression(block.compression))
            return Refuse(source, kArchiveReasonBlockFlags);
        if (block.uncompressedSize == 0 || block.uncompressedSize > kArchiveMaxBlockSize ||
            block.compressedSize > kArchiveMaxBlockSize)
            return Refuse(source, kArchiveReasonBlockSize);
        if (block.compression == kCompressionNone && block.compressedSize != block.uncompressedSize)
            return Refuse(source, kArchiveReasonStoredBlockSize);
        block.uncompressedOffset = uncompressedOffset;
        block.compressedOffset = compressedOffset;
        uncompressedOffset += block.uncompressedSize;
        compressedOffset += block.compressedSize;
        layout.largestBlockSize = std::max(layout.largestBlockSize, block.uncompressedSize);
        layout.largestCompressedBlockSize = std::max(layout.largestCompressedBlockSize, block.compressedSize);
    }
    if (compressedOffset != dataEnd)
        return Refuse(source, kArchiveReasonBlockData);
    layout.uncompressedDataSize = uncompressedOffset;

    uint32_t entryCount = 0;
    if (!cursor.Read(entryCount))
        return Refuse(source, kArchiveReasonInfoTruncated);
    if (entryCount == 0)
        return Refuse(source, kArchiveReasonNoEntries);
    if (entryCount > cursor.Left() / kArchiveEntryRecordMinSize)
        return Refuse(source, kArchiveReasonEntryCount);
    layout.entries.resize(entryCount);
    for (ArchiveEntry& entry : layout.entries)
    {
        bool truncated = false;
        if (!cursor.Read(entry.offset) || !cursor.Read(entry.size) || !cursor.Read(entry.flags))
            return Refuse(source, kArchiveReasonInfoTruncated);
        if (!cursor.ReadString(entry.name, kArchiveMaxEntryNameLength + 1, truncated))
            return Refuse(source, truncated ? kArchiveReasonInfoTruncated : kArchiveReasonEntryName);
        if (!IsValidArchiveEntryName(entry.name, &entry == &layout.entries[0]))
            return Refuse(source, kArchiveReasonEntryName);
        if (entry.offset > layout.uncompressedDataSize || entry.size > layout.uncompressedDataSize - entry.offset)
            return Refuse(source, kArchiveReasonEntryRange);
    }
    if (cursor.Left() != 0)
        return Refuse(source, kArchiveReasonInfoTrailing);

    // Names are unique; ranges do not overlap (empty entries overlap nothing).
    layout.entriesByName.resize(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i)
        layout.entriesByName[i] = i;
    const std::vector<ArchiveEntry>& entries = layout.entries;
    std::sort(layout.entriesByName.begin(), layout.entriesByName.end(),
              [&entries](uint32_t a, uint32_t b) { return entries[a].name < entries[b].name; });
    for (uint32_t i = 1; i < entryCount; ++i)
    {
        if (entries[layout.entriesByName[i - 1]].name == entries[layout.entriesByName[i]].name)
            return Refuse(source, kArchiveReasonEntryNameTwice);
    }
    std::vector<const ArchiveEntry*> byOffset;
    for (const ArchiveEntry& entry : entries)
    {
        if (entry.size != 0)
            byOffset.push_back(&entry);
    }
    std::sort(byOffset.begin(), byOffset.end(),
              [](const ArchiveEntry* a, const ArchiveEntry* b) { return a->offset < b->offset; });
    for (size_t i = 1; i < byOffset.size(); ++i)
    {
        if (byOffset[i]->offset < byOffset[i - 1]->offset + byOffset[i - 1]->size)
            return Refuse(source, kArchiveReasonEntryOverlap);
    }
    return true;
}
