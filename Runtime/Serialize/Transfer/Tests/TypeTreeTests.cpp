// Type trees of structs: versions, alignment marks, byte offsets, the cursor, the hash and the checks
// made on stored trees.
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/Transfer/Tests/TypeTreeTestSupport.h"

namespace
{
struct Inner
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(Inner)
    uint8_t flag = 0;
    int32_t count = 0;
};

template <class TransferFunction> void Inner::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(flag, "flag");
    transfer.Align();
    transfer.Transfer(count, "count");
}

struct Outer
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(Outer)
    Vector3f position;
    Inner inner;
    std::vector<int32_t> list;
};

template <class TransferFunction> void Outer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position");
    transfer.Transfer(inner, "inner");
    transfer.Transfer(list, "list");
}

TypeTree BuildOuterTree(Outer& outer)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, &outer, sizeof(outer));
    transfer.BeginRoot("Outer");
    outer.Transfer(transfer);
    transfer.EndRoot();
    return tree;
}

TEST(TypeTreeTransferTest, StructsRecordVersionsAlignmentAndSizes)
{
    Outer outer;
    const TypeTree tree = BuildOuterTree(outer);
    const uint32_t flow = kTransferUsingFlowMappingStyle;
    ExpectTypeTree(tree, {
                             Node(0, "Base", "Outer", -1, kAnyChildUsesAlignBytesFlag),
                             Node(1, "position", "Vector3f", 12, flow),
                             Node(2, "x", "float", 4, flow),
                             Node(2, "y", "float", 4, flow),
                             Node(2, "z", "float", 4, flow),
                             // The aligned byte makes the parent say so; the flag climbs to the root.
                             Node(1, "inner", "Inner", 5, kAnyChildUsesAlignBytesFlag, 3),
                             Node(2, "flag", "UInt8", 1, kAlignBytesFlag),
                             Node(2, "count", "int", 4),
                             Node(1, "list", "vector", -1),
                             ArrayNode(2),
                             Node(3, "size", "int", 4),
                             Node(3, "data", "int", 4),
                         });
    // Fields inside the described object know their offset; the root and array parts do not.
    EXPECT_EQ(-1, tree.GetNode(0).byteOffset);
    EXPECT_EQ(static_cast<int64_t>(offsetof(Outer, position)), tree.GetNode(1).byteOffset);
    EXPECT_EQ(static_cast<int64_t>(offsetof(Outer, inner) + offsetof(Inner, count)), tree.GetNode(7).byteOffset);
    EXPECT_EQ(-1, tree.GetNode(11).byteOffset) << "the element prototype lives outside the object";
}

TEST(TypeTreeCursorTest, WalksChildrenSiblingsAndParents)
{
    Outer outer;
    const TypeTree tree = BuildOuterTree(outer);
    TypeTreeCursor root(&tree, 0);
    EXPECT_EQ(3, root.GetChildCount());
    TypeTreeCursor inner = root.FindChild("inner");
    ASSERT_TRUE(inner.IsValid());
    EXPECT_EQ(5, inner.GetIndex());
    EXPECT_EQ(8, inner.GetSubtreeEnd());
    EXPECT_EQ(0, inner.Parent().GetIndex());
    EXPECT_STREQ("count", inner.FirstChild().NextSibling().GetName());
    EXPECT_FALSE(inner.FirstChild().NextSibling().NextSibling().IsValid());
    EXPECT_STREQ("list", inner.NextSibling().GetName());
    EXPECT_FALSE(inner.NextSibling().NextSibling().IsValid());
    EXPECT_FALSE(root.FindChild("missing").IsValid());
    EXPECT_FALSE(root.Parent().IsValid());
    EXPECT_FALSE(TypeTreeCursor(&tree, 11).FirstChild().IsValid());
}

TEST(TypeTreeHashTest, EqualLayoutsHashAlikeAndEveryPropertyCounts)
{
    Outer outer;
    const TypeTree tree = BuildOuterTree(outer);
    EXPECT_EQ(tree.ComputeHash(), BuildOuterTree(outer).ComputeHash());

    auto hashAfter = [&](void (*edit)(TypeTree&)) {
        TypeTree copy = tree;
        edit(copy);
        return copy.ComputeHash();
    };
    EXPECT_NE(tree.ComputeHash(), hashAfter([](TypeTree& t) { t.GetNode(6).metaFlags = 0; }));
    EXPECT_NE(tree.ComputeHash(), hashAfter([](TypeTree& t) { t.GetNode(5).version = 2; }));
    EXPECT_NE(tree.ComputeHash(), hashAfter([](TypeTree& t) { t.GetNode(7).byteSize = 8; }));
    EXPECT_NE(tree.ComputeHash(), hashAfter([](TypeTree& t) { t.GetNode(7).nameStringOffset = t.InternString("n"); }));
    EXPECT_NE(tree.ComputeHash(), hashAfter([](TypeTree& t) { t.GetNode(7).typeStringOffset = t.InternString("float"); }));
    // Live byte offsets and indices are not part of the layout.
    EXPECT_EQ(tree.ComputeHash(), hashAfter([](TypeTree& t) { t.GetNode(7).byteOffset = 99; }));
}

// Table of broken stored trees: each must be refused with a reason.
TEST(TypeTreeValidationTest, BrokenStoredTreesAreRefused)
{
    Outer outer;
    const TypeTree good = BuildOuterTree(outer);
    core::string error;
    EXPECT_TRUE(ValidateStoredTypeTree(good, error)) << error.c_str();

    struct Case
    {
        const char* what;
        void (*edit)(TypeTree&);
    } cases[] = {
        {"empty", [](TypeTree& t) { t.Clear(); }},
        {"second root", [](TypeTree& t) { t.GetNode(1).depth = 0; }},
        {"root below zero", [](TypeTree& t) { t.GetNode(0).depth = 1; }},
        {"depth jump", [](TypeTree& t) { t.GetNode(2).depth = 3; }},
        {"name outside the buffer", [](TypeTree& t) { t.GetNode(3).nameStringOffset = 5000; }},
        {"name inside a string", [](TypeTree& t) { t.GetNode(3).nameStringOffset = 1; }},
        {"common offset inside a name", [](TypeTree& t) { t.GetNode(3).typeStringOffset = kCommonStringOffsetBit | 1; }},
        {"common offset past the block", [](TypeTree& t) { t.GetNode(3).typeStringOffset = kCommonStringOffsetBit | 0xFFFF; }},
        {"wrong index", [](TypeTree& t) { t.GetNode(4).index = 9; }},
        {"bad byte size", [](TypeTree& t) { t.GetNode(4).byteSize = -7; }},
        {"array without count", [](TypeTree& t) { t.GetNode(10).byteSize = 8; }},
        {"array flag on a leaf", [](TypeTree& t) { t.GetNode(4).typeFlags = TypeTreeNode::kArrayTypeFlag; }},
    };
    for (const Case& c : cases)
    {
        TypeTree broken = good;
        c.edit(broken);
        core::string reason;
        EXPECT_FALSE(ValidateStoredTypeTree(broken, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    // An own string buffer that does not end with a zero byte.
    TypeTree unterminated;
    const TypeTreeNode node = good.GetNode(0);
    unterminated.Assign(&node, 1, "Outer", 5);
    EXPECT_FALSE(ValidateStoredTypeTree(unterminated, error));
}
} // namespace
