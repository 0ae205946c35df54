#include "Runtime/Math/ColorConversions.h"
#include "Runtime/Utilities/StringComparison.h"
#include "Runtime/Utilities/StringUtility.h"

namespace ColorConversionsDetail
{
// Hue of the dominant channel: offset 0 for red, 2 for green, 4 for blue.
void RGBToHSVFromDominant(float offset, float dominant, float first, float second, float& hue, float& saturation,
                          float& value)
{
    value = dominant;
    if (value == 0.0f)
    {
        saturation = 0.0f;
        hue = 0.0f;
        return;
    }
    const float smaller = first > second ? second : first;
    const float diff = value - smaller;
    float h;
    if (diff != 0.0f)
    {
        saturation = diff / value;
        h = (first - second) / diff;
    }
    else
    {
        saturation = 0.0f;
        h = first - second;
    }
    hue = (h + offset) / 6.0f;
    if (hue < 0.0f)
        hue += 1.0f;
}

struct NamedHtmlColor
{
    const char* name;
    ColorRGBA32 color;
};

// Tried in this order.
const NamedHtmlColor kNamedHtmlColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},         {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},        {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},    {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},   {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)},  {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},         {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},     {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},       {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},        {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},      {"magenta", ColorRGBA32(255, 0, 255, 255)},
};
static_assert(sizeof(kNamedHtmlColors) / sizeof(kNamedHtmlColors[0]) == 22, "twenty-two named colours");

inline bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
}

void RGBToHSV(const ColorRGBAf& color, float& hue, float& saturation, float& value)
{
    using ColorConversionsDetail::RGBToHSVFromDominant;
    if (color.b > color.g && color.b > color.r)
        RGBToHSVFromDominant(4.0f, color.b, color.r, color.g, hue, saturation, value);
    else if (color.g > color.r)
        RGBToHSVFromDominant(2.0f, color.g, color.b, color.r, hue, saturation, value);
    else
        RGBToHSVFromDominant(0.0f, color.r, color.g, color.b, hue, saturation, value);
}

ColorRGBAf HSVToRGB(float hue, float saturation, float value, bool hdr)
{
    if (saturation == 0.0f)
        return ColorRGBAf(value, value, value, 1.0f);
    if (value == 0.0f)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

    const float h6 = hue * 6.0f;
    // The sector stays a float so that huge or NaN hues fall through to black without an
    // out-of-range integer conversion.
    const float sector = std::floor(h6);
    const float f = h6 - sector;
    const float p = (1.0f - saturation) * value;
    const float q = (1.0f - f * saturation) * value;
    const float t = (1.0f - (1.0f - f) * saturation) * value;
    ColorRGBAf c(0.0f, 0.0f, 0.0f, 1.0f);
    if (sector == 0.0f || sector == 6.0f)
        c = ColorRGBAf(value, t, p);
    else if (sector == 1.0f)
        c = ColorRGBAf(q, value, p);
    else if (sector == 2.0f)
        c = ColorRGBAf(p, value, t);
    else if (sector == 3.0f)
        c = ColorRGBAf(p, q, value);
    else if (sector == 4.0f)
        c = ColorRGBAf(t, p, value);
    else if (sector == 5.0f || sector == -1.0f)
        c = ColorRGBAf(value, p, q);
    if (!hdr)
    {
        c.r = Clamp(c.r, 0.0f, 1.0f);
        c.g = Clamp(c.g, 0.0f, 1.0f);
        c.b = Clamp(c.b, 0.0f, 1.0f);
    }
    return c;
}

ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin)
{
    const float x = kelvin < 1000.0f ? 1.0f : FloatMin(kelvin, 40000.0f) / 1000.0f;
    const float x2 = x * x;
    float r, g;
    if (x < 6.57f)
    {
        r = 1.0f;
        g = (414.271f * x - 399.809f + 111.543f * x2) / (164.143f * x + 2779.24f + 84.7356f * x2);
    }
    else
    {
        r = (0.216422f * x + 1.35651f + 0.000633715f * x2) / (0.918711f * x - 3.24223f);
        g = (734.616f * x + 1370.38f + 0.689955f * x2) / (1699.87f * x - 4625.69f);
    }
    const float b =
        x > 6.57f ? 1.0f : (348.963f - 523.53f * x + 183.62f * x2) / (2848.82f - 214.52f * x + 78.8614f * x2);
    return ColorRGBAf(Clamp(r, 0.0f, 1.0f), Clamp(g, 0.0f, 1.0f), Clamp(b, 0.0f, 1.0f), 1.0f);
}

bool ParseHtmlColor(std::string_view text, ColorRGBA32& result)
{
    using namespace ColorConversionsDetail;
    result = ColorRGBA32(255, 255, 255, 255);
    if (text.empty() || text[0] != '#')
    {
        for (const NamedHtmlColor& named : kNamedHtmlColors)
        {
            if (CompareStringsNoCase(text, std::string_view(named.name)) == 0)
            {
                result = named.color;
                return true;
            }
        }
        return false;
    }

    const size_t length = text.size();
    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
        if (!IsHexDigit(text[i]))
            return false;

    char digits[8];
    size_t digitCount;
    if (length == 4 || length == 5)
    {
        // Short forms: every digit written twice.
        digitCount = (length - 1) * 2;
        for (size_t i = 1; i < length; ++i)
            digits[2 * (i - 1)] = digits[2 * (i - 1) + 1] = text[i];
    }
    else if (length == 7 || length == 9)
    {
        digitCount = length - 1;
        for (size_t i = 1; i < length; ++i)
            digits[i - 1] = text[i];
    }
    else
    {
        return false;
    }
    uint8_t bytes[4];
    HexToBytes(digits, digitCount / 2, bytes);
    for (size_t i = 0; i < digitCount / 2; ++i)
        result[(int)i] = bytes[i];
    return true;
}
