// Colour conversions against the independent reference table (Python's colorsys for HSV, math.pow
// for the sRGB curves, single-precision emulation for the 8-bit conversions), the active colour
// space hook and the HTML colour parser.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/ColorConversions.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Tests/CurveAndColorReference.h"

namespace
{
using namespace CurveAndColorReference;

constexpr float kColorNaN = std::numeric_limits<float>::quiet_NaN();

::testing::AssertionResult RelativelyNear(float actual, float expected, float tolerance)
{
    if (std::fabs(actual - expected) <= tolerance * std::fmax(1.0f, std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << actual << " expected " << expected;
}

int gTestColorSpace = kGammaColorSpace;
int ReadTestColorSpace()
{
    return gTestColorSpace;
}
}

TEST(ColorConversions, SRGBCurvesMatchReference)
{
    for (const RefGammaCase& c : kRefGammaCases)
    {
        EXPECT_TRUE(RelativelyNear(GammaToLinearSpace(c.value), c.gammaToLinear, 2e-6f)) << c.value;
        EXPECT_TRUE(RelativelyNear(LinearToGammaSpace(c.value), c.linearToGamma, 2e-6f)) << c.value;
    }
    EXPECT_EQ(1.0f, GammaToLinearSpace(1.0f));
    EXPECT_EQ(1.0f, LinearToGammaSpace(1.0f));
    EXPECT_NEAR(0.7354f, LinearToGammaSpace(0.5f), 1e-4f);

    const ColorRGBAf color(0.5f, 0.04f, 2.0f, 0.5f);
    const ColorRGBAf linear = GammaToLinearSpace(color);
    EXPECT_EQ(GammaToLinearSpace(0.5f), linear.r);
    EXPECT_EQ(GammaToLinearSpace(0.04f), linear.g);
    EXPECT_EQ(GammaToLinearSpace(2.0f), linear.b);
    EXPECT_EQ(0.5f, linear.a);
    EXPECT_EQ(0.5f, LinearToGammaSpace(color).a);
    EXPECT_TRUE(CompareApproximately(color, LinearToGammaSpace(linear), 1e-6f));
}

TEST(ColorConversions, ActiveColorSpace)
{
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
    const ColorRGBAf color(0.5f, 0.25f, 1.0f, 0.5f);
    EXPECT_EQ(color, GammaToActiveColorSpace(color));

    SetActiveColorSpaceSource(&ReadTestColorSpace);
    gTestColorSpace = kLinearColorSpace;
    EXPECT_EQ(kLinearColorSpace, GetActiveColorSpace());
    EXPECT_TRUE(IsActiveColorSpaceLinear());
    EXPECT_EQ(GammaToLinearSpace(color), GammaToActiveColorSpace(color));
    gTestColorSpace = kGammaColorSpace;
    EXPECT_FALSE(IsActiveColorSpaceLinear());
    EXPECT_EQ(color, GammaToActiveColorSpace(color));
    SetActiveColorSpaceSource(nullptr);
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
}

TEST(ColorConversions, HSVMatchesReference)
{
    for (const RefToHSVCase& c : kRefToHSVCases)
    {
        float h, s, v;
        RGBToHSV(ColorRGBAf(c.rgb[0], c.rgb[1], c.rgb[2], 0.3f), h, s, v);
        EXPECT_NEAR(c.h, h, 1e-6f) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
        EXPECT_NEAR(c.s, s, 1e-6f) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
        EXPECT_EQ(c.v, v);
    }
    for (const RefFromHSVCase& c : kRefFromHSVCases)
    {
        const ColorRGBAf hdr = HSVToRGB(c.h, c.s, c.v, true);
        const ColorRGBAf ldr = HSVToRGB(c.h, c.s, c.v, false);
        for (int ch = 0; ch < 3; ++ch)
        {
            EXPECT_TRUE(RelativelyNear(hdr[ch], c.hdr[ch], 1e-6f)) << c.h << " " << c.s << " " << c.v;
            EXPECT_TRUE(RelativelyNear(ldr[ch], c.ldr[ch], 1e-6f)) << c.h << " " << c.s << " " << c.v;
        }
        EXPECT_EQ(1.0f, hdr.a);
        EXPECT_EQ(1.0f, ldr.a);
        EXPECT_EQ(hdr, HSVToRGB(c.h, c.s, c.v));
    }
}

TEST(ColorConversions, HSVOutsideTheHueRange)
{
    // Saturation 0 is never clamped; hue sectors -1 and 6 wrap; others give black.
    EXPECT_EQ(ColorRGBAf(2, 2, 2, 1), HSVToRGB(0.5f, 0.0f, 2.0f, false));
    EXPECT_TRUE(CompareApproximately(ColorRGBAf(1, 0, 0.6f, 1), HSVToRGB(-0.1f, 1.0f, 1.0f, false), 1e-6f));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), HSVToRGB(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), HSVToRGB(1.5f, 1.0f, 1.0f));
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), HSVToRGB(-0.5f, 1.0f, 1.0f));
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), HSVToRGB(1e30f, 1.0f, 1.0f));
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), HSVToRGB(kColorNaN, 1.0f, 1.0f));

    float h = -1, s = -1, v = -1;
    RGBToHSV(ColorRGBAf(0, 0, 0, 1), h, s, v);
    EXPECT_EQ(0.0f, h);
    EXPECT_EQ(0.0f, s);
    EXPECT_EQ(0.0f, v);
    RGBToHSV(ColorRGBAf(1, 0, 1, 1), h, s, v);
    EXPECT_EQ(0.833333313f, h); // red branch, -1/6 wrapped
}

TEST(ColorConversions, ByteConversionsMatchReference)
{
    for (const RefByteCase& c : kRefByteCases)
    {
        EXPECT_EQ(c.rounded, ConvertChannelToByteRounded(c.value)) << c.value;
        EXPECT_EQ(c.truncated, ConvertChannelToByteTruncated(c.value)) << c.value;
    }
    EXPECT_EQ(0, ConvertChannelToByteRounded(kColorNaN));
    EXPECT_EQ(0, ConvertChannelToByteTruncated(kColorNaN));
    EXPECT_EQ(ColorRGBA32(255, 127, 254, 0), ConvertColorToColor32Truncated(ColorRGBAf(1.0f, 0.5f, 0.999f, -1.0f)));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), ConvertColorToColor32Truncated(ColorRGBAf(2.0f, kColorNaN, 0.0f, 1.0f)));
    EXPECT_EQ(ColorRGBA32(255, 128, 255, 0), ConvertColorToColor32(ColorRGBAf(1.0f, 0.5f, 0.999f, -1.0f)));

    for (int b = 0; b < 256; ++b)
    {
        const ColorRGBAf c = ConvertColor32ToColor(ColorRGBA32((uint8_t)b, 0, (uint8_t)(255 - b), (uint8_t)b));
        EXPECT_EQ(kRefByteToFloat[b], c.r) << b;
        EXPECT_EQ(kRefByteToFloat[255 - b], c.b) << b;
        // Rounding gives every byte back.
        EXPECT_EQ(ColorRGBA32((uint8_t)b, 0, (uint8_t)(255 - b), (uint8_t)b), ConvertColorToColor32(c)) << b;
    }
}

TEST(ColorConversions, ColorTemperatureMatchesReference)
{
    for (const RefKelvinCase& c : kRefKelvinCases)
    {
        const ColorRGBAf rgb = CorrelatedColorTemperatureToRGB(c.kelvin);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(c.rgb[ch], rgb[ch], 2e-5f) << c.kelvin << " channel " << ch;
        EXPECT_EQ(1.0f, rgb.a);
    }
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(1000.0f), CorrelatedColorTemperatureToRGB(500.0f));
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(40000.0f), CorrelatedColorTemperatureToRGB(50000.0f));
}

TEST(ColorConversions, ParseHtmlColor)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 color;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    const Case cases[] = {
        {"RED", true, ColorRGBA32(255, 0, 0, 255)},
        {"red", true, ColorRGBA32(255, 0, 0, 255)},
        {"LightBlue", true, ColorRGBA32(173, 216, 230, 255)},
        {"grey", true, ColorRGBA32(128, 128, 128, 255)},
        {"Magenta", true, ColorRGBA32(255, 0, 255, 255)},
        {"aqua", true, ColorRGBA32(0, 255, 255, 255)},
        {"gray", false, white},
        {"reds", false, white},
        {"", false, white},
        {"#f00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#f008", true, ColorRGBA32(255, 0, 0, 136)},
        {"#A1b2C3", true, ColorRGBA32(0xA1, 0xB2, 0xC3, 255)},
        {"#ff000080", true, ColorRGBA32(255, 0, 0, 128)},
        {"#ff00", true, ColorRGBA32(255, 255, 0, 0)},
        {"#gg0000", false, white},
        {"#12345", false, white},
        {"#1234567", false, white},
        {"#", false, white},
        {"#1", false, white},
        {"#12", false, white},
        {"#0123456789", false, white},
        {"#00000 ", false, white},
        {"#-12", false, white},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 result(1, 2, 3, 4);
        EXPECT_EQ(c.ok, ParseHtmlColor(c.text, result)) << c.text;
        EXPECT_EQ(c.color, result) << c.text;
    }

    // Every named colour parses to the colour its "#rrggbb" form gives.
    const char* names[] = {"red",   "cyan",  "blue",   "darkblue", "lightblue", "purple", "yellow", "lime",
                           "fuchsia", "white", "silver", "grey",     "black",     "orange", "brown",  "maroon",
                           "green", "olive", "navy",   "teal",     "aqua",      "magenta"};
    const char* hex[] = {"#ff0000", "#00ffff", "#0000ff", "#0000a0", "#add8e6", "#800080", "#ffff00", "#00ff00",
                         "#ff00ff", "#ffffff", "#c0c0c0", "#808080", "#000000", "#ffa500", "#a52a2a", "#800000",
                         "#008000", "#808000", "#000080", "#008080", "#00ffff", "#ff00ff"};
    for (int i = 0; i < 22; ++i)
    {
        ColorRGBA32 byName, byHex;
        ASSERT_TRUE(ParseHtmlColor(names[i], byName)) << names[i];
        ASSERT_TRUE(ParseHtmlColor(hex[i], byHex)) << hex[i];
        EXPECT_EQ(byHex, byName) << names[i];
    }
}
