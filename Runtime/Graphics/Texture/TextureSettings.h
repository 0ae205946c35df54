#pragma once
// The sampler settings of a texture (stored as "GLTextureSettings", version 2) and their application to
// the graphics device: wrap clamping, the non-power-of-two clamp, the mirror-once fallback, trilinear
// without mips and the global anisotropy limits.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
    kTexWrapMirror = 2,
    kTexWrapMirrorOnce = 3,
};

struct TextureSettings
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(GLTextureSettings)
    static constexpr size_t kMinByteSize = 24;

    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapU = kTexWrapRepeat;
    int32_t m_WrapV = kTexWrapRepeat;
    int32_t m_WrapW = kTexWrapRepeat;

    void Reset() { *this = TextureSettings(); }
    // Clamps the filter into 0..2 and each wrap mode into 0..3.
    void CheckConsistency();
    // The device's sampler description for these settings (see Apply).
    GfxTextureSamplerSettings MakeSamplerSettings(int dimension, bool hasMips, int colorSpace, int extra,
                                                  bool nonPowerOfTwo) const;
    // Sends the sampler description to the current device (nothing without one).
    void Apply(uint32_t textureID, int dimension, bool hasMips, int colorSpace, int extra, bool nonPowerOfTwo) const;
    // Point filtering for render-texture formats the device cannot filter.
    void AdjustFilterForRenderTextureFormat(int renderTextureFormat);
};

// The global anisotropy bounds applied to every texture's level.
void SetUserAnisoLimits(int minimum, int maximum);
int GetUserMinAniso();
int GetUserMaxAniso();

template <class TransferFunction> void TextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    if (transfer.IsVersionAtMost(1))
    {
        // The first form stored one wrap mode for every axis.
        int32_t wrapMode = m_WrapU;
        transfer.Transfer(wrapMode, "m_WrapMode");
        m_WrapU = m_WrapV = m_WrapW = wrapMode;
        return;
    }
    transfer.Transfer(m_WrapU, "m_WrapU");
    transfer.Transfer(m_WrapV, "m_WrapV");
    transfer.Transfer(m_WrapW, "m_WrapW");
}
