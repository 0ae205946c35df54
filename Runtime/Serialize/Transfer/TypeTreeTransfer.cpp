#include "Runtime/Serialize/Transfer/TypeTreeTransfer.h"
#include "Runtime/Logging/LogAssert.h"

TypeTreeTransfer::TypeTreeTransfer(TypeTree& tree, uint32_t flags, const void* objectBegin, size_t objectSize)
    : TransferBase(flags), m_Tree(tree), m_Stack(kMemTempAlloc), m_ObjectBegin(static_cast<const char*>(objectBegin)),
      m_ObjectSize(objectSize)
{
}

void TypeTreeTransfer::BeginTransfer(const char* name, const char* typeString, const void* fieldAddress,
                                     uint32_t metaFlags)
{
    uint8_t depth = 0;
    if (!m_Stack.empty())
    {
        const TypeTreeNode& parent = CurrentNode();
        metaFlags |= parent.metaFlags & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag);
        depth = static_cast<uint8_t>(parent.depth + 1);
    }
    const int index = m_Tree.AddNode(depth, name, typeString, 0, metaFlags);
    const char* address = static_cast<const char*>(fieldAddress);
    if (m_ObjectBegin != nullptr && address >= m_ObjectBegin && address < m_ObjectBegin + m_ObjectSize)
        m_Tree.GetNode(static_cast<size_t>(index)).byteOffset = address - m_ObjectBegin;
    m_Stack.push_back(index);
}

void TypeTreeTransfer::EndTransfer()
{
    const TypeTreeNode closed = CurrentNode();
    m_Stack.pop_back();
    if (m_Stack.empty())
        return;
    TypeTreeNode& parent = CurrentNode();
    if (parent.byteSize != -1)
        parent.byteSize = closed.byteSize == -1 ? -1 : parent.byteSize + closed.byteSize;
    if ((closed.metaFlags & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) != 0)
        parent.metaFlags |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeString, int32_t& count,
                                          uint32_t metaFlags)
{
    BeginTransfer(name, typeString, nullptr, metaFlags);
    CurrentNode().typeFlags |= TypeTreeNode::kArrayTypeFlag;
    Transfer(count, "size");
}

void TypeTreeTransfer::EndArrayTransfer()
{
    CurrentNode().byteSize = -1;
    EndTransfer();
}

void TypeTreeTransfer::Align()
{
    if (m_Stack.empty())
        return;
    const int current = m_Stack.back();
    // The last child is the last node of the tree that lies one level below the current node.
    const uint8_t childDepth = static_cast<uint8_t>(CurrentNode().depth + 1);
    for (int i = static_cast<int>(m_Tree.GetNodeCount()) - 1; i > current; --i)
    {
        TypeTreeNode& node = m_Tree.GetNode(static_cast<size_t>(i));
        if (node.depth == childDepth)
        {
            node.metaFlags |= kAlignBytesFlag;
            CurrentNode().metaFlags |= kAnyChildUsesAlignBytesFlag;
            return;
        }
    }
}

void TypeTreeTransfer::SetVersion(int version)
{
    if (!m_Stack.empty())
        CurrentNode().version = static_cast<int16_t>(version);
}

void TypeTreeTransfer::AddMetaFlag(uint32_t metaFlags)
{
    if (!m_Stack.empty())
        CurrentNode().metaFlags |= metaFlags;
}

void TypeTreeTransfer::SetCurrentByteSize(int32_t byteSize)
{
    if (!m_Stack.empty())
        CurrentNode().byteSize = byteSize;
}
