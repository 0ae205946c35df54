#pragma once
// A stored layer mask: a "BitField" with one unsigned word "m_Bits" (bit n = layer n).
#include <cstdint>
#include "Runtime/Serialize/Transfer/TransferFlags.h"

struct LayerMaskField
{
    static const char* GetTypeString() { return "BitField"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", kBitFieldFlag | kHideInEditorMask);
    }
    uint32_t m_Bits = 0xFFFFFFFFu;
};
