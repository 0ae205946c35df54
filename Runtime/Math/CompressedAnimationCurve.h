#pragma once
// The compressed form of a rotation curve: key times in hundredths of a second (as differences, integer
// packed), key values as 32-bit quaternions, slopes quantised to 6 bits, and the curve's wrap modes.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/PackedBitVector.h"

struct CompressedAnimationCurve
{
    core::string m_Path;
    PackedBitVectorInt m_Times;
    PackedBitVectorQuat m_Values;
    PackedBitVectorFloat m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    // False (nothing stored; the caller keeps the curve plain) when a key time is negative: the format
    // keeps no time offset, so such a curve would come back shifted.
    bool CompressRotationCurve(const core::string& path, const AnimationCurveQuat& curve);
    // False (the curve untouched, an error logged) when the stored vectors do not fit together: one
    // quaternion per key, 4 or 8 slope values per key, data covering every vector's items.
    bool DecompressRotationCurve(AnimationCurveQuat& curve) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
