#include "Runtime/Serialize/Transfer/SafeReadTransfer.h"
#include <cstring>
#include "Runtime/Serialize/Transfer/FieldNameConversion.h"

namespace
{
inline uint64_t AlignUp4(uint64_t position)
{
    return (position + 3) & ~uint64_t(3);
}

inline bool HasFixedExtent(const TypeTreeNode& node)
{
    return node.byteSize >= 0 && !node.IsArray() && (node.metaFlags & kAnyChildUsesAlignBytesFlag) == 0;
}

// The stored tree's depth is at most 255 (one byte); this is a second guard for hand-made trees.
const int kMaxSkipDepth = 256;
} // namespace

SafeReadTransfer::SafeReadTransfer(uint32_t flags, MemLabelId label)
    : TransferBase(flags), m_Label(label), m_Stack(kMemTempAlloc), m_Children(kMemTempAlloc)
{
}

void SafeReadTransfer::SetCacheReader(CacheReaderBase& reader, uint64_t position, uint64_t size,
                                      const TypeTree& storedTree)
{
    m_Cache.InitRead(reader, position, size);
    m_Tree = &storedTree;
    m_Stack.clear();
    m_Children.clear();
    m_LastFieldRead = false;
    PushFrame(0, position);
    m_RootEnd = SkipData(0, position, 0);
    if (!m_Cache.HasFailed() && m_RootEnd > m_Cache.GetRangeEnd())
        m_RootEnd = FailRead();
}

uint64_t SafeReadTransfer::End()
{
    m_Cache.End();
    m_Stack.clear();
    m_Children.clear();
    return m_RootEnd;
}

void SafeReadTransfer::PushFrame(int node, uint64_t position)
{
    Frame frame;
    frame.node = node;
    frame.position = position;
    frame.childBegin = -1;
    frame.childCount = 0;
    frame.element = -1;
    frame.elementCount = 0;
    frame.nextElement = 0;
    frame.nextElementPosition = 0;
    frame.elementStride = -1;
    frame.declaredVersion = 1;
    m_Stack.push_back(frame);
}

uint64_t SafeReadTransfer::FailRead()
{
    if (!m_Cache.HasFailed())
        m_Cache.SetPosition(m_Cache.GetRangeEnd() + 1);
    return m_Cache.GetRangeEnd();
}

void SafeReadTransfer::ReadStoredBytes(void* destination, size_t n)
{
    m_Cache.SetPosition(m_Stack.back().position);
    m_Cache.Read(destination, n);
}

int32_t SafeReadTransfer::ReadCountAt(uint64_t position)
{
    int32_t count = m_Cache.ReadInt32At(position);
    if (ConvertEndianess())
        SwapEndianBytes(count);
    return count;
}

uint64_t SafeReadTransfer::SkipData(int node, uint64_t position, int depth)
{
    if (m_Cache.HasFailed() || depth > kMaxSkipDepth)
        return FailRead();
    const TypeTreeNode& stored = m_Tree->GetNode(static_cast<size_t>(node));
    if (HasFixedExtent(stored))
        return position + static_cast<uint64_t>(stored.byteSize);

    TypeTreeCursor cursor(m_Tree, node);
    if (stored.IsArray())
    {
        const int32_t count = ReadCountAt(position);
        position += 4;
        const uint64_t end = m_Cache.GetRangeEnd();
        // Every element takes at least one byte, except elements of no size at all, which cannot claim
        // more than the object holds either.
        if (count < 0 || m_Cache.HasFailed() || position > end || static_cast<uint64_t>(count) > end - position)
            return FailRead();
        const TypeTreeNode& element = cursor.FirstChild().NextSibling().GetNode();
        const bool aligned = (element.metaFlags & kAlignBytesFlag) != 0;
        if (HasFixedExtent(element) && !aligned)
        {
            const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(element.byteSize);
            if (element.byteSize != 0 && bytes / static_cast<uint64_t>(element.byteSize) != static_cast<uint64_t>(count))
                return FailRead();
            return position + bytes;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            position = SkipData(element.index, position, depth + 1);
            if (aligned)
                position = AlignUp4(position);
            if (m_Cache.HasFailed() || position > end)
                return FailRead();
        }
        return position;
    }
    for (TypeTreeCursor child = cursor.FirstChild(); child.IsValid(); child = child.NextSibling())
    {
        position = SkipData(child.GetIndex(), position, depth + 1);
        if ((child.GetNode().metaFlags & kAlignBytesFlag) != 0)
            position = AlignUp4(position);
        if (m_Cache.HasFailed() || position > m_Cache.GetRangeEnd())
            return FailRead();
    }
    return position;
}

int SafeReadTransfer::FindStoredChild(Frame& frame, const char* name, uint64_t& position)
{
    if (frame.childBegin < 0)
    {
        frame.childBegin = static_cast<int>(m_Children.size());
        uint64_t at = frame.position;
        for (TypeTreeCursor child = TypeTreeCursor(m_Tree, frame.node).FirstChild(); child.IsValid();
             child = child.NextSibling())
        {
            m_Children.push_back(ChildPosition{child.GetIndex(), at});
            at = SkipData(child.GetIndex(), at, 0);
            if ((child.GetNode().metaFlags & kAlignBytesFlag) != 0)
                at = AlignUp4(at);
        }
        frame.childCount = static_cast<int>(m_Children.size()) - frame.childBegin;
    }
    auto find = [&](const char* wanted) {
        for (int i = 0; i < frame.childCount; ++i)
        {
            const ChildPosition& child = m_Children[static_cast<size_t>(frame.childBegin + i)];
            if (strcmp(m_Tree->GetName(m_Tree->GetNode(static_cast<size_t>(child.node))), wanted) == 0)
            {
                position = child.position;
                return child.node;
            }
        }
        return -1;
    };
    int found = find(name);
    if (found >= 0)
        return found;
    // An older name of the field in this class.
    const char* className = m_Tree->GetTypeString(m_Tree->GetNode(static_cast<size_t>(frame.node)));
    for (size_t i = 0; found < 0; ++i)
    {
        const char* oldName = FindOldFieldName(className, name, i);
        if (oldName == nullptr)
            break;
        found = find(oldName);
    }
    return found;
}

int SafeReadTransfer::BeginTransfer(const char* name, const char* typeString, ConversionFunction* conversion,
                                    bool acceptAnyStoredType)
{
    m_LastFieldRead = false;
    if (m_Stack.empty() || m_Cache.HasFailed())
        return kFieldNotFound;
    Frame& parent = m_Stack.back();
    int node = -1;
    uint64_t position = 0;
    if (parent.element >= 0)
    {
        // Inside an array every request is the next element.
        if (parent.nextElement >= parent.elementCount)
            return kFieldNotFound;
        node = parent.element;
        position = parent.nextElementPosition;
        ++parent.nextElement;
        if (parent.elementStride >= 0)
        {
            parent.nextElementPosition = position + static_cast<uint64_t>(parent.elementStride);
        }
        else
        {
            uint64_t next = SkipData(node, position, 0);
            if ((m_Tree->GetNode(static_cast<size_t>(node)).metaFlags & kAlignBytesFlag) != 0)
                next = AlignUp4(next);
            parent.nextElementPosition = next;
        }
    }
    else
    {
        node = FindStoredChild(parent, name, position);
        if (node < 0)
            return kFieldNotFound;
    }

    const TypeTreeNode& stored = m_Tree->GetNode(static_cast<size_t>(node));
    const bool typeMatches = acceptAnyStoredType || strcmp(m_Tree->GetTypeString(stored), typeString) == 0;
    PushFrame(node, position);
    if (!typeMatches)
    {
        *conversion = FindTypeConversion(m_Tree->GetTypeString(stored), typeString);
        return kStoredTypeDiffers;
    }
    return HasFixedExtent(stored) && (stored.metaFlags & kAlignBytesFlag) == 0 ? kReadByPosition
                                                                               : kReadChildByChild;
}

void SafeReadTransfer::EndTransfer()
{
    const Frame& frame = m_Stack.back();
    if (frame.childBegin >= 0)
        m_Children.resize_uninitialized(static_cast<size_t>(frame.childBegin));
    m_Stack.pop_back();
    m_LastFieldRead = true;
}

bool SafeReadTransfer::BeginArrayTransfer(const char* name, const char* typeString, int32_t& count,
                                          size_t minElementSize)
{
    if (m_Stack.empty() || m_Cache.HasFailed())
        return false;
    // The array is the stored child with the array flag (normally the only child, "Array").
    Frame& parent = m_Stack.back();
    uint64_t position = 0;
    int node = FindStoredChild(parent, name, position);
    if (node < 0 || !m_Tree->GetNode(static_cast<size_t>(node)).IsArray())
        return false;
    const int32_t stored = ReadCountAt(position);
    const uint64_t first = position + 4;
    const uint64_t end = m_Cache.GetRangeEnd();
    const uint64_t left = first <= end ? end - first : 0;
    const uint64_t least = minElementSize != 0 ? minElementSize : 1;
    if (m_Cache.HasFailed() || stored < 0 || static_cast<uint64_t>(stored) > left / least)
    {
        FailRead();
        return false;
    }
    PushFrame(node, position);
    Frame& array = m_Stack.back();
    TypeTreeCursor element = TypeTreeCursor(m_Tree, node).FirstChild().NextSibling();
    array.element = element.GetIndex();
    array.elementCount = stored;
    array.nextElementPosition = first;
    const TypeTreeNode& elementNode = element.GetNode();
    if (HasFixedExtent(elementNode) && (elementNode.metaFlags & kAlignBytesFlag) == 0)
        array.elementStride = elementNode.byteSize;
    count = stored;
    return true;
}

void SafeReadTransfer::EndArrayTransfer()
{
    EndTransfer();
}

bool SafeReadTransfer::ReadPackedElements(void* elements, size_t elementSize, const char* elementType)
{
    const Frame& array = m_Stack.back();
    const TypeTreeNode& element = m_Tree->GetNode(static_cast<size_t>(array.element));
    if (array.elementStride != static_cast<int64_t>(elementSize) ||
        strcmp(m_Tree->GetTypeString(element), elementType) != 0)
        return false;
    m_Cache.SetPosition(array.nextElementPosition);
    m_Cache.Read(elements, elementSize * static_cast<size_t>(array.elementCount));
    return true;
}

const TypeTreeNode& SafeReadTransfer::GetStoredNode() const
{
    return m_Tree->GetNode(static_cast<size_t>(m_Stack.back().node));
}

const char* SafeReadTransfer::GetStoredTypeString() const
{
    return m_Tree->GetTypeString(GetStoredNode());
}

void SafeReadTransfer::SetVersion(int version)
{
    if (!m_Stack.empty())
        m_Stack.back().declaredVersion = version;
}

bool SafeReadTransfer::IsVersionAtMost(int version) const
{
    return !m_Stack.empty() && GetStoredNode().version <= version;
}

bool SafeReadTransfer::IsStoredVersion(int version) const
{
    return !m_Stack.empty() && GetStoredNode().version == version;
}

bool SafeReadTransfer::IsCurrentVersion() const
{
    return !m_Stack.empty() && GetStoredNode().version == m_Stack.back().declaredVersion;
}
