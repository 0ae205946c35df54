#include "Runtime/Serialize/Transfer/TypeTree.h"
#include <cstring>
#include "Runtime/Misc/CommonStrings.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/StringFormat.h"

TypeTree::TypeTree(MemLabelId label) : m_Nodes(label), m_StringBuffer(label)
{
}

const char* TypeTree::GetString(uint32_t offset) const
{
    if ((offset & kCommonStringOffsetBit) != 0)
        return GetCommonStringAtOffset(offset & ~kCommonStringOffsetBit);
    if (offset >= m_StringBuffer.size())
        return nullptr;
    return m_StringBuffer.data() + offset;
}

uint32_t TypeTree::InternString(const char* text)
{
    const int common = FindCommonStringOffset(text);
    if (common >= 0)
        return static_cast<uint32_t>(common) | kCommonStringOffsetBit;
    const size_t length = strlen(text);
    size_t at = 0;
    while (at < m_StringBuffer.size())
    {
        const char* existing = m_StringBuffer.data() + at;
        const size_t existingLength = strlen(existing);
        if (existingLength == length && memcmp(existing, text, length) == 0)
            return static_cast<uint32_t>(at);
        at += existingLength + 1;
    }
    const uint32_t offset = static_cast<uint32_t>(m_StringBuffer.size());
    m_StringBuffer.append(text, length + 1);
    return offset;
}

int TypeTree::AddNode(uint8_t depth, const char* name, const char* typeString, int32_t byteSize,
                      uint32_t metaFlags)
{
    TypeTreeNode node;
    node.depth = depth;
    node.nameStringOffset = InternString(name);
    node.typeStringOffset = InternString(typeString);
    node.byteSize = byteSize;
    node.metaFlags = metaFlags;
    node.index = static_cast<int32_t>(m_Nodes.size());
    m_Nodes.push_back(node);
    return node.index;
}

void TypeTree::Assign(const TypeTreeNode* nodes, size_t nodeCount, const char* strings, size_t stringBytes)
{
    m_Nodes.assign(nodes, nodes + nodeCount);
    m_StringBuffer.assign(strings, strings + stringBytes);
}

void TypeTree::Clear()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
}

namespace
{
void AppendLittleEndian(dynamic_array<uint8_t>& bytes, uint64_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
} // namespace

Hash128 TypeTree::ComputeHash() const
{
    // One canonical record per node, independent of the string offsets (a common string and an equal own
    // string hash alike).
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (const TypeTreeNode& node : m_Nodes)
    {
        AppendLittleEndian(bytes, node.depth, 1);
        AppendLittleEndian(bytes, node.typeFlags, 1);
        AppendLittleEndian(bytes, static_cast<uint16_t>(node.version), 2);
        AppendLittleEndian(bytes, static_cast<uint32_t>(node.byteSize), 4);
        AppendLittleEndian(bytes, node.metaFlags, 4);
        for (const char* text : {GetName(node), GetTypeString(node)})
        {
            const char* safe = text != nullptr ? text : "";
            bytes.append(reinterpret_cast<const uint8_t*>(safe), strlen(safe) + 1);
        }
    }
    uint64_t a = 0, b = 0;
    SpookyHash::Hash128(bytes.data(), bytes.size(), &a, &b);
    return Hash128(a, b);
}

core::string TypeTree::Dump() const
{
    core::string text;
    for (const TypeTreeNode& node : m_Nodes)
    {
        for (int i = 0; i < node.depth; ++i)
            text += "  ";
        const char* name = GetName(node);
        const char* type = GetTypeString(node);
        text += FormatString("%s %s %d 0x%x v%d%s\n", name != nullptr ? name : "?", type != nullptr ? type : "?",
                             node.byteSize, node.metaFlags, node.version, node.IsArray() ? " array" : "");
    }
    return text;
}

TypeTreeCursor TypeTreeCursor::FirstChild() const
{
    const int next = m_Index + 1;
    if (!IsValid() || next >= static_cast<int>(m_Tree->GetNodeCount()))
        return TypeTreeCursor(m_Tree, -1);
    if (m_Tree->GetNode(static_cast<size_t>(next)).depth != GetNode().depth + 1)
        return TypeTreeCursor(m_Tree, -1);
    return TypeTreeCursor(m_Tree, next);
}

int TypeTreeCursor::GetSubtreeEnd() const
{
    const int count = static_cast<int>(m_Tree->GetNodeCount());
    const uint8_t depth = GetNode().depth;
    int end = m_Index + 1;
    while (end < count && m_Tree->GetNode(static_cast<size_t>(end)).depth > depth)
        ++end;
    return end;
}

TypeTreeCursor TypeTreeCursor::NextSibling() const
{
    if (!IsValid())
        return *this;
    const int end = GetSubtreeEnd();
    if (end >= static_cast<int>(m_Tree->GetNodeCount()) ||
        m_Tree->GetNode(static_cast<size_t>(end)).depth != GetNode().depth)
        return TypeTreeCursor(m_Tree, -1);
    return TypeTreeCursor(m_Tree, end);
}

TypeTreeCursor TypeTreeCursor::Parent() const
{
    if (!IsValid() || GetNode().depth == 0)
        return TypeTreeCursor(m_Tree, -1);
    const uint8_t depth = GetNode().depth;
    for (int i = m_Index - 1; i >= 0; --i)
        if (m_Tree->GetNode(static_cast<size_t>(i)).depth < depth)
            return TypeTreeCursor(m_Tree, i);
    return TypeTreeCursor(m_Tree, -1);
}

TypeTreeCursor TypeTreeCursor::FindChild(const char* name) const
{
    for (TypeTreeCursor child = FirstChild(); child.IsValid(); child = child.NextSibling())
        if (strcmp(child.GetName(), name) == 0)
            return child;
    return TypeTreeCursor(m_Tree, -1);
}

int TypeTreeCursor::GetChildCount() const
{
    int count = 0;
    for (TypeTreeCursor child = FirstChild(); child.IsValid(); child = child.NextSibling())
        ++count;
    return count;
}

namespace
{
bool IsStringStart(const TypeTree& tree, uint32_t offset)
{
    if ((offset & kCommonStringOffsetBit) != 0)
        return GetCommonStringAtOffset(offset & ~kCommonStringOffsetBit) != nullptr;
    const dynamic_array<char>& buffer = tree.GetStringBuffer();
    return offset < buffer.size() && (offset == 0 || buffer[offset - 1] == 0);
}
} // namespace

bool ValidateStoredTypeTree(const TypeTree& tree, core::string& error)
{
    const size_t count = tree.GetNodeCount();
    if (count == 0)
    {
        error = "the type tree has no nodes";
        return false;
    }
    const dynamic_array<char>& buffer = tree.GetStringBuffer();
    if (!buffer.empty() && buffer.back() != 0)
    {
        error = "the type tree's strings do not end with a zero byte";
        return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        if (node.index != static_cast<int32_t>(i))
        {
            error = FormatString("type tree node %zu has index %d", i, node.index);
            return false;
        }
        const int expectedMaxDepth = i == 0 ? 0 : tree.GetNode(i - 1).depth + 1;
        if ((i == 0) != (node.depth == 0) || node.depth > expectedMaxDepth)
        {
            error = FormatString("type tree node %zu has depth %d", i, node.depth);
            return false;
        }
        if (!IsStringStart(tree, node.nameStringOffset) || !IsStringStart(tree, node.typeStringOffset))
        {
            error = FormatString("type tree node %zu names a string outside the tree", i);
            return false;
        }
        if (node.byteSize < -1)
        {
            error = FormatString("type tree node %zu has byte size %d", i, node.byteSize);
            return false;
        }
    }
    // Arrays: exactly two children, the first a 4-byte count without children of its own.
    for (size_t i = 0; i < count; ++i)
    {
        TypeTreeCursor cursor(&tree, static_cast<int>(i));
        if (!cursor.GetNode().IsArray())
            continue;
        TypeTreeCursor size = cursor.FirstChild();
        const bool sizeOk = size.IsValid() && size.GetNode().byteSize == 4 && !size.GetNode().IsArray() &&
                            !size.FirstChild().IsValid();
        if (!sizeOk || cursor.GetChildCount() != 2)
        {
            error = FormatString("type tree array node %zu is not a count followed by one element", i);
            return false;
        }
    }
    return true;
}
