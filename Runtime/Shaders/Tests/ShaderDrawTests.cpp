// Writer-compiled shaders drawn on Mesa through the OpenGL ES back end, directly and through the rendering
// thread: the triangle of the back end's tests must cover exactly its pixels in the colour the pass's values
// give.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/ShaderGlesTestSupport.h"

namespace
{
using namespace shader_test;

class ShaderDrawTest : public ::testing::TestWithParam<int>
{
  protected:
    static void SetUpTestSuite() { CreateSharedPassContext(); }
    static void TearDownTestSuite() { DestroySharedPassContext(); }
    void SetUp() override
    {
        m_Device = StartGlesDevice(GetParam());
        if (m_Device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device";
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            StopGlesDevice();
    }
    GfxDevice* m_Device = nullptr;
};

struct PassApplication
{
    ShaderLabPass* pass;
    const ShaderPropertySheet* sheet;
    int channelMask = 0;
};

void ApplyPassOf(GfxDevice& device, void* context)
{
    PassApplication& application = *static_cast<PassApplication*>(context);
    application.channelMask = application.pass->ApplyPass(device, application.sheet, *gSharedPassContext);
}

TEST_P(ShaderDrawTest, UnlitColorDrawsTheTriangleInTheSheetsColour)
{
    auto built = BuildBuiltinShader("Unlit-Color.shader");
    ASSERT_NE(nullptr, built->shader);
    ASSERT_EQ(1u, built->shader->subShaders.size());
    ShaderLabPass* pass = built->shader->subShaders[0]->passes.at(0).get();
    ShaderPropertySheet sheet(kMemShader, built->shader->defaults);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    sheet.SetVector(FastPropertyName("_Color"), green, kShaderPropFlagColor);
    PassApplication application{pass, &sheet};
    const std::vector<uint8_t> pixels = DrawTriangleFrame(*m_Device, &ApplyPassOf, &application);
    EXPECT_EQ(1, application.channelMask & 1);
    EXPECT_EQ(kTrianglePixels, CountPixels(pixels, {0, 255, 0, 255}));
    EXPECT_EQ(kClearPixels, CountPixels(pixels, {0, 0, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ShaderDrawTest,
                         ::testing::Values(kGfxThreadingModeDirect, kGfxThreadingModeThreaded),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == kGfxThreadingModeDirect ? std::string("Direct")
                                                                          : std::string("Threaded");
                         });
} // namespace
