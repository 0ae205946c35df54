#pragma once
// The stored forms of the integer and id value types that script fields hold: two- and three-component
// integer vectors, integer rectangles and boxes, layer masks and property names. Each has the layout of
// its managed value, so a field's bytes are copied in and out as they are.
#include <cstdint>
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/Transfer/TransferFlags.h"

// Vector2Int: "int2_storage" with "x" and "y".
struct ScriptInt2
{
    int32_t x = 0;
    int32_t y = 0;
};

// Vector3Int: "int3_storage" with "x", "y" and "z".
struct ScriptInt3
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// RectInt: "RectInt" with "x", "y", "width" and "height".
struct ScriptRectInt
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// BoundsInt: "BoundsInt" with its position and size, each an "int3_storage".
struct ScriptBoundsInt
{
    ScriptInt3 position;
    ScriptInt3 size;
};

// LayerMask: "BitField" (version 2) with the "m_Bits" word.
struct ScriptLayerMask
{
    uint32_t bits = 0;
};

// PropertyName: "string" holding the name's 32-bit "id".
struct ScriptPropertyName
{
    int32_t id = 0;
};

static_assert(sizeof(ScriptInt2) == 8 && sizeof(ScriptInt3) == 12 && sizeof(ScriptRectInt) == 16 &&
                  sizeof(ScriptBoundsInt) == 24 && sizeof(ScriptLayerMask) == 4 &&
                  sizeof(ScriptPropertyName) == 4,
              "the stored forms have their managed values' packed layouts");

// A layer mask stored at version 1 that holds bit 5 held all of the upper sixteen layers with it.
inline constexpr uint32_t kLayerMaskVersion1Bit = 0x20u;
inline constexpr uint32_t kLayerMaskVersion1UpperLayers = 0xFFFF0000u;

template <> struct SerializeTraits<ScriptInt2> : SerializeTraitsForValueType<ScriptInt2>
{
    static const char* GetTypeString(const ScriptInt2*) { return "int2_storage"; }
    template <class TransferFunction> static void Transfer(ScriptInt2& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <> struct SerializeTraits<ScriptInt3> : SerializeTraitsForValueType<ScriptInt3>
{
    static const char* GetTypeString(const ScriptInt3*) { return "int3_storage"; }
    template <class TransferFunction> static void Transfer(ScriptInt3& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template <> struct SerializeTraits<ScriptRectInt> : SerializeTraitsForValueType<ScriptRectInt>
{
    static const char* GetTypeString(const ScriptRectInt*) { return "RectInt"; }
    template <class TransferFunction> static void Transfer(ScriptRectInt& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template <> struct SerializeTraits<ScriptBoundsInt> : SerializeTraitsForValueType<ScriptBoundsInt>
{
    static const char* GetTypeString(const ScriptBoundsInt*) { return "BoundsInt"; }
    template <class TransferFunction> static void Transfer(ScriptBoundsInt& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.position, "m_Position");
        transfer.Transfer(data.size, "m_Size");
    }
};

template <> struct SerializeTraits<ScriptLayerMask> : SerializeTraitsForValueType<ScriptLayerMask>
{
    static const char* GetTypeString(const ScriptLayerMask*) { return "BitField"; }
    template <class TransferFunction> static void Transfer(ScriptLayerMask& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.bits, "m_Bits", kBitFieldFlag | kHideInEditorMask);
        if constexpr (TransferFunction::IsSafeReadTransfer())
            if (transfer.DidReadLastField() && transfer.IsStoredVersion(1) &&
                (data.bits & kLayerMaskVersion1Bit) != 0)
                data.bits |= kLayerMaskVersion1UpperLayers;
    }
};

template <> struct SerializeTraits<ScriptPropertyName> : SerializeTraitsForValueType<ScriptPropertyName>
{
    static const char* GetTypeString(const ScriptPropertyName*) { return "string"; }
    template <class TransferFunction>
    static void Transfer(ScriptPropertyName& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.id, "id");
        transfer.Align();
    }
};
