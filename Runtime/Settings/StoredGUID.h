#pragma once
// A 128-bit identifier as the settings store it: "GUID" holding four "unsigned int" named "data[0]" to
// "data[3]". Zero is "no identifier".
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

struct StoredGUID
{
    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = 16;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[4] = {"data[0]", "data[1]", "data[2]", "data[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data[i], kNames[i]);
    }

    bool IsZero() const { return (data[0] | data[1] | data[2] | data[3]) == 0; }
    // 32 lowercase hexadecimal digits of the four words as they lie in memory (GUIDBytesToHex).
    core::string ToHexString() const;

    friend bool operator==(const StoredGUID&, const StoredGUID&) = default;

    uint32_t data[4] = {0, 0, 0, 0};
};
