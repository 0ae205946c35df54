// Single-pass stereo state of the device: per-eye matrices and viewports, and the mode switch.
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

void GfxDevice::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    const int slot = GfxStereoMatrixSlot(kind);
    if (slot < 0)
    {
        ErrorString(kGfxStereoSetUnsupported);
        return;
    }
    // The mono eye writes both eyes' views while stereo is on.
    if (eye == 2 && kind == kGfxStereoView && m_Stereo.enabled)
    {
        SetStereoMatrix(0, kind, matrix);
        SetStereoMatrix(1, kind, matrix);
        return;
    }
    GfxStereoEye& target = m_Stereo.eyes[GfxStereoSupport::EyeSlot(eye)];
    target.matrices[slot] = matrix;
    if (kind == kGfxStereoProjection)
    {
        target.deviceProjection = matrix;
        CalculateDeviceProjectionMatrix(target.deviceProjection, m_ClipDepthMinusOneToOne, m_InvertProjection);
    }
    if (kind == kGfxStereoView || kind == kGfxStereoProjection)
    {
        const Matrix4x4f& view = target.matrices[1];
        // A singular view has no inverse: the zero matrix stands for it.
        if (!Matrix4x4f::Invert_General3D(view, target.inverseView))
            memset(target.inverseView.GetPtr(), 0, sizeof(float) * 16);
        MultiplyMatrices4x4(target.deviceProjection, view, target.viewProjection);
    }
}

bool GfxDevice::GetStereoMatrixForEye(int32_t eye, int32_t kind, Matrix4x4f& out) const
{
    const int slot = GfxStereoMatrixSlot(kind);
    if (slot < 0)
    {
        ErrorString(kGfxStereoGetUnsupported);
        return false;
    }
    out = m_Stereo.eyes[GfxStereoSupport::EyeSlot(eye)].matrices[slot];
    return true;
}

void GfxDevice::SetStereoViewport(int32_t eye, const GfxRect& viewport)
{
    const int slot = GfxStereoSupport::EyeSlot(eye);
    m_Stereo.viewports[slot] = viewport;
    if (m_SinglePassStereo == 1 && m_Stereo.currentEye == slot)
        ApplyStereoViewport(viewport);
}

void GfxDevice::SetStereoViewports(const GfxRect& left, const GfxRect& right)
{
    m_Stereo.viewports[0] = left;
    m_Stereo.viewports[1] = right;
    if (m_SinglePassStereo == 1 && m_Stereo.currentEye != 2)
        ApplyStereoViewport(m_Stereo.viewports[m_Stereo.currentEye]);
}

void GfxDevice::SetSinglePassStereo(uint32_t mode)
{
    if (mode == m_SinglePassStereo)
        return;
    if (mode == 1 || (mode == 0 && m_SinglePassStereo == 1))
        ApplyStereoViewport(m_Stereo.viewports[0]);
    m_Stereo.currentEye = mode == 0 ? 2 : 0;
    m_SinglePassStereo = mode;
    m_StateDirty = true;
}

void GfxDevice::SaveStereoConstants()
{
    m_Stereo.saved[0] = m_Stereo.eyes[0];
    m_Stereo.saved[1] = m_Stereo.eyes[1];
    m_Stereo.hasSaved = true;
}

void GfxDevice::RestoreStereoConstants()
{
    if (!m_Stereo.hasSaved)
        return;
    m_Stereo.eyes[0] = m_Stereo.saved[0];
    m_Stereo.eyes[1] = m_Stereo.saved[1];
    m_Stereo.hasSaved = false;
}
