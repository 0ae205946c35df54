// TextAsset's stored form and its bytes: the type tree, the stream layout (count, bytes, padding), zero
// bytes kept, and the empty asset.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/Transfer/Tests/TypeTreeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace serialize_test;

namespace
{
class TextAssetTest : public ObjectModelTest
{
};

TEST_F(TextAssetTest, TheTypeTreeStoresTheBytesAsAStringOfArbitraryBytes)
{
    TextAsset* asset = NewTestObject<TextAsset>();
    TypeTree tree;
    GenerateTypeTree(*asset, tree);
    const uint32_t script = kHideInEditorMask | kDontValidateUTF8Flag;
    ExpectTypeTree(tree, {
                             Node(0, "Base", "TextAsset", -1, kAnyChildUsesAlignBytesFlag),
                             Node(1, "m_Name", "string", -1, kAnyChildUsesAlignBytesFlag),
                             ArrayNode(2, -1, kHideInEditorMask | kAlignBytesFlag),
                             Node(3, "size", "int", 4, kHideInEditorMask),
                             Node(3, "data", "char", 1, kHideInEditorMask),
                             Node(1, "m_Script", "string", -1, script | kAnyChildUsesAlignBytesFlag),
                             ArrayNode(2, -1, script | kAlignBytesFlag),
                             Node(3, "size", "int", 4, script),
                             Node(3, "data", "char", 1, script),
                         });
    EXPECT_EQ(0x4000001u, script) << "the stored meta flags of the bytes";
    Object::DeleteObject(asset);
}

struct StreamCase
{
    const char* name;
    std::string bytes;
    size_t streamedScriptSize;
};

TEST_F(TextAssetTest, TheBytesStreamAsCountBytesAndPaddingAndComeBackWhole)
{
    const StreamCase cases[] = {
        {"five bytes", std::string("abcde"), 4 + 5 + 3},
        {"zero bytes inside", std::string("a\0b\0\xff", 5), 4 + 5 + 3},
        {"empty", std::string(), 4},
        {"four bytes", std::string("wxyz"), 4 + 4},
    };
    for (const StreamCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        TextAsset* asset = NewTestObject<TextAsset>();
        asset->SetScript(row.bytes.data(), row.bytes.size());
        const std::vector<uint8_t> bytes = WriteObject(*asset);
        // The named-object part: an empty name is a 4-byte count.
        ASSERT_EQ(4 + row.streamedScriptSize, bytes.size());
        uint32_t count = 0;
        std::memcpy(&count, bytes.data() + 4, 4);
        EXPECT_EQ(row.bytes.size(), count);
        EXPECT_EQ(0, std::memcmp(bytes.data() + 8, row.bytes.data(), row.bytes.size()));
        for (size_t i = 8 + row.bytes.size(); i < bytes.size(); ++i)
            EXPECT_EQ(0, bytes[i]) << "zero padding";

        TextAsset* copy = NewTestObject<TextAsset>();
        ASSERT_TRUE(ReadObject(bytes, *copy));
        EXPECT_EQ(row.bytes.size(), copy->GetSize());
        EXPECT_EQ(row.bytes, std::string(copy->GetBytes(), copy->GetSize()));
        EXPECT_EQ(std::strlen(row.bytes.c_str()), std::strlen(copy->GetBytes())) << "as text it ends at the first zero";
        Object::DeleteObject(asset);
        Object::DeleteObject(copy);
    }
}
} // namespace
