#pragma once
// Fixed-function state objects of the OpenGL ES device: each keeps its device-independent descriptor and
// the GL values it translates to, made once per distinct descriptor. The sets own their entries for the
// device's life and never move them, so the device compares state objects by pointer.
#include <GLES3/gl32.h>
#include <cstdint>
#include <map>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GlesBlendTargetGL
{
    GLenum srcColor, dstColor, srcAlpha, dstAlpha;
    GLenum colorEquation, alphaEquation;
    uint32_t flags; // kGlesBlendMinMax, kGlesBlendAdvanced
};
enum : uint32_t
{
    kGlesBlendMinMax = 1,
    kGlesBlendAdvanced = 2,
};

struct GlesBlendState : GfxBlendState
{
    GlesBlendTargetGL targets[8];
    // Separate targets, or any target other than one/zero/one/zero with GL_FUNC_ADD.
    bool blending;
};
struct GlesDepthState : GfxDepthState
{
    GLenum function; // disabled runs as GL_ALWAYS: the depth test stays on
};
struct GlesStencilFaceGL
{
    GLenum function, pass, fail, depthFail;
};
struct GlesStencilState : GfxStencilState
{
    GlesStencilFaceGL front, back;
};
struct GlesRasterState : GfxRasterState
{
};

// The GL enum of an engine value; out-of-range values give the neutral entry (GL_ALWAYS, GL_ONE,
// GL_FUNC_ADD, GL_KEEP).
GLenum GlesCompareFunction(uint8_t function);
GLenum GlesBlendFactor(uint8_t factor);
GLenum GlesBlendEquation(uint8_t operation);
GLenum GlesStencilOperation(uint8_t operation);

GlesBlendState TranslateBlendState(const GfxBlendDesc& desc);
GlesDepthState TranslateDepthState(const GfxDepthDesc& desc);
GlesStencilState TranslateStencilState(const GfxStencilDesc& desc);

// The descriptors of the states a reset makes current: writes every channel with one/zero/add; depth
// compare disabled (GL_ALWAYS) without writes; stencil off with masks 255 comparing always; back-face
// culling without bias.
GfxBlendDesc NeutralBlendDesc();
GfxDepthDesc DefaultDepthDesc();
GfxStencilDesc NeutralStencilDesc();
GfxRasterDesc NeutralRasterDesc();

// The four sets: Find returns the entry of a descriptor, translating and inserting it on first use.
class GlesStateObjectSets
{
  public:
    const GlesBlendState* Find(const GfxBlendDesc& desc);
    const GlesDepthState* Find(const GfxDepthDesc& desc);
    const GlesStencilState* Find(const GfxStencilDesc& desc);
    const GlesRasterState* Find(const GfxRasterDesc& desc);
    size_t GetCount() const { return m_Blend.size() + m_Depth.size() + m_Stencil.size() + m_Raster.size(); }

  private:
    std::map<GfxBlendDesc, GlesBlendState, GfxDescLess<GfxBlendDesc>> m_Blend;
    std::map<GfxDepthDesc, GlesDepthState, GfxDescLess<GfxDepthDesc>> m_Depth;
    std::map<GfxStencilDesc, GlesStencilState, GfxDescLess<GfxStencilDesc>> m_Stencil;
    std::map<GfxRasterDesc, GlesRasterState, GfxDescLess<GfxRasterDesc>> m_Raster;
};
