#pragma once
// What a sliced or tiled sprite renderer tells the colliders of its game object
// ("OnSpriteTilingPropertyChange") and what they cache to fit their shapes to it: the sprite's border and
// rectangle size in units, its pivot, the size drawn, the draw mode and the adaptive tiling settings.
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/TransferFlags.h"

struct SpriteTilingProperty
{
    static const char* GetTypeString() { return "SpriteTilingProperty"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(border, "border");
        transfer.Transfer(pivot, "pivot", kTransferUsingFlowMappingStyle);
        transfer.Transfer(oldSize, "oldSize", kTransferUsingFlowMappingStyle);
        transfer.Transfer(newSize, "newSize", kTransferUsingFlowMappingStyle);
        transfer.Transfer(adaptiveTilingThreshold, "adaptiveTilingThreshold");
        transfer.Transfer(drawMode, "drawMode");
        transfer.Transfer(adaptiveTiling, "adaptiveTiling");
        transfer.Align();
    }

    Vector4f border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f pivot{0.0f, 0.0f};
    Vector2f oldSize{0.0f, 0.0f};
    Vector2f newSize{0.0f, 0.0f};
    int32_t drawMode = 0;
    bool adaptiveTiling = false;
    float adaptiveTilingThreshold = 0.0f;

    bool operator==(const SpriteTilingProperty& other) const
    {
        return border == other.border && pivot == other.pivot && oldSize == other.oldSize &&
               newSize == other.newSize && drawMode == other.drawMode &&
               adaptiveTiling == other.adaptiveTiling &&
               adaptiveTilingThreshold == other.adaptiveTilingThreshold;
    }
    bool operator!=(const SpriteTilingProperty& other) const { return !(*this == other); }
};

// A collider's cached tiling after a renderer's message: the property when given, else the cache with its
// draw mode cleared. True when the cache changed.
inline bool UpdateCachedSpriteTiling(SpriteTilingProperty& cached, const SpriteTilingProperty* property)
{
    SpriteTilingProperty next = cached;
    if (property != nullptr)
        next = *property;
    else
        next.drawMode = 0;
    if (next == cached)
        return false;
    cached = next;
    return true;
}
