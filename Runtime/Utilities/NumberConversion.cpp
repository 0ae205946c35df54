#include "Runtime/Utilities/NumberConversion.h"
#include <cstdio>
#include <cstdlib>

namespace number_conversion_detail
{
// The text goes through a 255-character buffer, as printf would write it.
template <class... Args>
core::string PrintNumber(const char* format, Args... args)
{
    char buffer[256];
    int length = snprintf(buffer, sizeof(buffer), format, args...);
    if (length < 0)
        length = 0;
    if (length > 255)
        length = 255;
    return core::string(buffer, static_cast<size_t>(length), kMemString);
}
} // namespace number_conversion_detail

long StringToLong(const char* text)
{
    return strtol(text, nullptr, 10);
}

uint64_t StringToUInt64(const char* text)
{
    return strtoull(text, nullptr, 10);
}

core::string IntToString(int value)
{
    return number_conversion_detail::PrintNumber("%i", value);
}

core::string UnsignedIntToString(unsigned int value)
{
    return number_conversion_detail::PrintNumber("%u", value);
}

core::string Int64ToString(int64_t value)
{
    return number_conversion_detail::PrintNumber("%lli", static_cast<long long>(value));
}

core::string UInt64ToString(uint64_t value)
{
    return number_conversion_detail::PrintNumber("%llu", static_cast<unsigned long long>(value));
}

core::string DoubleToString(double value)
{
    return number_conversion_detail::PrintNumber("%f", value);
}

float SimpleStringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // All digits go into one double; the point only counts how many of them are fractional, so that
    // one exact division by a power of ten ends the conversion. Fraction digits past
    // kSignificantLimit are read but dropped: they are far too small to change the float result,
    // and taking them would let the digits and the power of ten both overflow (infinity over
    // infinity).
    constexpr double kSignificantLimit = 1e300;
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    int fractionDigits = 0;
    if (*p == '.')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
        {
            if (value < kSignificantLimit)
            {
                value = value * 10.0 + (*p - '0');
                ++fractionDigits;
            }
            ++p;
        }
    }
    // Leading fraction zeros can still need a power of ten beyond the double range: it is divided
    // out in parts.
    constexpr int kLargestFinitePower = 308;
    for (; fractionDigits > kLargestFinitePower; fractionDigits -= kLargestFinitePower)
        value /= 1e308;
    if (fractionDigits > 0)
    {
        double scale = 1.0;
        for (int i = 0; i < fractionDigits; ++i)
            scale *= 10.0;
        value /= scale;
    }
    if (consumed != nullptr)
        *consumed = static_cast<int>(p - text);
    return static_cast<float>(negative ? -value : value);
}
