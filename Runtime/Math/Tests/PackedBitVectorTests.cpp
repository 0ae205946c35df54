#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Math/CompressedAnimationCurve.h"
#include "Runtime/Math/PackedBitVector.h"
#include "Runtime/Testing/CommandOutput.h"

namespace
{
struct Golden
{
    uint32_t count;
    int bits;
    std::string hex;
};

// The Python reference beside this file encodes the same cases on its own.
std::map<std::string, Golden> LoadGolden()
{
    std::string script = __FILE__;
    script = script.substr(0, script.find_last_of('/')) + "/Reference/packed_bit_vectors.py";
    bool ok = false;
    std::istringstream lines(CommandOutput("python3 " + script, &ok));
    std::map<std::string, Golden> golden;
    std::string name;
    Golden g;
    while (lines >> name >> g.count >> g.bits)
    {
        if (g.bits == 0 || (lines.peek() == '\n'))
            g.hex.clear();
        else
            lines >> g.hex;
        golden[name] = g;
    }
    EXPECT_TRUE(ok) << script;
    return golden;
}

std::string Hex(const dynamic_array<uint8_t>& data)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : data)
        out += {digits[b >> 4], digits[b & 15]};
    return out;
}
} // namespace

TEST(PackedBitVector, EncodersMatchTheIndependentReference)
{
    const std::map<std::string, Golden> golden = LoadGolden();
    ASSERT_EQ(7u, golden.size());
    const auto check = [&](const char* name, uint32_t count, int bits, const dynamic_array<uint8_t>& data) {
        const Golden& g = golden.at(name);
        EXPECT_EQ(g.count, count) << name;
        EXPECT_EQ(g.bits, bits) << name;
        EXPECT_EQ(g.hex, Hex(data)) << name;
    };
    {
        PackedBitVectorFloat v;
        const float values[] = {0.0f, 0.5f, 1.0f};
        v.Encode(values, 1, 4, 3, 8, false);
        check("float_0_half_1", v.GetNumItems(), v.GetBitSize(), v.GetData());
        EXPECT_EQ(1.0f, v.GetRange());
        float out[3];
        v.Decode(out, 1, 4);
        EXPECT_EQ(0.0f, out[0]);
        EXPECT_EQ(static_cast<float>(128.0 / 255.0), out[1]);
        EXPECT_EQ(1.0f, out[2]);
    }
    {
        PackedBitVectorFloat v;
        const float values[] = {1.0f, 3.0f, 5.0f};
        v.Encode(values, 3, 12, 1, 8, true);
        check("float_adjust_range4", v.GetNumItems(), v.GetBitSize(), v.GetData());
    }
    {
        float values[10];
        for (int i = 0; i < 10; ++i)
            values[i] = static_cast<float>(std::sin(double(i)) * 3.0);
        PackedBitVectorFloat v;
        v.Encode(values, 2, 8, 5, 11, false);
        check("float_many", v.GetNumItems(), v.GetBitSize(), v.GetData());
        float out[10];
        v.Decode(out, 2, 8);
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(values[i], out[i], v.GetRange() / 2047.0f) << i;
        // Decoding from an item inside the stream.
        float tail[4];
        v.Decode(tail, 2, 8, 6, 2);
        EXPECT_EQ(out[6], tail[0]);
        EXPECT_EQ(out[9], tail[3]);
    }
    {
        PackedBitVectorInt v;
        const uint32_t values[] = {0, 1, 2, 3};
        v.Encode(values, 4);
        check("int_0123", v.GetNumItems(), v.GetBitSize(), v.GetData());
        const uint16_t wide[] = {5, 1000, 7, 65535, 12};
        v.Encode(wide, 5);
        check("int_mixed", v.GetNumItems(), v.GetBitSize(), v.GetData());
        uint16_t out[5];
        v.Decode(out);
        EXPECT_EQ(std::vector<uint16_t>(wide, wide + 5), std::vector<uint16_t>(out, out + 5));
    }
    {
        PackedBitVectorQuat v;
        const float negW[] = {0, 0, 0, -1};
        v.Encode(negW, 1);
        check("quat_neg_w", 1, 32, v.GetData());
        float out[4];
        v.Decode(out);
        EXPECT_NEAR(-0.001957f, out[0], 1e-6f);
        EXPECT_NEAR(-0.000978f, out[1], 1e-6f);
        EXPECT_NEAR(-0.000978f, out[2], 1e-6f);
        EXPECT_NEAR(-0.999997f, out[3], 1e-6f);
        const float tie[] = {0.5f, -0.5f, 0.5f, 0.5f};
        v.Encode(tie, 1);
        check("quat_tie_xy", 1, 32, v.GetData());
    }
}

TEST(PackedBitVector, EdgeCases)
{
    PackedBitVectorFloat empty;
    empty.Encode(nullptr, 3, 12, 0, 30, false);
    EXPECT_EQ(0u, empty.GetNumItems());
    EXPECT_EQ(24, empty.GetBitSize());
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), empty.GetRange());
    EXPECT_EQ(std::numeric_limits<float>::infinity(), empty.GetStart());

    PackedBitVectorFloat same;
    const float twos[] = {2.5f, 2.5f, 2.5f};
    same.Encode(twos, 1, 4, 3, 8, false);
    EXPECT_EQ(0, same.GetBitSize());
    EXPECT_TRUE(same.GetData().empty());
    float out[3];
    same.Decode(out, 1, 4);
    EXPECT_EQ(2.5f, out[2]);

    // A range below one quantum never makes the adjusted size negative.
    PackedBitVectorFloat tiny;
    const float close[] = {1.0f, 1.0f + 1e-6f};
    tiny.Encode(close, 1, 4, 2, 4, true);
    EXPECT_EQ(0, tiny.GetBitSize());
    PackedBitVectorFloat threeQuarters;
    const float span[] = {0.0f, 0.75f};
    threeQuarters.Encode(span, 1, 4, 2, 8, true);
    EXPECT_EQ(8, threeQuarters.GetBitSize());

    PackedBitVectorInt zeros;
    const uint32_t z[] = {0, 0, 0};
    zeros.Encode(z, 3);
    EXPECT_EQ(0, zeros.GetBitSize());
    uint32_t decoded[3] = {9, 9, 9};
    zeros.Decode(decoded);
    EXPECT_EQ(0u, decoded[1]);
}

TEST(PackedBitVector, StoredVectorsAreChecked)
{
    // Bit sizes above 24 (floats) or 32 (integers), or data short of the items, are not valid.
    PackedBitVectorFloat f;
    f.m_NumItems = 4;
    f.m_BitSize = 25;
    f.m_Data.resize_initialized(16, 0);
    EXPECT_FALSE(f.IsValid());
    f.m_BitSize = 24;
    EXPECT_TRUE(f.IsValid());
    f.m_Data.resize_initialized(11, 0);
    EXPECT_FALSE(f.IsValid());

    PackedBitVectorInt i;
    i.m_NumItems = 3;
    i.m_BitSize = 33;
    EXPECT_FALSE(i.IsValid());
    i.m_BitSize = 3;
    i.m_Data.resize_initialized(2, 0xFF);
    EXPECT_TRUE(i.IsValid());
    i.m_Data.resize_initialized(1, 0xFF);
    EXPECT_FALSE(i.IsValid());
    // Decoding short data reads missing bits as 0 instead of reading past the array.
    uint32_t out[3];
    i.Decode(out);
    EXPECT_EQ(7u, out[0]);
    EXPECT_EQ(7u, out[1]);
    EXPECT_EQ(3u, out[2]);

    PackedBitVectorQuat q;
    q.m_NumItems = 2;
    q.m_Data.resize_initialized(7, 0);
    EXPECT_FALSE(q.IsValid());
}

TEST(CompressedAnimationCurve, RotationCurvesRoundTripWithinTheirBits)
{
    AnimationCurveQuat curve;
    const float times[3] = {0.0f, 0.5f, 1.25f};
    for (int i = 0; i < 3; ++i)
    {
        const float a = 0.3f * i;
        KeyframeTpl<Quaternionf> key(times[i], Quaternionf(0, std::sin(a), 0, std::cos(a)));
        key.inSlope = Quaternionf(0.1f * i, 0, 0, 0);
        key.outSlope = Quaternionf(0, 0.2f, 0, 0);
        curve.AddKey(key);
    }
    CompressedAnimationCurve compressed;
    ASSERT_TRUE(compressed.CompressRotationCurve(core::string("Root/Hips"), curve));
    uint32_t items[3];
    compressed.m_Times.Decode(items);
    EXPECT_EQ((std::vector<uint32_t>{0, 50, 75}), std::vector<uint32_t>(items, items + 3));
    EXPECT_EQ(12u, compressed.m_Slopes.GetNumItems()); // in-slopes only
    AnimationCurveQuat back;
    ASSERT_TRUE(compressed.DecompressRotationCurve(back));
    ASSERT_EQ(3, back.GetKeyCount());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(times[i], back.GetKey(i).time);
        EXPECT_NEAR(curve.GetKey(i).value.y, back.GetKey(i).value.y, 2e-3f);
        EXPECT_EQ(back.GetKey(i).inSlope.x, back.GetKey(i).outSlope.x); // out-slopes come back as the in-slopes
    }

    // A NaN in-slope stores the out-slopes too.
    curve.GetKey(1).inSlope.z = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(compressed.CompressRotationCurve(core::string("Root/Hips"), curve));
    EXPECT_EQ(24u, compressed.m_Slopes.GetNumItems());
}

TEST(CompressedAnimationCurve, NegativeTimesAndMismatchedCountsAreRefused)
{
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(-0.5f, Quaternionf()));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf()));
    CompressedAnimationCurve compressed;
    EXPECT_FALSE(compressed.CompressRotationCurve(core::string("p"), curve));
    EXPECT_EQ(0u, compressed.m_Times.GetNumItems());

    AnimationCurveQuat plain;
    plain.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf()));
    plain.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf()));
    ASSERT_TRUE(compressed.CompressRotationCurve(core::string("p"), plain));
    compressed.m_Values.m_NumItems = 1; // one quaternion short
    AnimationCurveQuat back;
    back.AddKey(KeyframeTpl<Quaternionf>(3.0f, Quaternionf()));
    EXPECT_FALSE(compressed.DecompressRotationCurve(back));
    EXPECT_EQ(1, back.GetKeyCount());
}
