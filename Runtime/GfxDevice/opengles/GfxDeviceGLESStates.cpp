// The OpenGL ES device's fixed-function state: state objects made once per descriptor and compared by
// pointer, the GL calls of a state change limited to what differs from the current state object, the
// front-face rule and the reset that makes the neutral states current.
#include <algorithm>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
GLboolean Channel(uint8_t mask, int bit)
{
    return (mask >> bit) & 1 ? GL_TRUE : GL_FALSE;
}

bool SameFactors(const GlesBlendTargetGL& a, const GlesBlendTargetGL& b)
{
    return a.srcColor == b.srcColor && a.dstColor == b.dstColor && a.srcAlpha == b.srcAlpha &&
           a.dstAlpha == b.dstAlpha;
}
bool SameEquations(const GlesBlendTargetGL& a, const GlesBlendTargetGL& b)
{
    return a.colorEquation == b.colorEquation && a.alphaEquation == b.alphaEquation;
}
} // namespace

const GfxBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendDesc& desc)
{
    return m_States.Find(desc);
}
const GfxDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthDesc& desc)
{
    return m_States.Find(desc);
}
const GfxStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilDesc& desc)
{
    return m_States.Find(desc);
}
const GfxRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterDesc& desc)
{
    return m_States.Find(desc);
}

void GfxDeviceGLES::ResetStateObjects()
{
    m_DefaultDepth = m_States.Find(DefaultDepthDesc());
    GfxBlendDesc noWrites = NeutralBlendDesc();
    for (GfxBlendTarget& target : noWrites.targets)
        target.writeMask = 0;
    m_NoColorWrites = m_States.Find(noWrites);
    // The GL state the reset left behind is what these objects describe; culling follows the raster state
    // the reset makes current (culling off: the device draws both windings until a raster state says so).
    m_CurrentBlend = m_States.Find(NeutralBlendDesc());
    m_CurrentDepth = m_DefaultDepth;
    m_CurrentStencil = m_States.Find(NeutralStencilDesc());
    m_CurrentStencilRef = -1;
    GfxRasterDesc raster = NeutralRasterDesc();
    raster.cullMode = kGfxCullOff;
    m_CurrentRaster = m_States.Find(raster);

    m_Api.SetCapability(GL_BLEND, false);
    m_Api.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    m_Api.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    m_Api.ColorMask(true, true, true, true);
    m_Api.SetCapability(GL_SAMPLE_ALPHA_TO_COVERAGE, false);
    m_Api.SetCapability(GL_DEPTH_TEST, true);
    m_Api.DepthFunc(GL_ALWAYS);
    m_Api.DepthMask(false);
    m_Api.SetCapability(GL_STENCIL_TEST, false);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        m_Api.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        m_Api.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    m_Api.glStencilMask(255);
    // Sampler objects bound by earlier code no longer override the textures' own sampling.
    if (m_Level != kGLLevelES20 && m_Api.glBindSampler != nullptr)
        for (int unit = 0; unit < std::min(GetGraphicsCaps().maxTexUnits, 32); ++unit)
            m_Api.glBindSampler(static_cast<GLuint>(unit), 0);
    m_Api.SetCapability(GL_CULL_FACE, false);
    m_Api.glPolygonOffset(0.0f, 0.0f);
    m_Api.SetCapability(GL_POLYGON_OFFSET_FILL, false);
    ApplyFrontFace();
}

void GfxDeviceGLES::ApplyFrontFace()
{
    m_Api.glFrontFace(GetBackfaceMode() == m_InvertCulling ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetBackfaceMode(bool backface)
{
    if (backface == GetBackfaceMode())
        return;
    GfxDevice::SetBackfaceMode(backface);
    ApplyFrontFace();
}

void GfxDeviceGLES::SetInvertCulling(uint32_t invert)
{
    if ((invert != 0) == m_InvertCulling)
        return;
    GfxDevice::SetInvertCulling(invert);
    ApplyFrontFace();
}

void GfxDeviceGLES::SetBlendState(const GfxBlendState* state)
{
    if (state == nullptr)
        return;
    const GlesBlendState* next = static_cast<const GlesBlendState*>(state);
    if (next->desc.targets[0].writeMask == 0)
        next = m_NoColorWrites;
    const GlesBlendState* previous = m_CurrentBlend;
    if (next == previous)
        return;
    m_CurrentBlend = next;
    // After a clear forced its write masks there is no previous object: everything is sent.
    const bool wasBlending = previous != nullptr && previous->blending;
    const bool separate = next->desc.separateTargets != 0 && m_Api.glBlendFuncSeparatei != nullptr;
    const bool separateChanged =
        previous == nullptr || previous->desc.separateTargets != next->desc.separateTargets;
    const int count = separate ? std::max(1, GetActiveRenderTargetCount()) : 1;
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int i = 0; i < count; ++i)
    {
        const GfxBlendTarget& target = next->desc.targets[i];
        const GlesBlendTargetGL& gl = next->targets[i];
        if (separateChanged || previous->desc.targets[i].writeMask != target.writeMask)
        {
            if (separate)
                m_Api.glColorMaski(i, Channel(target.writeMask, 3), Channel(target.writeMask, 2),
                                   Channel(target.writeMask, 1), Channel(target.writeMask, 0));
            else
                m_Api.ColorMask(target.writeMask & 8, target.writeMask & 4, target.writeMask & 2,
                                target.writeMask & 1);
        }
        if (!next->blending)
            continue;
        const bool unchanged = wasBlending && !separateChanged;
        if (!unchanged || !SameFactors(previous->targets[i], gl))
        {
            if (separate)
                m_Api.glBlendFuncSeparatei(i, gl.srcColor, gl.dstColor, gl.srcAlpha, gl.dstAlpha);
            else
                m_Api.glBlendFuncSeparate(gl.srcColor, gl.dstColor, gl.srcAlpha, gl.dstAlpha);
        }
        if (unchanged && SameEquations(previous->targets[i], gl))
            continue;
        if ((gl.flags & kGlesBlendMinMax) && !caps.hasBlendMinMax)
            continue;
        if (gl.flags & kGlesBlendAdvanced)
        {
            if (!caps.hasBlendAdvanced)
                continue;
            if (separate)
                m_Api.glBlendEquationi(i, gl.colorEquation);
            else
                m_Api.glBlendEquation(gl.colorEquation);
        }
        else if (separate)
            m_Api.glBlendEquationSeparatei(i, gl.colorEquation, gl.alphaEquation);
        else
            m_Api.glBlendEquationSeparate(gl.colorEquation, gl.alphaEquation);
    }
    m_Api.SetCapability(GL_BLEND, next->blending);
    m_Api.SetCapability(GL_SAMPLE_ALPHA_TO_COVERAGE, next->desc.alphaToMask != 0);
}

void GfxDeviceGLES::SetDepthState(const GfxDepthState* state)
{
    if (state == nullptr)
        return;
    const GlesDepthState* next = static_cast<const GlesDepthState*>(state);
    const GlesDepthState* previous = m_CurrentDepth;
    if (next == previous)
        return;
    m_CurrentDepth = next;
    // Depth testing stays on: "disabled" runs as GL_ALWAYS.
    if (previous == nullptr || previous->function != next->function)
        m_Api.DepthFunc(next->function);
    if (previous == nullptr || previous->desc.depthWrite != next->desc.depthWrite)
        m_Api.DepthMask(next->desc.depthWrite != 0);
}

void GfxDeviceGLES::SetStencilState(const GfxStencilState* state, int32_t reference)
{
    if (state == nullptr)
        return;
    const GlesStencilState* next = static_cast<const GlesStencilState*>(state);
    if (next == m_CurrentStencil && reference == m_CurrentStencilRef)
        return;
    m_CurrentStencil = next;
    m_CurrentStencilRef = reference;
    m_Api.SetCapability(GL_STENCIL_TEST, next->desc.enabled != 0);
    const GLuint readMask = next->desc.readMask;
    m_Api.glStencilFuncSeparate(GL_FRONT, next->front.function, reference, readMask);
    m_Api.glStencilOpSeparate(GL_FRONT, next->front.fail, next->front.depthFail, next->front.pass);
    m_Api.glStencilFuncSeparate(GL_BACK, next->back.function, reference, readMask);
    m_Api.glStencilOpSeparate(GL_BACK, next->back.fail, next->back.depthFail, next->back.pass);
    m_Api.glStencilMask(next->desc.writeMask);
}

void GfxDeviceGLES::SetRasterState(const GfxRasterState* state)
{
    const GlesRasterState* next =
        state != nullptr ? static_cast<const GlesRasterState*>(state) : m_RequestedRaster;
    if (next == nullptr)
        return;
    m_RequestedRaster = next;
    float bias = 0.0f, slopeBias = 0.0f;
    GetGlobalDepthBias(bias, slopeBias);
    if (bias != 0.0f || slopeBias != 0.0f)
    {
        GfxRasterDesc desc = next->desc;
        desc.depthBias = static_cast<int32_t>(bias + static_cast<float>(next->desc.depthBias));
        desc.slopeScaledDepthBias = slopeBias + next->desc.slopeScaledDepthBias;
        next = m_States.Find(desc);
    }
    if (m_ForceCullMode != kGfxCullUnknown && next->desc.cullMode != m_ForceCullMode)
    {
        GfxRasterDesc desc = next->desc;
        desc.cullMode = m_ForceCullMode;
        next = m_States.Find(desc);
    }
    const GlesRasterState* previous = m_CurrentRaster;
    if (next == previous)
        return;
    m_CurrentRaster = next;
    const int32_t cull = next->desc.cullMode;
    if (previous == nullptr || previous->desc.cullMode != cull)
    {
        const bool culling = cull == kGfxCullFront || cull == kGfxCullBack;
        if (culling)
            m_Api.CullFace(cull == kGfxCullFront ? GL_FRONT : GL_BACK);
        m_Api.SetCapability(GL_CULL_FACE, culling);
    }
    if (GetGraphicsCaps().gles.hasDepthClamp &&
        (previous == nullptr || previous->desc.depthClip != next->desc.depthClip))
        m_Api.SetCapability(GL_DEPTH_CLAMP_EXT, next->desc.depthClip == 0);
    if (previous == nullptr || previous->desc.depthBias != next->desc.depthBias ||
        previous->desc.slopeScaledDepthBias != next->desc.slopeScaledDepthBias)
    {
        m_Api.glPolygonOffset(next->desc.slopeScaledDepthBias, static_cast<float>(next->desc.depthBias));
        m_Api.SetCapability(GL_POLYGON_OFFSET_FILL,
                            next->desc.depthBias != 0 || next->desc.slopeScaledDepthBias != 0.0f);
    }
}

void GfxDeviceGLES::SetForceCullMode(int32_t mode)
{
    if (mode == m_ForceCullMode)
        return;
    GfxDevice::SetForceCullMode(mode);
    SetRasterState(m_RequestedRaster);
}
