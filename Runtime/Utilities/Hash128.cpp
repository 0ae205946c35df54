#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/StringUtility.h"

core::string Hash128ToString(const Hash128& hash)
{
    return BytesToHexString(hash.hashData.u8, sizeof(hash.hashData.u8));
}

core::string Hash128ToStringFromInts(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return Hash128ToString(Hash128(static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                   static_cast<uint32_t>(c), static_cast<uint32_t>(d)));
}

Hash128 StringToHash128(const char* text, size_t length)
{
    Hash128 hash;
    if (text == nullptr)
        return hash;
    const size_t count = length > 32 ? 16 : length / 2;
    HexToBytes(text, count, hash.hashData.u8);
    return hash;
}

Hash128 StringToHash128(const core::string& text)
{
    return StringToHash128(text.data(), text.size());
}
