#include "Runtime/GfxDevice/opengles/GlesStateObjects.h"

#include <GLES2/gl2ext.h>
#include <iterator>

namespace
{
const GLenum kCompareFunctions[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kBlendFactors[] = {GL_ZERO,
                                GL_ONE,
                                GL_DST_COLOR,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_SRC_ALPHA_SATURATE,
                                GL_ONE_MINUS_SRC_ALPHA};
// Operations 5 to 20 are logic operations, which OpenGL ES cannot blend with: they run as GL_FUNC_ADD.
constexpr uint8_t kFirstLogicOperation = 5;
constexpr uint8_t kFirstAdvancedOperation = 21;
const GLenum kBlendEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const GLenum kAdvancedEquations[] = {
    GL_MULTIPLY_KHR,   GL_SCREEN_KHR,    GL_OVERLAY_KHR,        GL_DARKEN_KHR,    GL_LIGHTEN_KHR,
    GL_COLORDODGE_KHR, GL_COLORBURN_KHR, GL_HARDLIGHT_KHR,      GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR,
    GL_EXCLUSION_KHR,  GL_HSL_HUE_KHR,   GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};
const GLenum kStencilOperations[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                     GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

template <size_t N> GLenum Lookup(const GLenum (&table)[N], uint8_t index, GLenum fallback)
{
    return index < N ? table[index] : fallback;
}

uint32_t EquationFlags(uint8_t operation)
{
    if (operation == 3 || operation == 4)
        return kGlesBlendMinMax;
    if (operation >= kFirstAdvancedOperation &&
        operation < kFirstAdvancedOperation + std::size(kAdvancedEquations))
        return kGlesBlendAdvanced;
    return 0;
}

GlesStencilFaceGL TranslateFace(uint8_t function, uint8_t pass, uint8_t fail, uint8_t depthFail)
{
    return {GlesCompareFunction(function), GlesStencilOperation(pass), GlesStencilOperation(fail),
            GlesStencilOperation(depthFail)};
}

template <class Map, class Desc, class Translate>
const auto* FindOrInsert(Map& map, const Desc& desc, Translate translate)
{
    auto found = map.find(desc);
    if (found == map.end())
        found = map.emplace(desc, translate(desc)).first;
    return &found->second;
}
} // namespace

GLenum GlesCompareFunction(uint8_t function)
{
    return Lookup(kCompareFunctions, function, GL_ALWAYS);
}
GLenum GlesBlendFactor(uint8_t factor)
{
    return Lookup(kBlendFactors, factor, GL_ONE);
}
GLenum GlesStencilOperation(uint8_t operation)
{
    return Lookup(kStencilOperations, operation, GL_KEEP);
}

GLenum GlesBlendEquation(uint8_t operation)
{
    if (operation < kFirstLogicOperation)
        return kBlendEquations[operation];
    if (operation >= kFirstAdvancedOperation)
        return Lookup(kAdvancedEquations, static_cast<uint8_t>(operation - kFirstAdvancedOperation),
                      GL_FUNC_ADD);
    return GL_FUNC_ADD;
}

GlesBlendState TranslateBlendState(const GfxBlendDesc& desc)
{
    GlesBlendState state{};
    state.desc = desc;
    state.blending = desc.separateTargets != 0;
    for (int i = 0; i < 8; ++i)
    {
        const GfxBlendTarget& in = desc.targets[i];
        GlesBlendTargetGL& out = state.targets[i];
        out = {GlesBlendFactor(in.srcColor),
               GlesBlendFactor(in.dstColor),
               GlesBlendFactor(in.srcAlpha),
               GlesBlendFactor(in.dstAlpha),
               GlesBlendEquation(in.colorOp),
               GlesBlendEquation(in.alphaOp),
               EquationFlags(in.colorOp) | EquationFlags(in.alphaOp)};
        if (out.srcColor != GL_ONE || out.dstColor != GL_ZERO || out.srcAlpha != GL_ONE ||
            out.dstAlpha != GL_ZERO || out.colorEquation != GL_FUNC_ADD || out.alphaEquation != GL_FUNC_ADD)
            state.blending = true;
    }
    return state;
}

GlesDepthState TranslateDepthState(const GfxDepthDesc& desc)
{
    GlesDepthState state{};
    state.desc = desc;
    state.function = GlesCompareFunction(desc.depthFunc);
    return state;
}

GlesStencilState TranslateStencilState(const GfxStencilDesc& desc)
{
    GlesStencilState state{};
    state.desc = desc;
    state.front = TranslateFace(desc.frontFunc, desc.frontPass, desc.frontFail, desc.frontDepthFail);
    state.back = TranslateFace(desc.backFunc, desc.backPass, desc.backFail, desc.backDepthFail);
    return state;
}

GfxBlendDesc NeutralBlendDesc()
{
    return GfxBlendDesc();
}

GfxDepthDesc DefaultDepthDesc()
{
    GfxDepthDesc desc;
    desc.depthWrite = 0;
    desc.depthFunc = kGfxCompareDisabled;
    return desc;
}

GfxStencilDesc NeutralStencilDesc()
{
    return GfxStencilDesc();
}
GfxRasterDesc NeutralRasterDesc()
{
    return GfxRasterDesc();
}

const GlesBlendState* GlesStateObjectSets::Find(const GfxBlendDesc& desc)
{
    return FindOrInsert(m_Blend, desc, TranslateBlendState);
}
const GlesDepthState* GlesStateObjectSets::Find(const GfxDepthDesc& desc)
{
    return FindOrInsert(m_Depth, desc, TranslateDepthState);
}
const GlesStencilState* GlesStateObjectSets::Find(const GfxStencilDesc& desc)
{
    return FindOrInsert(m_Stencil, desc, TranslateStencilState);
}
const GlesRasterState* GlesStateObjectSets::Find(const GfxRasterDesc& desc)
{
    return FindOrInsert(m_Raster, desc, [](const GfxRasterDesc& d) { return GlesRasterState{{d}}; });
}
