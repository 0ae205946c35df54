#pragma once
// The type tree: how a class lays out its serialized fields. A flat list of nodes in pre-order, each with
// a depth, a field name, a type string, a byte size (-1 when it depends on the data), meta flags, a
// version and an array flag. Every class's fields hang below one root node named "Base" whose type is
// the class name.
//
// Names and type strings are offsets: an offset with bit 31 set points into the frozen common-string
// block (Runtime/Misc/CommonStrings.h), any other offset into the tree's own string buffer, where every
// string ends with a zero byte. Serialized files store the nodes and the buffer as they are.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Utilities/Hash128.h"

inline constexpr uint32_t kCommonStringOffsetBit = 0x80000000u;

struct TypeTreeNode
{
    enum TypeFlags : uint8_t
    {
        kArrayTypeFlag = 0x1,
    };

    int16_t version = 1;
    // 0 for the root; a child is one deeper than its parent.
    uint8_t depth = 0;
    uint8_t typeFlags = 0;
    uint32_t typeStringOffset = 0;
    uint32_t nameStringOffset = 0;
    // Sum of the children's sizes for compound nodes; -1 when any part depends on the data.
    int32_t byteSize = -1;
    // Position in pre-order.
    int32_t index = 0;
    uint32_t metaFlags = 0;
    // Trees of live objects only: the field's byte offset in the object, -1 when it has none.
    int64_t byteOffset = -1;

    bool IsArray() const { return (typeFlags & kArrayTypeFlag) != 0; }
};

class TypeTree
{
  public:
    explicit TypeTree(MemLabelId label = kMemTypeTree);

    size_t GetNodeCount() const { return m_Nodes.size(); }
    bool IsEmpty() const { return m_Nodes.empty(); }
    const TypeTreeNode& GetNode(size_t index) const { return m_Nodes[index]; }
    TypeTreeNode& GetNode(size_t index) { return m_Nodes[index]; }
    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }

    // The strings of a node. A tree whose offsets were checked (every tree built here, and every stored
    // tree that passed ValidateStoredTypeTree) never yields null.
    const char* GetName(const TypeTreeNode& node) const { return GetString(node.nameStringOffset); }
    const char* GetTypeString(const TypeTreeNode& node) const { return GetString(node.typeStringOffset); }
    const char* GetString(uint32_t offset) const;

    // The offset of the text: in the common block when it is one of the common strings, else in the own
    // buffer (added once; equal texts share one entry).
    uint32_t InternString(const char* text);

    // Appends a node (index = its position) and returns its index.
    int AddNode(uint8_t depth, const char* name, const char* typeString, int32_t byteSize, uint32_t metaFlags);

    // Replaces the tree with stored nodes and strings (a reader does this after checking them).
    void Assign(const TypeTreeNode* nodes, size_t nodeCount, const char* strings, size_t stringBytes);
    void Clear();

    // A content hash of the layout: depths, array flags, names, type strings, byte sizes, meta flags and
    // versions (not the running indices or the live byte offsets). Equal hashes mean one layout.
    Hash128 ComputeHash() const;
    // One line per node: indentation by depth, name, type, byte size, meta flags, version, array flag.
    core::string Dump() const;

  private:
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
};

// The first child, next sibling and parent of a node, by index. An index of -1 stands for "none".
class TypeTreeCursor
{
  public:
    TypeTreeCursor() = default;
    TypeTreeCursor(const TypeTree* tree, int index) : m_Tree(tree), m_Index(index) {}

    bool IsValid() const { return m_Tree != nullptr && m_Index >= 0; }
    int GetIndex() const { return m_Index; }
    const TypeTree* GetTree() const { return m_Tree; }
    const TypeTreeNode& GetNode() const { return m_Tree->GetNode(static_cast<size_t>(m_Index)); }
    const char* GetName() const { return m_Tree->GetName(GetNode()); }
    const char* GetTypeString() const { return m_Tree->GetTypeString(GetNode()); }

    TypeTreeCursor FirstChild() const;
    TypeTreeCursor NextSibling() const;
    TypeTreeCursor Parent() const;
    // The child with this name; invalid when none.
    TypeTreeCursor FindChild(const char* name) const;
    int GetChildCount() const;
    // One past the last node of this node's subtree.
    int GetSubtreeEnd() const;

  private:
    const TypeTree* m_Tree = nullptr;
    int m_Index = -1;
};

// Checks a tree read from outside: at least one node, the root at depth 0 and no other node at depth 0,
// each node at most one deeper than the one before, every string offset naming the start of a string
// (common or own; the own buffer ends with a zero byte), array nodes with a first child "size", and the
// running indices equal to the positions. Returns false with the reason in error.
bool ValidateStoredTypeTree(const TypeTree& tree, core::string& error);
