// Golden type trees of the common stored forms.
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Misc/CommonStrings.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/Transfer/Tests/TypeTreeTestSupport.h"

namespace
{
const uint32_t kFlow = kTransferUsingFlowMappingStyle;
const uint32_t kAlign = kAlignBytesFlag;
const uint32_t kChildAligned = kAnyChildUsesAlignBytesFlag;

TEST(StoredFormTypeTree, Primitives)
{
    ExpectTypeTree(BuildValueTypeTree(true), {Node(0, "v", "bool", 1)});
    ExpectTypeTree(BuildValueTypeTree('c'), {Node(0, "v", "char", 1)});
    ExpectTypeTree(BuildValueTypeTree(int8_t(0)), {Node(0, "v", "SInt8", 1)});
    ExpectTypeTree(BuildValueTypeTree(uint8_t(0)), {Node(0, "v", "UInt8", 1)});
    ExpectTypeTree(BuildValueTypeTree(int16_t(0)), {Node(0, "v", "SInt16", 2)});
    ExpectTypeTree(BuildValueTypeTree(uint16_t(0)), {Node(0, "v", "UInt16", 2)});
    ExpectTypeTree(BuildValueTypeTree(int32_t(0)), {Node(0, "v", "int", 4)});
    ExpectTypeTree(BuildValueTypeTree(uint32_t(0)), {Node(0, "v", "unsigned int", 4)});
    ExpectTypeTree(BuildValueTypeTree(int64_t(0)), {Node(0, "v", "SInt64", 8)});
    ExpectTypeTree(BuildValueTypeTree(uint64_t(0)), {Node(0, "v", "UInt64", 8)});
    ExpectTypeTree(BuildValueTypeTree(0.0f), {Node(0, "v", "float", 4)});
    ExpectTypeTree(BuildValueTypeTree(0.0), {Node(0, "v", "double", 8)});
    // Given meta flags stay on the node.
    ExpectTypeTree(BuildValueTypeTree(uint8_t(0), kIsManagedBooleanFlag | kHideInEditorMask),
                   {Node(0, "v", "UInt8", 1, 0x101)});
}

// A string is an array of characters with meta flag 1, aligned after the characters.
TEST(StoredFormTypeTree, String)
{
    ExpectTypeTree(BuildValueTypeTree(core::string("abc")), {
                                                                Node(0, "v", "string", -1, kChildAligned),
                                                                ArrayNode(1, -1, kHideInEditorMask | kAlign),
                                                                Node(2, "size", "int", 4, kHideInEditorMask),
                                                                Node(2, "data", "char", 1, kHideInEditorMask),
                                                            });
}

TEST(StoredFormTypeTree, VectorsOfEveryContainer)
{
    const std::initializer_list<ExpectedNode> expected = {
        Node(0, "v", "vector", -1),
        ArrayNode(1),
        Node(2, "size", "int", 4),
        Node(2, "data", "float", 4),
    };
    ExpectTypeTree(BuildValueTypeTree(dynamic_array<float>()), expected);
    ExpectTypeTree(BuildValueTypeTree(std::vector<float>{1.0f, 2.0f}), expected);
}

TEST(StoredFormTypeTree, VectorOfStringsCarriesTheAlignedChildUpwards)
{
    ExpectTypeTree(BuildValueTypeTree(std::vector<core::string>()),
                   {
                       Node(0, "v", "vector", -1, kChildAligned),
                       ArrayNode(1, -1, kChildAligned),
                       Node(2, "size", "int", 4),
                       Node(2, "data", "string", -1, kChildAligned),
                       ArrayNode(3, -1, kHideInEditorMask | kAlign),
                       Node(4, "size", "int", 4, kHideInEditorMask),
                       Node(4, "data", "char", 1, kHideInEditorMask),
                   });
}

TEST(StoredFormTypeTree, MapOfPairs)
{
    ExpectTypeTree(BuildValueTypeTree(std::map<int32_t, float>()), {
                                                                       Node(0, "v", "map", -1),
                                                                       ArrayNode(1),
                                                                       Node(2, "size", "int", 4),
                                                                       Node(2, "data", "pair", 8),
                                                                       Node(3, "first", "int", 4),
                                                                       Node(3, "second", "float", 4),
                                                                   });
}

TEST(StoredFormTypeTree, VectorLikeValues)
{
    ExpectTypeTree(BuildValueTypeTree(Vector2f()), {
                                                       Node(0, "v", "Vector2f", 8, kFlow),
                                                       Node(1, "x", "float", 4, kFlow),
                                                       Node(1, "y", "float", 4, kFlow),
                                                   });
    ExpectTypeTree(BuildValueTypeTree(Vector3f()), {
                                                       Node(0, "v", "Vector3f", 12, kFlow),
                                                       Node(1, "x", "float", 4, kFlow),
                                                       Node(1, "y", "float", 4, kFlow),
                                                       Node(1, "z", "float", 4, kFlow),
                                                   });
    ExpectTypeTree(BuildValueTypeTree(Vector4f()), {
                                                       Node(0, "v", "Vector4f", 16, kFlow),
                                                       Node(1, "x", "float", 4, kFlow),
                                                       Node(1, "y", "float", 4, kFlow),
                                                       Node(1, "z", "float", 4, kFlow),
                                                       Node(1, "w", "float", 4, kFlow),
                                                   });
    ExpectTypeTree(BuildValueTypeTree(Quaternionf()), {
                                                          Node(0, "v", "Quaternionf", 16, kFlow),
                                                          Node(1, "x", "float", 4, kFlow),
                                                          Node(1, "y", "float", 4, kFlow),
                                                          Node(1, "z", "float", 4, kFlow),
                                                          Node(1, "w", "float", 4, kFlow),
                                                      });
    ExpectTypeTree(BuildValueTypeTree(ColorRGBAf()), {
                                                         Node(0, "v", "ColorRGBA", 16, kFlow),
                                                         Node(1, "r", "float", 4, kFlow),
                                                         Node(1, "g", "float", 4, kFlow),
                                                         Node(1, "b", "float", 4, kFlow),
                                                         Node(1, "a", "float", 4, kFlow),
                                                     });
}

TEST(StoredFormTypeTree, ColourBytesRectangleAndBox)
{
    ExpectTypeTree(BuildValueTypeTree(ColorRGBA32()), {
                                                          Node(0, "v", "ColorRGBA", 4, 0, 2),
                                                          Node(1, "rgba", "unsigned int", 4, kHideInEditorMask),
                                                      });
    ExpectTypeTree(BuildValueTypeTree(Rectf()), {
                                                    Node(0, "v", "Rectf", 16, 0, 2),
                                                    Node(1, "x", "float", 4),
                                                    Node(1, "y", "float", 4),
                                                    Node(1, "width", "float", 4),
                                                    Node(1, "height", "float", 4),
                                                });
    ExpectTypeTree(BuildValueTypeTree(AABB()), {
                                                   Node(0, "v", "AABB", 24),
                                                   Node(1, "m_Center", "Vector3f", 12, kFlow),
                                                   Node(2, "x", "float", 4, kFlow),
                                                   Node(2, "y", "float", 4, kFlow),
                                                   Node(2, "z", "float", 4, kFlow),
                                                   Node(1, "m_Extent", "Vector3f", 12, kFlow),
                                                   Node(2, "x", "float", 4, kFlow),
                                                   Node(2, "y", "float", 4, kFlow),
                                                   Node(2, "z", "float", 4, kFlow),
                                               });
}

TEST(StoredFormTypeTree, MatrixElementsRowByRow)
{
    const TypeTree tree = BuildValueTypeTree(Matrix4x4f());
    ASSERT_EQ(17u, tree.GetNodeCount());
    EXPECT_STREQ("Matrix4x4f", tree.GetTypeString(tree.GetNode(0)));
    EXPECT_EQ(64, tree.GetNode(0).byteSize);
    const char* names[] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_STREQ(names[i], tree.GetName(tree.GetNode(i + 1)));
        EXPECT_STREQ("float", tree.GetTypeString(tree.GetNode(i + 1)));
    }
}

TEST(StoredFormTypeTree, Hash128AsSixteenBytes)
{
    const TypeTree tree = BuildValueTypeTree(Hash128());
    ASSERT_EQ(17u, tree.GetNodeCount());
    EXPECT_STREQ("Hash128", tree.GetTypeString(tree.GetNode(0)));
    EXPECT_EQ(16, tree.GetNode(0).byteSize);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(("bytes[" + std::to_string(i) + "]"), tree.GetName(tree.GetNode(i + 1)));
        EXPECT_STREQ("UInt8", tree.GetTypeString(tree.GetNode(i + 1)));
        EXPECT_EQ(1, tree.GetNode(i + 1).byteSize);
    }
}

// Common names are stored as offsets into the frozen block; other names in the tree's own buffer, once.
TEST(TypeTreeStrings, CommonNamesUseTheCommonBlockAndOthersAreStoredOnce)
{
    TypeTree tree;
    const uint32_t vector = tree.InternString("Vector3f");
    EXPECT_NE(0u, vector & kCommonStringOffsetBit);
    EXPECT_EQ(static_cast<uint32_t>(FindCommonStringOffset("Vector3f")), vector & ~kCommonStringOffsetBit);
    const uint32_t first = tree.InternString("m_Unusual");
    EXPECT_EQ(0u, first);
    EXPECT_EQ(10u, tree.InternString("m_Other"));
    EXPECT_EQ(first, tree.InternString("m_Unusual"));
    EXPECT_EQ(18u, tree.GetStringBuffer().size());
    EXPECT_STREQ("m_Other", tree.GetString(10));
    EXPECT_EQ(nullptr, tree.GetString(18));
}
} // namespace
