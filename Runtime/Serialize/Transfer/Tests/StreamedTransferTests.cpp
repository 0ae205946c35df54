// Stream bytes of the stored forms (hand-written little-endian expectations), round trips through the
// streamed read, and the read's checks of counts that come from outside.
#include <gtest/gtest.h>
#include <map>
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

using namespace transfer_test;

namespace
{
template <class T> std::string StreamHex(T value, uint32_t flags = 0)
{
    Holder<T> holder;
    holder.v = value;
    return Hex(WriteStream(holder, flags));
}

TEST(StreamedWriteTest, BytesOfTheStoredForms)
{
    EXPECT_EQ("04030201", StreamHex(int32_t(0x01020304)));
    EXPECT_EQ("01020304", StreamHex(int32_t(0x01020304), kSwapEndianess));
    EXPECT_EQ("0807060504030201", StreamHex(int64_t(0x0102030405060708)));
    EXPECT_EQ("0102030405060708", StreamHex(int64_t(0x0102030405060708), kSwapEndianess));
    EXPECT_EQ("3412", StreamHex(uint16_t(0x1234)));
    EXPECT_EQ("01", StreamHex(true));
    EXPECT_EQ("0000803f", StreamHex(1.0f));
    EXPECT_EQ("000000000000f03f", StreamHex(1.0));
    // Strings: count, bytes, zero padding to 4.
    EXPECT_EQ("00000000", StreamHex(core::string()));
    EXPECT_EQ("0100000061000000", StreamHex(core::string("a")));
    EXPECT_EQ("0400000061626364", StreamHex(core::string("abcd")));
    EXPECT_EQ("050000006162636465000000", StreamHex(core::string("abcde")));
    EXPECT_EQ("00000005" "6162636465000000", StreamHex(core::string("abcde"), kSwapEndianess));
    // Vectors and maps: count, then the elements (maps in key order).
    EXPECT_EQ("020000000100000002000000", StreamHex(std::vector<int32_t>{1, 2}));
    EXPECT_EQ("00000002" "00000001" "00000002", StreamHex(std::vector<int32_t>{1, 2}, kSwapEndianess));
    EXPECT_EQ("02000000" "01000000" "00000040" "02000000" "0000803f",
              StreamHex(std::map<int32_t, float>{{2, 1.0f}, {1, 2.0f}}));
    // Value types.
    EXPECT_EQ("0000803f" "00000040" "00004040", StreamHex(Vector3f(1, 2, 3)));
    EXPECT_EQ("0000803f" "00000040" "00004040" "00008040", StreamHex(Quaternionf(1, 2, 3, 4)));
    EXPECT_EQ("0000803f" "00000000" "00000000" "0000803f", StreamHex(ColorRGBAf(1, 0, 0, 1)));
    EXPECT_EQ("11223344", StreamHex(ColorRGBA32(0x11, 0x22, 0x33, 0x44)));
    EXPECT_EQ("11223344", StreamHex(ColorRGBA32(0x11, 0x22, 0x33, 0x44), kSwapEndianess)) << "never swapped";
    EXPECT_EQ("0000803f" "00000040" "00004040" "00008040", StreamHex(Rectf(1, 2, 3, 4)));
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.u8[i] = static_cast<uint8_t>(i);
    EXPECT_EQ("000102030405060708090a0b0c0d0e0f", StreamHex(hash));
}

TEST(StreamedWriteTest, MultimapsKeepEqualKeysInStoredOrder)
{
    typedef std::multimap<int32_t, int32_t> Multimap;
    Multimap written;
    for (auto [key, value] : {std::pair{2, 10}, {1, 11}, {2, 12}, {2, 13}})
        written.emplace(key, value);
    const std::string expected = "04000000" "01000000" "0b000000" "02000000" "0a000000" "02000000" "0c000000"
                                 "02000000" "0d000000";
    EXPECT_EQ(expected, StreamHex(written));

    Holder<Multimap> read;
    read.v.emplace(7, 7);
    // Equal keys stored in another order than insertion would give are read in stored order.
    ASSERT_TRUE(ReadStream({0x03, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0, 0, 21, 0, 0, 0, 2, 0, 0, 0, 22, 0, 0, 0},
                           read));
    typedef std::vector<std::pair<int32_t, int32_t>> Entries;
    EXPECT_EQ((Entries{{1, 21}, {2, 20}, {2, 22}}), Entries(read.v.begin(), read.v.end()));
}

TEST(StreamedWriteTest, MatrixIsWrittenRowByRow)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = 0.0f;
    matrix.Get(0, 1) = 5.0f;
    matrix.Get(1, 0) = 2.0f;
    const std::string hex = StreamHex(matrix);
    EXPECT_EQ("0000a040", hex.substr(8, 8)) << "row 0, column 1 is the second float";
    EXPECT_EQ("00000040", hex.substr(32, 8)) << "row 1, column 0 is the fifth float";
}

struct Everything
{
    static const char* GetTypeString() { return "Everything"; }
    static constexpr bool kMightContainPPtr = false;
    bool flag = false;
    uint8_t byte = 0;
    int64_t big = 0;
    core::string name;
    std::vector<core::string> names;
    dynamic_array<Vector3f> points;
    std::map<core::string, int32_t> lookup;
    Matrix4x4f matrix;
    ColorRGBA32 colour;
    Hash128 hash;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(byte, "byte");
        transfer.Align();
        transfer.Transfer(big, "big");
        transfer.Transfer(name, "name");
        transfer.Transfer(names, "names");
        transfer.Transfer(points, "points");
        transfer.Transfer(lookup, "lookup");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(colour, "colour");
        transfer.Transfer(hash, "hash");
    }
};

Everything MakeEverything()
{
    Everything e;
    e.flag = true;
    e.byte = 200;
    e.big = -1234567890123;
    e.name = "seven c";
    e.names = {"", "x", "four", "fives"};
    for (int i = 0; i < 9; ++i)
        e.points.push_back(Vector3f(float(i), float(-i), 0.5f * float(i)));
    e.lookup = {{"b", 2}, {"a", 1}};
    for (int i = 0; i < 16; ++i)
        e.matrix[i] = float(i) * 1.5f;
    e.colour = ColorRGBA32(1, 2, 3, 4);
    e.hash = Hash128(0x1122334455667788ull, 0x99aabbccddeeff00ull);
    return e;
}

void ExpectSame(const Everything& a, const Everything& b)
{
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.byte, b.byte);
    EXPECT_EQ(a.big, b.big);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.names, b.names);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i)
        EXPECT_EQ(a.points[i], b.points[i]);
    EXPECT_EQ(a.lookup, b.lookup);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.matrix[i], b.matrix[i]);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.hash, b.hash);
}

// Both byte orders and several block sizes (values straddle blocks of 4 and 8 bytes).
TEST(StreamedReadTest, RoundTripsEveryFormInBothByteOrders)
{
    Everything source = MakeEverything();
    for (uint32_t flags : {0u, static_cast<uint32_t>(kSwapEndianess)})
        for (uint64_t blockSize : {4u, 8u, 256u})
        {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " block " << blockSize);
            const std::vector<uint8_t> bytes = WriteStream(source, flags);
            Everything copy;
            EXPECT_TRUE(ReadStream(bytes, copy, flags, blockSize));
            ExpectSame(source, copy);
        }
}

TEST(StreamedReadTest, AnyNonZeroByteReadsAsTrue)
{
    Holder<bool> holder;
    EXPECT_TRUE(ReadStream({0x7f}, holder));
    EXPECT_TRUE(holder.v);
    EXPECT_TRUE(ReadStream({0x00}, holder));
    EXPECT_FALSE(holder.v);
}

// Counts from outside: a negative count or one that claims more bytes than are left fails the read
// before anything is allocated, and reports the data as corrupt.
TEST(StreamedReadTest, CountsBeyondTheDataFailTheReadWithoutAllocating)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"negative string length", {0xff, 0xff, 0xff, 0xff}},
        {"string longer than the data", {0x05, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd'}},
        {"huge string length", {0xff, 0xff, 0xff, 0x7f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture(LogCapture::kCaptureConsole);
        Holder<core::string> holder;
        holder.v = "before";
        EXPECT_FALSE(ReadStream(c.bytes, holder));
        EXPECT_TRUE(holder.v.empty());
        EXPECT_LE(1, capture.Count("is corrupted"));
    }
    // 3 vectors need 36 bytes; 12 are there.
    LogCapture capture(LogCapture::kCaptureConsole);
    Holder<std::vector<Vector3f>> points;
    EXPECT_FALSE(ReadStream({0x03, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}, points));
    EXPECT_TRUE(points.v.empty());
    EXPECT_LE(1, capture.Count("is corrupted"));
}

// A read that ends before the object's end is seen by the caller from End (the object's size is wrong).
TEST(StreamedReadTest, EndTellsWhereTheReadStopped)
{
    Holder<int32_t> holder;
    std::vector<uint8_t> bytes = {1, 0, 0, 0, 9, 9, 9, 9};
    BlockSource source(bytes, 8);
    StreamedReadTransfer transfer(0, kMemTempAlloc);
    transfer.SetCacheReader(source.GetReader(), 0, bytes.size());
    holder.Transfer(transfer);
    EXPECT_EQ(4u, transfer.End());
    EXPECT_EQ(1, holder.v);
}
} // namespace
