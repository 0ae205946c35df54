#include "Runtime/Graphics/Texture/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
int gUserMinAniso = 1;
int gUserMaxAniso = 16;

int32_t Clamp(int32_t value, int32_t top)
{
    return value < 0 ? 0 : (value > top ? top : value);
}
} // namespace

void SetUserAnisoLimits(int minimum, int maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum < 1)
        ErrorString(kTextureUserMinAnisoBelowOne);
    if (maximum > 16)
        ErrorString(kTextureUserMaxAnisoAbove16);
}

int GetUserMinAniso()
{
    return gUserMinAniso;
}

int GetUserMaxAniso()
{
    return gUserMaxAniso;
}

void TextureSettings::CheckConsistency()
{
    m_FilterMode = Clamp(m_FilterMode, kTexFilterTrilinear);
    m_WrapU = Clamp(m_WrapU, kTexWrapMirrorOnce);
    m_WrapV = Clamp(m_WrapV, kTexWrapMirrorOnce);
    m_WrapW = Clamp(m_WrapW, kTexWrapMirrorOnce);
}

GfxTextureSamplerSettings TextureSettings::MakeSamplerSettings(int dimension, bool hasMips, int colorSpace,
                                                               int extra, bool nonPowerOfTwo) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int32_t wrap[3] = {Clamp(m_WrapU, kTexWrapMirrorOnce), Clamp(m_WrapV, kTexWrapMirrorOnce),
                       Clamp(m_WrapW, kTexWrapMirrorOnce)};
    if (nonPowerOfTwo && caps.npotSupport < 2 && dimension == 2)
        wrap[0] = wrap[1] = wrap[2] = kTexWrapClamp;
    if (!caps.hasMirrorOnceWrap)
    {
        if (wrap[0] == kTexWrapMirrorOnce || wrap[1] == kTexWrapMirrorOnce || wrap[2] == kTexWrapMirrorOnce)
            WarningString(kTextureMirrorOnceUnsupported);
        for (int32_t& w : wrap)
            if (w == kTexWrapMirrorOnce)
                w = kTexWrapMirror;
    }
    GfxTextureSamplerSettings s;
    s.dimension = dimension;
    s.filter = m_FilterMode == kTexFilterTrilinear && !hasMips ? kTexFilterBilinear : m_FilterMode;
    s.wrapU = wrap[0];
    s.wrapV = wrap[1];
    s.wrapW = wrap[2];
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        s.anisotropy = 1;
    else if (m_Aniso < gUserMinAniso)
        s.anisotropy = gUserMinAniso;
    else
        s.anisotropy = m_Aniso < gUserMaxAniso ? m_Aniso : gUserMaxAniso;
    s.mipBias = m_MipBias;
    s.hasMips = hasMips ? 1 : 0;
    // The device's record carries the stored colour space and the sampler's extra value in its last two
    // fields.
    s.comparison = colorSpace;
    s.reserved = extra;
    return s;
}

void TextureSettings::Apply(uint32_t textureID, int dimension, bool hasMips, int colorSpace, int extra,
                            bool nonPowerOfTwo) const
{
    const GfxTextureSamplerSettings settings =
        MakeSamplerSettings(dimension, hasMips, colorSpace, extra, nonPowerOfTwo);
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetTextureParams(textureID, settings);
}

void TextureSettings::AdjustFilterForRenderTextureFormat(int renderTextureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool half = renderTextureFormat == 2 || renderTextureFormat == 13 || renderTextureFormat == 15;
    const bool full = renderTextureFormat == 11 || renderTextureFormat == 12 || renderTextureFormat == 14;
    if ((half && !caps.hasHalfFloatTextureFiltering) || (full && !caps.hasFloatTextureFiltering) ||
        (renderTextureFormat == 1 && !caps.hasNativeDepthTexture))
        m_FilterMode = kTexFilterNearest;
}
