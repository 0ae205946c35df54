#include "Runtime/Serialize/Transfer/TypeConversions.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>
#include "Runtime/Serialize/Transfer/SafeReadTransfer.h"

namespace
{
// One value converted to another arithmetic type by the rules in the header.
template <class To, class From> To ConvertValue(From value)
{
    if constexpr (std::is_same_v<To, bool>)
    {
        return value != From(0) || (std::is_floating_point_v<From> && std::isnan(static_cast<double>(value)));
    }
    else if constexpr (std::is_floating_point_v<To>)
    {
        return static_cast<To>(value);
    }
    else if constexpr (std::is_floating_point_v<From>)
    {
        const double v = static_cast<double>(value);
        if (std::isnan(v))
            return To(0);
        if (v <= static_cast<double>(std::numeric_limits<To>::min()))
            return std::numeric_limits<To>::min();
        // The largest 64-bit values are not representable as doubles: compare with 2^63 / 2^64 exactly.
        if (v >= static_cast<double>(std::numeric_limits<To>::max()))
            return std::numeric_limits<To>::max();
        return static_cast<To>(std::trunc(v));
    }
    else
    {
        // Integers: clamp through the wider of the two, signed-aware.
        if constexpr (std::is_signed_v<From>)
        {
            const int64_t v = static_cast<int64_t>(value);
            if constexpr (std::is_signed_v<To>)
            {
                if (v < static_cast<int64_t>(std::numeric_limits<To>::min()))
                    return std::numeric_limits<To>::min();
                if (v > static_cast<int64_t>(std::numeric_limits<To>::max()))
                    return std::numeric_limits<To>::max();
                return static_cast<To>(v);
            }
            else
            {
                if (v < 0)
                    return To(0);
                if (static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<To>::max()))
                    return std::numeric_limits<To>::max();
                return static_cast<To>(v);
            }
        }
        else
        {
            const uint64_t v = static_cast<uint64_t>(value);
            if (v > static_cast<uint64_t>(std::numeric_limits<To>::max()))
                return std::numeric_limits<To>::max();
            return static_cast<To>(v);
        }
    }
}

template <class From, class To> void ConvertStored(void* data, SafeReadTransfer& transfer)
{
    if (transfer.GetStoredNode().byteSize != static_cast<int32_t>(sizeof(From)))
        return;
    const From stored = transfer.ReadStoredValue<From>();
    const To converted = ConvertValue<To>(stored);
    memcpy(data, &converted, sizeof(To));
}

struct PrimitiveType
{
    const char* name;
    int id;
};

// The primitives, by type string. "char" reads as a signed byte.
const PrimitiveType kPrimitives[] = {
    {"bool", 0},  {"char", 1}, {"SInt8", 2},        {"UInt8", 3},  {"SInt16", 4},  {"UInt16", 5},
    {"int", 6},   {"unsigned int", 7}, {"SInt64", 8}, {"UInt64", 9}, {"float", 10}, {"double", 11},
};

template <int Id> struct PrimitiveOf;
template <> struct PrimitiveOf<0> { typedef bool type; };
template <> struct PrimitiveOf<1> { typedef int8_t type; };
template <> struct PrimitiveOf<2> { typedef int8_t type; };
template <> struct PrimitiveOf<3> { typedef uint8_t type; };
template <> struct PrimitiveOf<4> { typedef int16_t type; };
template <> struct PrimitiveOf<5> { typedef uint16_t type; };
template <> struct PrimitiveOf<6> { typedef int32_t type; };
template <> struct PrimitiveOf<7> { typedef uint32_t type; };
template <> struct PrimitiveOf<8> { typedef int64_t type; };
template <> struct PrimitiveOf<9> { typedef uint64_t type; };
template <> struct PrimitiveOf<10> { typedef float type; };
template <> struct PrimitiveOf<11> { typedef double type; };
constexpr int kPrimitiveCount = 12;

template <int From, int To> constexpr ConversionFunction ConversionOf()
{
    return &ConvertStored<typename PrimitiveOf<From>::type, typename PrimitiveOf<To>::type>;
}

template <int From, int... To> constexpr void FillRow(ConversionFunction (&row)[kPrimitiveCount], std::integer_sequence<int, To...>)
{
    ((row[To] = ConversionOf<From, To>()), ...);
}

template <int... From> constexpr auto MakeTable(std::integer_sequence<int, From...>)
{
    struct Table
    {
        ConversionFunction cells[kPrimitiveCount][kPrimitiveCount];
    } table{};
    (FillRow<From>(table.cells[From], std::make_integer_sequence<int, kPrimitiveCount>()), ...);
    return table;
}

const auto kPrimitiveTable = MakeTable(std::make_integer_sequence<int, kPrimitiveCount>());

int FindPrimitive(const char* name)
{
    for (const PrimitiveType& primitive : kPrimitives)
        if (strcmp(primitive.name, name) == 0)
            return primitive.id;
    return -1;
}

struct RegisteredConversion
{
    std::string stored;
    std::string wanted;
    ConversionFunction function;
};

std::mutex& GetConversionMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<RegisteredConversion>& GetRegisteredConversions()
{
    static std::vector<RegisteredConversion> conversions;
    return conversions;
}
} // namespace

ConversionFunction FindTypeConversion(const char* storedType, const char* wantedType)
{
    {
        std::lock_guard<std::mutex> lock(GetConversionMutex());
        for (const RegisteredConversion& conversion : GetRegisteredConversions())
            if (conversion.stored == storedType && conversion.wanted == wantedType)
                return conversion.function;
    }
    const int from = FindPrimitive(storedType);
    const int to = FindPrimitive(wantedType);
    if (from < 0 || to < 0)
        return nullptr;
    return kPrimitiveTable.cells[from][to];
}

void RegisterTypeConversion(const char* storedType, const char* wantedType, ConversionFunction function)
{
    std::lock_guard<std::mutex> lock(GetConversionMutex());
    for (RegisteredConversion& conversion : GetRegisteredConversions())
        if (conversion.stored == storedType && conversion.wanted == wantedType)
        {
            conversion.function = function;
            return;
        }
    GetRegisteredConversions().push_back(RegisteredConversion{storedType, wantedType, function});
}
