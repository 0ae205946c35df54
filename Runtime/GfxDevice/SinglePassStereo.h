#pragma once
// What a device keeps for single-pass stereo: each eye's matrices of the kinds shaders read (projection as
// given and in the device's convention, view with its inverse and the view-projection, and four kinds
// stored as given), each eye's viewport, the eye current for viewport changes (2: none, mono), whether the
// view and projection setters also write both eyes, and a saved copy of the per-eye block.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

enum GfxStereoMatrixKind : int32_t
{
    kGfxStereoProjection = 0,
    kGfxStereoView = 1,
    kGfxStereoKind4 = 4,
    kGfxStereoKind5 = 5,
    kGfxStereoKind16 = 16,
    kGfxStereoKind17 = 17,
};
inline constexpr int kGfxStereoMatrixSlots = 6;
// The slot of a kind, or -1 for a kind not kept.
inline int GfxStereoMatrixSlot(int32_t kind)
{
    switch (kind)
    {
    case kGfxStereoProjection: return 0;
    case kGfxStereoView: return 1;
    case kGfxStereoKind4: return 2;
    case kGfxStereoKind5: return 3;
    case kGfxStereoKind16: return 4;
    case kGfxStereoKind17: return 5;
    default: return -1;
    }
}

inline constexpr char kGfxStereoSetUnsupported[] = "Trying to set an unsupported stereo matrix.";
inline constexpr char kGfxStereoGetUnsupported[] = "Trying to get an unsupported stereo matrix.";

// One eye's values.
struct GfxStereoEye
{
    Matrix4x4f matrices[kGfxStereoMatrixSlots] = {Matrix4x4f::identity, Matrix4x4f::identity,
                                                  Matrix4x4f::identity, Matrix4x4f::identity,
                                                  Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f deviceProjection = Matrix4x4f::identity;
    Matrix4x4f inverseView = Matrix4x4f::identity;
    Matrix4x4f viewProjection = Matrix4x4f::identity;
};

struct GfxStereoSupport
{
    GfxStereoEye eyes[2];
    GfxStereoEye saved[2];
    GfxRect viewports[2];
    int32_t currentEye = 2;
    bool enabled = false;
    bool hasSaved = false;
    // Eye 2 (mono) reads and writes eye 0.
    static int EyeSlot(int32_t eye) { return eye == 1 ? 1 : 0; }
};
