#pragma once
// The conversions of the safe read between stored and wanted primitive types: a field stored as one
// primitive type and asked for as another is converted by the routine registered for (stored type,
// wanted type). Every pair among "bool", "char", "SInt8", "UInt8", "SInt16", "UInt16", "int",
// "unsigned int", "SInt64", "UInt64", "float" and "double" is registered:
//   - to "bool": any non-zero value (NaN included) is true;
//   - between integers: the value clamped to the wanted range;
//   - floating point to integer: truncated toward zero and clamped; NaN gives 0;
//   - integer to floating point, and between "float" and "double": the nearest value (out-of-range
//     doubles become infinite floats).
// "char" and "SInt8" are signed bytes.
class SafeReadTransfer;

// Reads the stored value at the node the safe read stands on and stores it into data as the wanted type.
typedef void (*ConversionFunction)(void* data, SafeReadTransfer& transfer);

// The routine for (stored, wanted), null when there is none (the field then keeps its value).
ConversionFunction FindTypeConversion(const char* storedType, const char* wantedType);
// Adds or replaces a routine (classes with their own stored forms).
void RegisterTypeConversion(const char* storedType, const char* wantedType, ConversionFunction function);
