// The data writer's editable documents: an unedited document saves the same tree and bytes it was
// loaded from; edits change layout and values together.
#include <gtest/gtest.h>
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

using namespace transfer_test;

namespace
{
struct Sample
{
    static const char* GetTypeString() { return "Sample"; }
    static constexpr bool kMightContainPPtr = false;
    int32_t count = 0;
    uint8_t flag = 0;
    std::vector<core::string> names;
    std::vector<Vector2f> points;
    ColorRGBA32 colour;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(names, "names");
        transfer.Transfer(points, "points");
        transfer.Transfer(colour, "colour");
    }
};

// A class that stores no fields (the placeholder managers).
struct Empty
{
    static const char* GetTypeString() { return "Empty"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction&) {}
};

Sample MakeSample()
{
    Sample sample;
    sample.count = -12;
    sample.flag = 3;
    sample.names = {"x", "", "three"};
    sample.points = {Vector2f(1, 2), Vector2f(3, 4)};
    sample.colour = ColorRGBA32(1, 2, 3, 4);
    return sample;
}

TEST(TypeTreeDocumentTest, UneditedDocumentsSaveWhatTheyLoaded)
{
    Sample sample = MakeSample();
    const TypeTree tree = BuildRootTypeTree(sample);
    const std::vector<uint8_t> bytes = WriteStream(sample);
    TypeTreeDocument document;
    ASSERT_TRUE(document.Load(tree, bytes.data(), bytes.size(), false));
    TypeTree saved;
    dynamic_array<uint8_t> savedBytes(kMemTempAlloc);
    ASSERT_TRUE(document.Save(saved, savedBytes, false));
    EXPECT_EQ(tree.ComputeHash(), saved.ComputeHash());
    EXPECT_EQ(bytes, std::vector<uint8_t>(savedBytes.begin(), savedBytes.end()));
    // The other byte order is what the engine's own swapped write makes.
    ASSERT_TRUE(document.Save(saved, savedBytes, true));
    EXPECT_EQ(WriteStream(sample, kSwapEndianess), std::vector<uint8_t>(savedBytes.begin(), savedBytes.end()));
    // Data that does not fit the tree is refused.
    EXPECT_FALSE(document.Load(tree, bytes.data(), bytes.size() - 1, false));
}

TEST(TypeTreeDocumentTest, EditsChangeLayoutAndValuesTogether)
{
    Sample sample = MakeSample();
    const TypeTree tree = BuildRootTypeTree(sample);
    const std::vector<uint8_t> bytes = WriteStream(sample);
    TypeTreeDocument document;
    ASSERT_TRUE(document.Load(tree, bytes.data(), bytes.size(), false));
    EXPECT_TRUE(document.RetypePrimitive("count", "double"));
    EXPECT_TRUE(document.RetypePrimitive("points/Array/data/x", "int"));
    EXPECT_TRUE(document.RemoveField("flag"));
    EXPECT_TRUE(document.RenameField("names", "m_Names"));
    EXPECT_TRUE(document.AddPrimitiveField("", 0, "added", "UInt16", 513));
    EXPECT_FALSE(document.RemoveField("missing"));
    EXPECT_FALSE(document.RetypePrimitive("names", "int")) << "not a primitive";
    TypeTree saved;
    dynamic_array<uint8_t> savedBytes(kMemTempAlloc);
    ASSERT_TRUE(document.Save(saved, savedBytes, false));
    core::string error;
    ASSERT_TRUE(ValidateStoredTypeTree(saved, error)) << error.c_str();

    // The saved pair reads back into a document with the edited values.
    TypeTreeDocument reread;
    ASSERT_TRUE(reread.Load(saved, savedBytes.data(), savedBytes.size(), false));
    const TypeTreeDocument::Value* count = reread.FindValue("count");
    ASSERT_NE(nullptr, count);
    ASSERT_EQ(8u, count->bytes.size());
    double value;
    memcpy(&value, count->bytes.data(), 8);
    EXPECT_EQ(-12.0, value);
    const TypeTreeDocument::Value* added = reread.FindValue("added");
    ASSERT_NE(nullptr, added);
    EXPECT_EQ((std::vector<uint8_t>{1, 2}), added->bytes);
    EXPECT_EQ(nullptr, reread.FindValue("flag"));
    ASSERT_NE(nullptr, reread.FindValue("m_Names"));
    // Vector2f elements now hold an int x (4 bytes) and a float y.
    const TypeTreeDocument::Value* points = reread.FindValue("points/Array");
    ASSERT_NE(nullptr, points);
    ASSERT_EQ(2u, points->children.size());
    int32_t x;
    memcpy(&x, points->children[1].children[0].bytes.data(), 4);
    EXPECT_EQ(3, x);
}

TEST(TypeTreeDocumentTest, AnObjectWithoutFieldsLoadsAndSaves)
{
    Empty empty;
    const TypeTree tree = BuildRootTypeTree(empty);
    TypeTreeDocument document;
    ASSERT_TRUE(document.Load(tree, nullptr, 0, false));
    TypeTree saved;
    dynamic_array<uint8_t> savedBytes(kMemTempAlloc);
    ASSERT_TRUE(document.Save(saved, savedBytes, false));
    EXPECT_EQ(tree.ComputeHash(), saved.ComputeHash());
    EXPECT_TRUE(savedBytes.empty());
}
} // namespace
