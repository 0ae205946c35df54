// The safe read through stored type trees that differ from the reader's: missing and extra fields,
// renames, primitive conversions, versions, the other byte order, arrays and broken counts.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Serialize/Transfer/FieldNameConversion.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

using namespace transfer_test;

namespace
{
// The layout a file was written with, and the one the reader has now. Both are "Sample".
struct StoredSample
{
    static const char* GetTypeString() { return "Sample"; }
    static constexpr bool kMightContainPPtr = false;
    int version = 1;
    int32_t count = 0;
    core::string extra;              // gone from the current layout
    std::vector<int16_t> shorts;     // now a vector of int
    float ratio = 0.0f;              // now "m_Ratio"
    uint8_t flag = 0;
    std::vector<core::string> names; // variable-size elements
    Vector3f position;               // stored without "y"

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(count, "count");
        transfer.Transfer(extra, "extra");
        transfer.Transfer(shorts, "values");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(names, "names");
        transfer.Transfer(position.x, "x");
        transfer.Transfer(position.z, "z");
    }
};

struct CurrentSample
{
    static const char* GetTypeString() { return "Sample"; }
    static constexpr bool kMightContainPPtr = false;
    int32_t count = -1;
    std::vector<int32_t> values;
    float ratio = -1.0f;
    uint8_t flag = 0;
    std::vector<core::string> names;
    Vector3f position{-1, -1, -1};
    double added = 42.0; // not in the stored data
    bool wasOldVersion = false;
    bool readPosition = false;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        wasOldVersion = transfer.IsVersionAtMost(1);
        transfer.Transfer(count, "count");
        transfer.Transfer(values, "values");
        transfer.Transfer(ratio, "m_Ratio");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(names, "names");
        transfer.Transfer(added, "added");
        // The stored sample keeps x and z as separate fields; read them into the vector's parts.
        transfer.Transfer(position.x, "x");
        transfer.Transfer(position.y, "y");
        transfer.Transfer(position.z, "z");
        readPosition = transfer.DidReadLastField();
    }
};

StoredSample MakeStored()
{
    StoredSample stored;
    stored.count = 7;
    stored.extra = "skipped over";
    stored.shorts = {-3, 4, 30000};
    stored.ratio = 0.25f;
    stored.flag = 9;
    stored.names = {"a", "", "three"};
    stored.position = Vector3f(1, 2, 3);
    return stored;
}

class SafeReadTest : public ::testing::Test
{
  protected:
    void SetUp() override { RegisterFieldNameConversion("Sample", "ratio", "m_Ratio"); }
    void TearDown() override { ClearFieldNameConversions(); }
};

TEST_F(SafeReadTest, DifferentLayoutReadsFieldByField)
{
    for (uint32_t flags : {0u, static_cast<uint32_t>(kSwapEndianess)})
    {
        SCOPED_TRACE(flags);
        StoredSample stored = MakeStored();
        const std::vector<uint8_t> bytes = WriteStream(stored, flags);
        const TypeTree tree = BuildRootTypeTree(stored);
        CurrentSample current;
        ASSERT_TRUE(SafeRead(bytes, tree, current, flags));
        EXPECT_EQ(7, current.count);
        EXPECT_EQ((std::vector<int32_t>{-3, 4, 30000}), current.values) << "each element converted";
        EXPECT_EQ(0.25f, current.ratio) << "read under its old name";
        EXPECT_EQ(9, current.flag);
        EXPECT_EQ((std::vector<core::string>{"a", "", "three"}), current.names);
        EXPECT_EQ(42.0, current.added) << "missing: keeps its value";
        EXPECT_EQ(Vector3f(1, -1, 3), current.position);
        EXPECT_TRUE(current.readPosition);
        EXPECT_TRUE(current.wasOldVersion);
    }
}

TEST_F(SafeReadTest, VersionTestsCompareWithTheStoredVersion)
{
    StoredSample stored = MakeStored();
    stored.version = 2;
    CurrentSample current;
    ASSERT_TRUE(SafeRead(WriteStream(stored), BuildRootTypeTree(stored), current));
    EXPECT_FALSE(current.wasOldVersion);
}

// The same layout reads by position: arrays of primitives in one piece, in both byte orders.
TEST_F(SafeReadTest, IdenticalLayoutReadsLikeTheStreamedRead)
{
    for (uint32_t flags : {0u, static_cast<uint32_t>(kSwapEndianess)})
    {
        CurrentSample source;
        source.count = 3;
        source.values = {1, -2, 3, 1 << 30};
        source.ratio = 2.5f;
        source.names = {"x", "yy"};
        source.position = Vector3f(4, 5, 6);
        source.added = -0.5;
        CurrentSample copy;
        ASSERT_TRUE(SafeRead(WriteStream(source, flags), BuildRootTypeTree(source), copy, flags));
        EXPECT_EQ(source.values, copy.values);
        EXPECT_EQ(source.names, copy.names);
        EXPECT_EQ(source.position, copy.position);
        EXPECT_EQ(-0.5, copy.added);
        EXPECT_EQ(2.5f, copy.ratio);
    }
}

// Conversions between primitives: one row per pair of interest (stored value, wanted type, expected).
template <class From, class To> To Convert(From stored, To before)
{
    Holder<From> source;
    source.v = stored;
    Holder<To> target;
    target.v = before;
    EXPECT_TRUE(SafeRead(WriteStream(source), BuildRootTypeTree(source), target));
    return target.v;
}

TEST_F(SafeReadTest, PrimitiveConversionTable)
{
    EXPECT_EQ(3, (Convert<float, int32_t>(3.9f, 0))) << "truncated toward zero";
    EXPECT_EQ(-3, (Convert<float, int32_t>(-3.9f, 0)));
    EXPECT_EQ(0, (Convert<float, int32_t>(std::nanf(""), 5))) << "NaN";
    EXPECT_EQ(std::numeric_limits<int32_t>::max(), (Convert<float, int32_t>(1e20f, 0)));
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), (Convert<double, int32_t>(-1e20, 0)));
    EXPECT_EQ(0u, (Convert<float, uint32_t>(-5.0f, 7u)));
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), (Convert<double, int64_t>(1e19, 0)));
    EXPECT_EQ(255, (Convert<int32_t, uint8_t>(1000, 0))) << "clamped";
    EXPECT_EQ(0, (Convert<int32_t, uint8_t>(-1, 9)));
    EXPECT_EQ(-128, (Convert<int32_t, int8_t>(-1000, 0)));
    EXPECT_EQ(65535, (Convert<uint32_t, uint16_t>(70000u, 0)));
    EXPECT_EQ(std::numeric_limits<int32_t>::max(), (Convert<uint32_t, int32_t>(0xFFFFFFFFu, 0)));
    EXPECT_EQ(0u, (Convert<int64_t, uint64_t>(-1, 5u)));
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), (Convert<uint64_t, int64_t>(~0ull, 0)));
    EXPECT_EQ(1.5, (Convert<float, double>(1.5f, 0.0)));
    EXPECT_TRUE(std::isinf((Convert<double, float>(1e300, 0.0f))));
    EXPECT_EQ(16777216.0f, (Convert<int32_t, float>(16777217, 0.0f))) << "nearest float";
    EXPECT_TRUE((Convert<int32_t, bool>(2, false)));
    EXPECT_FALSE((Convert<float, bool>(0.0f, true)));
    EXPECT_TRUE((Convert<float, bool>(std::nanf(""), false)));
    EXPECT_EQ(1, (Convert<bool, int32_t>(true, 0)));
    EXPECT_EQ(1, (Convert<bool, uint8_t>(true, 0)));
    EXPECT_EQ(127, (Convert<uint8_t, int8_t>(0xFF, 0))) << "clamped";
    EXPECT_EQ(-56, (Convert<int8_t, int16_t>(int8_t(-56), 0)));
}

TEST_F(SafeReadTest, EveryPairOfPrimitivesHasARoutine)
{
    const char* names[] = {"bool", "char", "SInt8", "UInt8", "SInt16", "UInt16",
                           "int", "unsigned int", "SInt64", "UInt64", "float", "double"};
    for (const char* from : names)
        for (const char* to : names)
            EXPECT_NE(nullptr, FindTypeConversion(from, to)) << from << " -> " << to;
    EXPECT_EQ(nullptr, FindTypeConversion("string", "int"));
    EXPECT_EQ(nullptr, FindTypeConversion("int", "Vector3f"));
}

// Without a conversion (a string stored where a number is wanted) the field keeps its value.
TEST_F(SafeReadTest, NoConversionKeepsTheValue)
{
    EXPECT_EQ(77, (Convert<core::string, int32_t>(core::string("12"), 77)));
}

TEST_F(SafeReadTest, ColourBytesKeepTheirOrderInSwappedData)
{
    Holder<ColorRGBA32> source;
    source.v = ColorRGBA32(0x11, 0x22, 0x33, 0x44);
    Holder<ColorRGBA32> copy;
    ASSERT_TRUE(SafeRead(WriteStream(source, kSwapEndianess), BuildRootTypeTree(source), copy, kSwapEndianess));
    EXPECT_EQ(source.v, copy.v);
}

// Broken data: a stored count past the object, or a stored tree that describes more bytes than there
// are, fail the read (reported as corrupt) without allocating the claimed elements.
TEST_F(SafeReadTest, CountsAndTreesBeyondTheDataFailTheRead)
{
    Holder<std::vector<int32_t>> source;
    source.v = {1, 2, 3};
    const TypeTree tree = BuildRootTypeTree(source);
    std::vector<uint8_t> bytes = WriteStream(source);
    {
        std::vector<uint8_t> huge = bytes;
        huge[3] = 0x7f; // count 0x7f000003
        LogCapture capture(LogCapture::kCaptureConsole);
        Holder<std::vector<int32_t>> copy;
        EXPECT_FALSE(SafeRead(huge, tree, copy));
        EXPECT_TRUE(copy.v.empty());
        EXPECT_LE(1, capture.Count("is corrupted"));
    }
    {
        std::vector<uint8_t> negative = bytes;
        negative[3] = 0x80;
        LogCapture capture(LogCapture::kCaptureConsole);
        Holder<std::vector<int32_t>> copy;
        EXPECT_FALSE(SafeRead(negative, tree, copy));
        EXPECT_LE(1, capture.Count("is corrupted"));
    }
    {
        // The data was cut: the tree says 16 bytes, 12 are left.
        std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 4);
        LogCapture capture(LogCapture::kCaptureConsole);
        Holder<std::vector<int32_t>> copy;
        EXPECT_FALSE(SafeRead(cut, tree, copy));
        EXPECT_LE(1, capture.Count("is corrupted"));
    }
}
} // namespace
