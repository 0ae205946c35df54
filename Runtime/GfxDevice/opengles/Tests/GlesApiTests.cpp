#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
TEST(GlesExtensionList, FindsWholeNamesAnywhereInTheList)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"GL_OES_texture_3D GL_EXT_foo", "GL_OES_texture_3D", true},
        {"GL_EXT_foo GL_OES_texture_3D", "GL_OES_texture_3D", true},
        // A longer name first must not hide the exact entry after it.
        {"GL_OES_texture_3D_extra GL_OES_texture_3D", "GL_OES_texture_3D", true},
        {"GL_OES_texture_3D_extra", "GL_OES_texture_3D", false},
        // A name that ends another entry is not that entry.
        {"GL_X_GL_OES_texture_3D", "GL_OES_texture_3D", false},
        {"GL_OES_texture", "GL_OES_texture_3D", false},
        {"", "GL_OES_texture_3D", false},
        {nullptr, "GL_OES_texture_3D", false},
        {"GL_A ", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, GlesExtensionListHasName(c.list, c.name))
            << (c.list ? c.list : "null") << " / " << c.name;
}

TEST(GlesContextLevels, VersionsAndTexts)
{
    EXPECT_EQ(2, GetGLContextLevelInfo(kGLLevelES20).major);
    EXPECT_EQ(0xE3u, GetGLContextLevelInfo(kGLLevelES20).shaderCaps);
    EXPECT_EQ(1, GetGLContextLevelInfo(kGLLevelES31AEP).minor);
    EXPECT_EQ(0x23FFFFu, GetGLContextLevelInfo(kGLLevelGL45).shaderCaps);
    EXPECT_EQ(0, GetGLContextLevelInfo(static_cast<GLContextLevel>(99)).major);
    EXPECT_STREQ(" <OpenGL ES 3.0>", GetGLContextLevelText(kGLLevelES30));
    EXPECT_STREQ(" <OpenGL 4.5>", GetGLContextLevelText(kGLLevelGL45));
    EXPECT_STREQ(" <OpenGL>", GetGLContextLevelText(static_cast<GLContextLevel>(40)));
    EXPECT_STREQ("Unknown error", GetGLErrorText(0x1234));
}

TEST(GlesContext, RunsAtThePinnedLevelWithItsEntryPoints)
{
    GlesApi& api = GetGlesTestDevice().GetApi();
    const GLContextLevel level = GetGlesTestLevel();
    const GLContextLevelInfo& info = GetGLContextLevelInfo(level);
    char expected[32];
    std::snprintf(expected, sizeof(expected), IsGLESLevel(level) ? "OpenGL ES %d.%d" : "%d.%d", info.major,
                  info.minor);
    EXPECT_NE(nullptr, std::strstr(api.GetDriverString(2), expected)) << api.GetDriverString(2);
    EXPECT_STREQ("", api.GetDriverString(4));
    EXPECT_NE(nullptr, api.glDrawArrays);
    // Extension entry points resolve too (dlsym would miss them).
    EXPECT_NE(nullptr, api.glDebugMessageInsert);
    EXPECT_TRUE(api.HasExtension("GL_KHR_debug"));
    EXPECT_FALSE(api.HasExtension("GL_KHR_debu"));
    EXPECT_FALSE(api.HasExtension("GL_VELMO_no_such_extension"));
    const std::string all = api.GetExtensionString();
    EXPECT_TRUE(GlesExtensionListHasName(all.c_str() + (all[0] == ' ' ? 1 : 0), "GL_KHR_debug"));
}

TEST(GlesContext, CheckErrorsReportsEachPendingErrorThenStops)
{
    GlesApi& api = GetGlesTestDevice().GetApi();
    EXPECT_TRUE(api.CheckErrors(nullptr, "", 0));
    {
        LogCapture capture;
        api.glBindBuffer(0x1234, 0); // GL_INVALID_ENUM
        EXPECT_FALSE(api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "file.cpp", 7));
        EXPECT_TRUE(capture.Has("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range",
                                kLogModeAssert));
    }
    EXPECT_TRUE(api.CheckErrors(nullptr, "", 0));
}

// Calls that change nothing never reach GL; the counts tell issued from skipped ones.
TEST(GlesContext, RedundantStateCallsAreSkippedAndCounted)
{
    GfxDeviceGLES& device = GetGlesTestDevice();
    GlesApi& api = device.GetApi();
    struct Step
    {
        const char* what;
        std::function<void()> call;
        bool issued;
    };
    const Step steps[] = {
        {"first clear colour", [&] { api.ClearColor(0.25f, 0.5f, 0.75f, 1.0f); }, true},
        {"same clear colour", [&] { api.ClearColor(0.25f, 0.5f, 0.75f, 1.0f); }, false},
        {"other clear colour", [&] { api.ClearColor(0.0f, 0.5f, 0.75f, 1.0f); }, true},
        {"depth test on after invalidation", [&] { api.SetCapability(GL_DEPTH_TEST, true); }, false},
        {"blend on", [&] { api.SetCapability(GL_BLEND, true); }, true},
        {"blend on again", [&] { api.SetCapability(GL_BLEND, true); }, false},
        {"blend off", [&] { api.SetCapability(GL_BLEND, false); }, true},
        {"same viewport", [&] { api.Viewport(0, 0, kGlesTestSize, kGlesTestSize); }, false},
        {"smaller viewport", [&] { api.Viewport(0, 0, 8, 8); }, true},
        {"viewport back", [&] { api.Viewport(0, 0, kGlesTestSize, kGlesTestSize); }, true},
        {"program 0", [&] { api.UseProgram(0); }, true},
        {"program 0 again", [&] { api.UseProgram(0); }, false},
        {"array buffer 0", [&] { api.BindBuffer(GL_ARRAY_BUFFER, 0); }, true},
        {"array buffer 0 again", [&] { api.BindBuffer(GL_ARRAY_BUFFER, 0); }, false},
        {"depth mask off after invalidation", [&] { api.DepthMask(false); }, false},
        {"colour mask all again", [&] { api.ColorMask(true, true, true, true); }, false},
    };
    device.InvalidateState();
    for (const Step& step : steps)
    {
        const uint64_t skipped = api.GetSkippedCallCount();
        const uint64_t issued = api.GetIssuedCallCount();
        step.call();
        EXPECT_EQ(step.issued ? issued + 1 : issued, api.GetIssuedCallCount()) << step.what;
        EXPECT_EQ(step.issued ? skipped : skipped + 1, api.GetSkippedCallCount()) << step.what;
    }
    // The cache matches GL itself.
    GLint color[4] = {};
    api.glGetIntegerv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_EQ(0, color[0]);
    EXPECT_GT(color[2], color[1]);
    EXPECT_FALSE(api.glIsEnabled(GL_BLEND));
    GLint viewport[4] = {};
    api.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(kGlesTestSize, viewport[2]);
}
} // namespace
