#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesStateObjects.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
constexpr std::array<uint8_t, 4> kRed = {255, 0, 0, 255};
constexpr std::array<uint8_t, 4> kBlue = {0, 0, 255, 255};

TEST(GlesStateTranslation, EngineValuesMapToGLEnums)
{
    EXPECT_EQ(GLenum(GL_ALWAYS), GlesCompareFunction(kGfxCompareDisabled));
    EXPECT_EQ(GLenum(GL_GEQUAL), GlesCompareFunction(kGfxCompareGreaterEqual));
    EXPECT_EQ(GLenum(GL_ALWAYS), GlesCompareFunction(200));
    EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_ALPHA), GlesBlendFactor(kGfxBlendOneMinusSrcAlpha));
    EXPECT_EQ(GLenum(GL_DECR_WRAP), GlesStencilOperation(7));
    EXPECT_EQ(GLenum(GL_KEEP), GlesStencilOperation(8));

    struct Case
    {
        uint8_t operation;
        GLenum equation;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, GL_FUNC_ADD, 0},
        {2, GL_FUNC_REVERSE_SUBTRACT, 0},
        {3, GL_MIN, kGlesBlendMinMax},
        {4, GL_MAX, kGlesBlendMinMax},
        {9, GL_FUNC_ADD, 0} /* logic operation */,
        {21, GL_MULTIPLY_KHR, kGlesBlendAdvanced},
        {35, GL_HSL_LUMINOSITY_KHR, kGlesBlendAdvanced},
        {36, GL_FUNC_ADD, 0},
    };
    for (const Case& c : cases)
    {
        GfxBlendDesc desc;
        desc.targets[1].colorOp = c.operation;
        const GlesBlendState state = TranslateBlendState(desc);
        EXPECT_EQ(c.equation, state.targets[1].colorEquation) << int(c.operation);
        EXPECT_EQ(c.flags, state.targets[1].flags) << int(c.operation);
        EXPECT_EQ(c.equation != GL_FUNC_ADD, state.blending) << int(c.operation);
    }
    GfxBlendDesc separate;
    separate.separateTargets = 1;
    EXPECT_TRUE(TranslateBlendState(separate).blending);
    EXPECT_FALSE(TranslateBlendState(GfxBlendDesc()).blending);

    GfxStencilDesc stencil;
    stencil.frontFunc = kGfxCompareEqual;
    stencil.frontPass = 2;
    stencil.backFail = 6;
    const GlesStencilState translated = TranslateStencilState(stencil);
    EXPECT_EQ(GLenum(GL_EQUAL), translated.front.function);
    EXPECT_EQ(GLenum(GL_REPLACE), translated.front.pass);
    EXPECT_EQ(GLenum(GL_INCR_WRAP), translated.back.fail);
    EXPECT_EQ(GLenum(GL_ALWAYS), translated.back.function);
}

// Clear to blue, then the caller's states, then the red triangle; the back buffer's pixels afterwards.
class GlesStateObjectTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    GlslProgramGLES program{device.GetApi()};

    void SetUp() override
    {
        ASSERT_TRUE(program.Create(ReadSolidRedShader().c_str(), "SolidRed"));
        device.InvalidateState();
    }
    void TearDown() override
    {
        device.SetForceCullMode(kGfxCullUnknown);
        device.SetGlobalDepthBias(0.0f, 0.0f);
        device.SetBackfaceMode(false);
        device.SetInvertCulling(0);
        device.InvalidateState();
    }

    template <class SetStates> std::vector<uint8_t> Draw(SetStates setStates)
    {
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        setStates();
        DrawTriangle(device, &program, false);
        return ReadBackBuffer(device);
    }
    int RedPixels(const std::vector<uint8_t>& pixels) { return CountGlesPixels(pixels, kRed); }
    const GfxRasterState* Raster(int32_t cull, int32_t bias = 0, float slope = 0.0f)
    {
        GfxRasterDesc desc;
        desc.cullMode = cull;
        desc.depthBias = bias;
        desc.slopeScaledDepthBias = slope;
        return device.CreateRasterState(desc);
    }
    const GfxDepthState* Depth(uint8_t compare, uint8_t write = 1)
    {
        GfxDepthDesc desc;
        desc.depthFunc = compare;
        desc.depthWrite = write;
        return device.CreateDepthState(desc);
    }
};

TEST_F(GlesStateObjectTest, EqualDescriptorsShareOneObjectAndResettingItCostsNothing)
{
    GfxBlendDesc additive;
    additive.targets[0].dstColor = kGfxBlendOne;
    const GfxBlendState* blend = device.CreateBlendState(additive);
    EXPECT_EQ(blend, device.CreateBlendState(additive));
    EXPECT_EQ(Depth(kGfxCompareLess), Depth(kGfxCompareLess));
    EXPECT_NE(Depth(kGfxCompareLess), Depth(kGfxCompareLess, 0));

    GlesApi& api = device.GetApi();
    const GfxDepthState* depth = Depth(kGfxCompareGreater);
    const GfxRasterState* raster = Raster(kGfxCullFront, 1, 0.5f);
    GfxStencilDesc stencilDesc;
    stencilDesc.enabled = 1;
    const GfxStencilState* stencil = device.CreateStencilState(stencilDesc);
    device.SetBlendState(blend);
    device.SetDepthState(depth);
    device.SetRasterState(raster);
    device.SetStencilState(stencil, 3);
    api.ResetCallCounts();
    device.SetBlendState(blend);
    device.SetDepthState(depth);
    device.SetRasterState(raster);
    device.SetStencilState(stencil, 3);
    EXPECT_EQ(0u, api.GetIssuedCallCount() + api.GetSkippedCallCount());
    // A new reference applies the same object again.
    device.SetStencilState(stencil, 4);
    EXPECT_EQ(1u, api.GetIssuedCallCount() + api.GetSkippedCallCount());

    // After a reset the neutral blend state is current already.
    device.InvalidateState();
    api.ResetCallCounts();
    device.SetBlendState(device.CreateBlendState(GfxBlendDesc()));
    EXPECT_EQ(0u, api.GetIssuedCallCount() + api.GetSkippedCallCount());
}

TEST_F(GlesStateObjectTest, CullingFollowsStateForcedModeAndFrontFaceRule)
{
    // The triangle winds counter-clockwise on screen; front faces are clockwise while the backface mode
    // and the invert-culling flag agree.
    EXPECT_EQ(0, RedPixels(Draw([&] { device.SetRasterState(Raster(kGfxCullBack)); })));
    EXPECT_EQ(kGlesTrianglePixels, RedPixels(Draw([&] { device.SetRasterState(Raster(kGfxCullFront)); })));
    EXPECT_EQ(kGlesTrianglePixels, RedPixels(Draw(
                                       [&]
                                       {
                                           device.SetRasterState(Raster(kGfxCullBack));
                                           device.SetBackfaceMode(true);
                                       })));
    // Both on: clockwise fronts again.
    EXPECT_EQ(0, RedPixels(Draw([&] { device.SetInvertCulling(1); })));

    device.SetBackfaceMode(false);
    device.SetInvertCulling(0);
    EXPECT_EQ(kGlesTrianglePixels, RedPixels(Draw(
                                       [&]
                                       {
                                           device.SetRasterState(Raster(kGfxCullBack));
                                           device.SetForceCullMode(kGfxCullOff);
                                       })));
    EXPECT_EQ(kGfxCullOff, device.GetCurrentRasterState()->desc.cullMode);
    // Removing the forced mode restores the state's own at once.
    EXPECT_EQ(0, RedPixels(Draw([&] { device.SetForceCullMode(kGfxCullUnknown); })));
    EXPECT_EQ(kGfxCullBack, device.GetCurrentRasterState()->desc.cullMode);
}

TEST_F(GlesStateObjectTest, GlobalDepthBiasAddsToTheStateTruncated)
{
    device.SetGlobalDepthBias(1.5f, 0.25f);
    device.SetRasterState(Raster(kGfxCullOff, 2, 1.0f));
    EXPECT_EQ(3, device.GetCurrentRasterState()->desc.depthBias);
    EXPECT_FLOAT_EQ(1.25f, device.GetCurrentRasterState()->desc.slopeScaledDepthBias);
    GLint units = 0;
    device.GetApi().glGetIntegerv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(3, units);
    EXPECT_EQ(GL_TRUE, device.GetApi().glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(GlesStateObjectTest, DepthCompareAgainstClearedDepth)
{
    // The triangle lies at depth 0.5 against a cleared 1.0; compare 0 still tests, as GL_ALWAYS.
    struct Case
    {
        uint8_t compare;
        int red;
    };
    for (const Case& c : {Case{kGfxCompareLess, kGlesTrianglePixels}, Case{kGfxCompareGreater, 0},
                          Case{kGfxCompareDisabled, kGlesTrianglePixels}, Case{kGfxCompareNever, 0}})
        EXPECT_EQ(c.red, RedPixels(Draw([&] { device.SetDepthState(Depth(c.compare)); }))) << int(c.compare);
    // The triangle wrote 0.5 with writes on; a second triangle at the same depth fails GL_LESS.
    device.SetDepthState(Depth(kGfxCompareLess));
    DrawTriangle(device, &program, false);
    device.SetBlendState(device.CreateBlendState(GfxBlendDesc()));
    EXPECT_EQ(kGlesTrianglePixels, RedPixels(ReadBackBuffer(device)));
}

TEST_F(GlesStateObjectTest, BlendStatesChangeWhatTheTriangleWrites)
{
    GfxBlendDesc noWrites;
    noWrites.targets[0].writeMask = 0;
    EXPECT_EQ(0, RedPixels(Draw([&] { device.SetBlendState(device.CreateBlendState(noWrites)); })));
    EXPECT_EQ(kGlesTrianglePixels + 2080, CountGlesPixels(ReadBackBuffer(device), kBlue));

    // Destination minus source over blue: (0, 0, 1, 1) - (1, 0, 0, 1).
    GfxBlendDesc reverse;
    reverse.targets[0].dstColor = reverse.targets[0].dstAlpha = kGfxBlendOne;
    reverse.targets[0].colorOp = reverse.targets[0].alphaOp = 2;
    const std::vector<uint8_t> pixels = Draw([&] { device.SetBlendState(device.CreateBlendState(reverse)); });
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(pixels, {0, 0, 255, 0}));

    // Red only: the blue clear stays under the red write.
    GfxBlendDesc redOnly;
    redOnly.targets[0].writeMask = 8;
    EXPECT_EQ(kGlesTrianglePixels,
              CountGlesPixels(Draw([&] { device.SetBlendState(device.CreateBlendState(redOnly)); }),
                              {255, 0, 255, 255}));
    // The clear forced full writes; the neutral state is applied whole again.
    EXPECT_EQ(kGlesTrianglePixels,
              RedPixels(Draw([&] { device.SetBlendState(device.CreateBlendState(GfxBlendDesc())); })));
}

TEST_F(GlesStateObjectTest, StencilReferenceSelectsWhereTheTriangleDraws)
{
    GLint type = GL_NONE;
    device.GetApi().glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_NONE)
        GTEST_SKIP() << "the back buffer has no stencil";
    GfxStencilDesc equal;
    equal.enabled = 1;
    equal.frontFunc = equal.backFunc = kGfxCompareEqual;
    const GfxStencilState* state = device.CreateStencilState(equal);
    EXPECT_EQ(0, RedPixels(Draw([&] { device.SetStencilState(state, 1); })));
    EXPECT_EQ(kGlesTrianglePixels, RedPixels(Draw([&] { device.SetStencilState(state, 0); })));
}
} // namespace
