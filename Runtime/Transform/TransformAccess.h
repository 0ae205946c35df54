#pragma once
// How code that holds no transform object addresses one transform: the block of its tree and its slot
// in that block. The change lists of the change dispatch are arrays of these.
#include <cstdint>

struct TransformHierarchy;

struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;

    bool operator==(const TransformAccess& other) const
    {
        return hierarchy == other.hierarchy && index == other.index;
    }
    bool operator!=(const TransformAccess& other) const { return !(*this == other); }
};
