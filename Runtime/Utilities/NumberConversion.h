#pragma once
// Numbers to text and back. Conversions from text use the standard library's rules; overflow and
// invalid characters are not reported.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

// Decimal text to a signed integer (strtol, base 10).
long StringToLong(const char* text);
// Decimal text to an unsigned 64-bit integer (strtoull, base 10).
uint64_t StringToUInt64(const char* text);

// "%i", "%u", "%lli", "%llu" and "%f" as engine strings (label String).
core::string IntToString(int value);
core::string UnsignedIntToString(unsigned int value);
core::string Int64ToString(int64_t value);
core::string UInt64ToString(uint64_t value);
core::string DoubleToString(double value);

// An optional sign, decimal digits, optionally '.' and more digits; no exponent. The value is built
// in double and returned as float. When consumed is given it receives the characters read (sign and
// point included).
float SimpleStringToFloat(const char* text, int* consumed = nullptr);
