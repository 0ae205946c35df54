#include "Runtime/Settings/StoredGUID.h"
#include <cstring>
#include "Runtime/Utilities/GUID.h"

static_assert(sizeof(StoredGUID) == kGUIDByteCount, "the identifier is its 16 bytes");

core::string StoredGUID::ToHexString() const
{
    uint8_t bytes[kGUIDByteCount];
    std::memcpy(bytes, data, sizeof(bytes));
    return GUIDBytesToHexString(bytes);
}
