#pragma once
// Golden type trees: a tree is compared with a table of expected nodes, one row per node in pre-order.
#include <gtest/gtest.h>
#include <cstdint>
#include <initializer_list>
#include <string>
#include "Runtime/Serialize/Transfer/TypeTree.h"
#include "Runtime/Serialize/Transfer/TypeTreeTransfer.h"

struct ExpectedNode
{
    int depth;
    const char* name;
    const char* type;
    int byteSize;
    uint32_t metaFlags;
    int version;
    bool isArray;
};

// Shorthands for the rows: a plain node and an array node.
inline ExpectedNode Node(int depth, const char* name, const char* type, int byteSize, uint32_t metaFlags = 0,
                         int version = 1)
{
    return ExpectedNode{depth, name, type, byteSize, metaFlags, version, false};
}
inline ExpectedNode ArrayNode(int depth, int byteSize = -1, uint32_t metaFlags = 0)
{
    return ExpectedNode{depth, "Array", "Array", byteSize, metaFlags, 1, true};
}

inline void ExpectTypeTree(const TypeTree& tree, std::initializer_list<ExpectedNode> expected)
{
    ASSERT_EQ(expected.size(), tree.GetNodeCount()) << tree.Dump().c_str();
    size_t i = 0;
    for (const ExpectedNode& row : expected)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        SCOPED_TRACE(testing::Message() << "node " << i << " (" << row.name << ")\n" << tree.Dump().c_str());
        EXPECT_EQ(row.depth, node.depth);
        EXPECT_STREQ(row.name, tree.GetName(node));
        EXPECT_STREQ(row.type, tree.GetTypeString(node));
        EXPECT_EQ(row.byteSize, node.byteSize);
        EXPECT_EQ(row.metaFlags, node.metaFlags) << std::hex << node.metaFlags;
        EXPECT_EQ(row.version, node.version);
        EXPECT_EQ(row.isArray, node.IsArray());
        EXPECT_EQ(static_cast<int32_t>(i), node.index);
        ++i;
    }
}

// The tree of one value transferred as the root field "v".
template <class T> TypeTree BuildValueTypeTree(T value, uint32_t metaFlags = 0)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0);
    transfer.Transfer(value, "v", metaFlags);
    return tree;
}
