#include "Runtime/Serialize/SerializedFile/SerializedFileFormat.h"
#include <cstring>
#include "Runtime/Serialize/Transfer/SwapEndian.h"
#include "Runtime/Utilities/StringFormat.h"

using namespace SerializedFileFormat;

namespace
{
// Least sizes of the metadata records, for checking counts against the bytes left.
const size_t kTypeEntrySize = 24;
const size_t kObjectEntrySize = 20;
const size_t kScriptEntrySize = 12;
const size_t kExternalEntryLeastSize = 1 + 16 + 4;

// The stored fields of a type-tree node and of an object record, in file order: the reader and the writer
// visit the same list, so the two cannot disagree on the layout.
template <class Node, class Visit>
void VisitNodeFields(Node& node, Visit&& visit)
{
    visit(node.version);
    visit(node.depth);
    visit(node.typeFlags);
    visit(node.typeStringOffset);
    visit(node.nameStringOffset);
    visit(node.byteSize);
    visit(node.index);
    visit(node.metaFlags);
}

template <class Entry, class Visit>
void VisitObjectEntryFields(Entry& object, Visit&& visit)
{
    visit(object.pathID);
    visit(object.byteStart);
    visit(object.byteSize);
    visit(object.typeIndex);
}

// A bounds-checked cursor over the metadata bytes. The first failure keeps its reason; every later read
// fails too.
class MetadataReader
{
  public:
    MetadataReader(const uint8_t* data, size_t size, core::string& error) : m_Data(data), m_Size(size), m_Error(error) {}

    void SetBigEndian(bool bigEndian) { m_Swap = bigEndian; }
    size_t Left() const { return m_Size - m_Position; }
    size_t GetPosition() const { return m_Position; }
    bool Failed() const { return m_Failed; }

    bool Fail(const core::string& reason)
    {
        if (!m_Failed)
            m_Error = reason;
        m_Failed = true;
        return false;
    }
    bool ReadBytes(void* destination, size_t n)
    {
        if (m_Failed || n > Left())
            return Fail(FormatString("the metadata ends %zu bytes too early", n - (m_Failed ? 0 : Left())));
        // An empty read may come with no buffer at all (an empty string table).
        if (n != 0)
            memcpy(destination, m_Data + m_Position, n);
        m_Position += n;
        return true;
    }
    template <class T> bool Read(T& value)
    {
        if (!ReadBytes(&value, sizeof(T)))
            return false;
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    // A count of records of at least recordSize bytes each, checked against the bytes left.
    bool ReadCount(uint32_t& count, size_t recordSize, const char* what)
    {
        if (!Read(count))
            return false;
        if (count > Left() / recordSize)
            return Fail(FormatString("%u %s claim more than the %zu bytes of metadata left", count, what, Left()));
        return true;
    }
    bool ReadString(core::string& text, size_t maxLength)
    {
        if (m_Failed)
            return false;
        const size_t limit = Left() < maxLength + 1 ? Left() : maxLength + 1;
        const void* end = memchr(m_Data + m_Position, 0, limit);
        if (end == nullptr)
            return Fail(FormatString("a path is not terminated within %zu bytes", maxLength));
        const size_t length = static_cast<const uint8_t*>(end) - (m_Data + m_Position);
        text.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        m_Position += length + 1;
        return true;
    }
    // To a multiple of 4 of the file position (the metadata starts at byte 20, itself a multiple of 4).
    bool Align4()
    {
        const size_t pad = (4 - (kHeaderSize + m_Position) % 4) % 4;
        uint8_t skipped[4];
        return ReadBytes(skipped, pad);
    }

  private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Swap = false;
    bool m_Failed = false;
    core::string& m_Error;
};

class MetadataWriter
{
  public:
    MetadataWriter(dynamic_array<uint8_t>& bytes, bool bigEndian) : m_Bytes(bytes), m_Swap(bigEndian) {}
    void WriteBytes(const void* source, size_t n) { m_Bytes.append(static_cast<const uint8_t*>(source), n); }
    template <class T> void Write(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        WriteBytes(&value, sizeof(T));
    }
    void Align4()
    {
        while ((kHeaderSize + m_Bytes.size()) % 4 != 0)
            m_Bytes.push_back(0);
    }

  private:
    dynamic_array<uint8_t>& m_Bytes;
    bool m_Swap;
};

uint32_t LoadBigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

void StoreBigEndian32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

bool DecodeType(MetadataReader& reader, bool hasTypeTrees, SerializedType& type, core::string& error)
{
    uint16_t reserved = 0;
    reader.Read(type.classID);
    reader.Read(type.scriptIndex);
    reader.Read(reserved);
    reader.ReadBytes(type.typeTreeHash.hashData.u8, 16);
    if (!hasTypeTrees || reader.Failed())
        return !reader.Failed();

    uint32_t nodeCount = 0;
    uint32_t stringBytes = 0;
    if (!reader.ReadCount(nodeCount, kStoredNodeSize, "type tree nodes"))
        return false;
    if (nodeCount > kMaxTypeTreeNodes)
        return reader.Fail(FormatString("a type tree of %u nodes is more than %u", nodeCount, kMaxTypeTreeNodes));
    dynamic_array<TypeTreeNode> nodes(kMemTempAlloc);
    nodes.resize_initialized(nodeCount);
    for (TypeTreeNode& node : nodes)
    {
        VisitNodeFields(node, [&](auto& field) { reader.Read(field); });
    }
    if (!reader.ReadCount(stringBytes, 1, "type tree string bytes"))
        return false;
    dynamic_array<char> strings(kMemTempAlloc);
    strings.resize_uninitialized(stringBytes);
    if (!reader.ReadBytes(strings.data(), stringBytes))
        return false;
    type.typeTree.Assign(nodes.data(), nodes.size(), strings.data(), strings.size());
    core::string reason;
    if (!ValidateStoredTypeTree(type.typeTree, reason))
        return reader.Fail(FormatString("the type tree of class %d is broken: %s", type.classID, reason.c_str()));
    if (type.typeTree.ComputeHash() != type.typeTreeHash)
        return reader.Fail(FormatString("the type tree of class %d does not match its hash", type.classID));
    return true;
}
} // namespace

bool DecodeSerializedFileHeader(const uint8_t* bytes, SerializedFileHeader& header, core::string& error)
{
    if (memcmp(bytes, kMagic, sizeof(kMagic)) != 0)
    {
        error = "it does not start with the serialized file signature";
        return false;
    }
    header.metadataSize = LoadBigEndian32(bytes + 4);
    header.fileSize = LoadBigEndian32(bytes + 8);
    header.version = LoadBigEndian32(bytes + 12);
    header.dataOffset = LoadBigEndian32(bytes + 16);
    return true;
}

bool CheckSerializedFileHeader(const SerializedFileHeader& header, uint64_t actualFileSize, core::string& error)
{
    if (header.fileSize != actualFileSize)
    {
        error = FormatString("the header gives %u bytes but the file has %llu", header.fileSize,
                             static_cast<unsigned long long>(actualFileSize));
        return false;
    }
    if (header.metadataSize > header.fileSize - kHeaderSize)
    {
        error = FormatString("the metadata size %u runs past the end of the file", header.metadataSize);
        return false;
    }
    const uint64_t metadataEnd = uint64_t(kHeaderSize) + header.metadataSize;
    if (header.dataOffset < metadataEnd || header.dataOffset > header.fileSize ||
        header.dataOffset % kDataAlignment != 0)
    {
        error = FormatString("the data offset %u is not an aligned position between the metadata and the end",
                             header.dataOffset);
        return false;
    }
    return true;
}

bool DecodeSerializedFileMetadata(const uint8_t* bytes, size_t size, const SerializedFileHeader& header,
                                  SerializedFileMetadata& metadata, core::string& error)
{
    MetadataReader reader(bytes, size, error);
    uint8_t byteOrder = 0;
    uint8_t hasTypeTrees = 0;
    uint16_t reserved = 0;
    reader.Read(byteOrder);
    reader.Read(hasTypeTrees);
    reader.Read(reserved);
    if (reader.Failed())
        return false;
    if (byteOrder > kBigEndian || hasTypeTrees > 1)
        return reader.Fail(FormatString("unknown byte order %u or type-tree flag %u", byteOrder, hasTypeTrees));
    metadata.byteOrder = byteOrder;
    metadata.hasTypeTrees = hasTypeTrees != 0;
    reader.SetBigEndian(byteOrder == kBigEndian);

    uint32_t typeCount = 0;
    if (!reader.ReadCount(typeCount, kTypeEntrySize, "types"))
        return false;
    metadata.types.clear();
    metadata.types.resize_initialized(typeCount);
    for (SerializedType& type : metadata.types)
        if (!DecodeType(reader, metadata.hasTypeTrees, type, error))
            return false;

    uint32_t objectCount = 0;
    if (!reader.Align4() || !reader.ReadCount(objectCount, kObjectEntrySize, "objects"))
        return false;
    metadata.objects.resize_initialized(objectCount);
    for (uint32_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectEntry& object = metadata.objects[i];
        VisitObjectEntryFields(object, [&](auto& field) { reader.Read(field); });
        if (reader.Failed())
            return false;
        if (object.typeIndex >= typeCount)
            return reader.Fail(FormatString("object %lld names type %u of %u", static_cast<long long>(object.pathID),
                                            object.typeIndex, typeCount));
        const uint64_t end = uint64_t(header.dataOffset) + object.byteStart + object.byteSize;
        if (object.byteStart % kObjectAlignment != 0 || end > header.fileSize)
            return reader.Fail(FormatString("object %lld lies at %u+%u, outside the file's data",
                                            static_cast<long long>(object.pathID), object.byteStart, object.byteSize));
        if (i > 0 && object.pathID <= metadata.objects[i - 1].pathID)
            return reader.Fail(FormatString("object %lld is out of order or listed twice",
                                            static_cast<long long>(object.pathID)));
    }

    uint32_t scriptCount = 0;
    if (!reader.ReadCount(scriptCount, kScriptEntrySize, "scripts"))
        return false;
    metadata.scripts.resize_initialized(scriptCount);
    for (SerializedScriptEntry& script : metadata.scripts)
    {
        reader.Read(script.fileIndex);
        reader.Read(script.pathID);
    }

    uint32_t externalCount = 0;
    if (!reader.ReadCount(externalCount, kExternalEntryLeastSize, "external files"))
        return false;
    metadata.externals.resize_initialized(externalCount);
    for (SerializedExternalEntry& external : metadata.externals)
    {
        reader.ReadString(external.path, kMaxExternalPathLength);
        reader.ReadBytes(external.guid, sizeof(external.guid));
        reader.Read(external.type);
    }
    if (reader.Failed())
        return false;
    if (reader.Left() != 0)
        return reader.Fail(FormatString("%zu bytes follow the end of the metadata", reader.Left()));

    for (const SerializedType& type : metadata.types)
        if (type.scriptIndex < -1 || type.scriptIndex >= static_cast<int32_t>(scriptCount))
            return reader.Fail(FormatString("class %d names script %d of %u", type.classID, type.scriptIndex, scriptCount));
    for (const SerializedScriptEntry& script : metadata.scripts)
        if (script.fileIndex < 0 || static_cast<uint32_t>(script.fileIndex) > externalCount)
            return reader.Fail(FormatString("a script names file %d of %u", script.fileIndex, externalCount));
    return true;
}

void EncodeSerializedFileHeader(const SerializedFileHeader& header, uint8_t* bytes)
{
    memcpy(bytes, kMagic, sizeof(kMagic));
    StoreBigEndian32(bytes + 4, header.metadataSize);
    StoreBigEndian32(bytes + 8, header.fileSize);
    StoreBigEndian32(bytes + 12, header.version);
    StoreBigEndian32(bytes + 16, header.dataOffset);
}

void EncodeSerializedFileMetadata(const SerializedFileMetadata& metadata, dynamic_array<uint8_t>& bytes)
{
    bytes.clear();
    MetadataWriter writer(bytes, metadata.byteOrder == kBigEndian);
    writer.Write<uint8_t>(metadata.byteOrder);
    writer.Write<uint8_t>(metadata.hasTypeTrees ? 1 : 0);
    writer.Write<uint16_t>(0);
    writer.Write(static_cast<uint32_t>(metadata.types.size()));
    for (const SerializedType& type : metadata.types)
    {
        writer.Write(type.classID);
        writer.Write(type.scriptIndex);
        writer.Write<uint16_t>(0);
        writer.WriteBytes(type.typeTreeHash.hashData.u8, 16);
        if (!metadata.hasTypeTrees)
            continue;
        writer.Write(static_cast<uint32_t>(type.typeTree.GetNodeCount()));
        for (const TypeTreeNode& node : type.typeTree.GetNodes())
        {
            VisitNodeFields(node, [&](const auto& field) { writer.Write(field); });
        }
        const dynamic_array<char>& strings = type.typeTree.GetStringBuffer();
        writer.Write(static_cast<uint32_t>(strings.size()));
        writer.WriteBytes(strings.data(), strings.size());
    }
    writer.Align4();
    writer.Write(static_cast<uint32_t>(metadata.objects.size()));
    for (const SerializedObjectEntry& object : metadata.objects)
    {
        VisitObjectEntryFields(object, [&](const auto& field) { writer.Write(field); });
    }
    writer.Write(static_cast<uint32_t>(metadata.scripts.size()));
    for (const SerializedScriptEntry& script : metadata.scripts)
    {
        writer.Write(script.fileIndex);
        writer.Write(script.pathID);
    }
    writer.Write(static_cast<uint32_t>(metadata.externals.size()));
    for (const SerializedExternalEntry& external : metadata.externals)
    {
        writer.WriteBytes(external.path.c_str(), external.path.size() + 1);
        writer.WriteBytes(external.guid, sizeof(external.guid));
        writer.Write(external.type);
    }
}
