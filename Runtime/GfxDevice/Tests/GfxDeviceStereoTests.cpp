// Single-pass stereo state: per-eye matrices and viewports, the mode switch and the saved block, on the
// device and through the client with and without a rendering thread.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/Tests/GfxTestMatrices.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
void ExpectMatrix(const Matrix4x4f& expected, const Matrix4x4f& actual)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], actual[i]) << i;
}

TEST(GfxDeviceStereo, MatricesPerEyeAndUnsupportedKinds)
{
    GfxDevice device(kMemGfxDevice);
    const Matrix4x4f left = gfx_test::Translation(-0.5f, 0, 0), right = gfx_test::Translation(0.5f, 0, 0);
    device.SetStereoMatrix(0, kGfxStereoView, left);
    device.SetStereoMatrix(1, kGfxStereoView, right);
    Matrix4x4f out;
    ASSERT_TRUE(device.GetStereoMatrixForEye(1, kGfxStereoView, out));
    ExpectMatrix(right, out);
    // Eye 2 is the mono value, kept as eye 0; the view's inverse is derived.
    ASSERT_TRUE(device.GetStereoMatrixForEye(2, kGfxStereoView, out));
    ExpectMatrix(left, out);
    ExpectMatrix(right, device.GetStereoEye(0).inverseView);
    device.SetStereoMatrix(1, kGfxStereoKind17, left);
    ASSERT_TRUE(device.GetStereoMatrixForEye(1, kGfxStereoKind17, out));
    ExpectMatrix(left, out);

    LogCapture capture;
    device.SetStereoMatrix(0, 3, right);
    EXPECT_FALSE(device.GetStereoMatrixForEye(0, 2, out));
    EXPECT_EQ(1, capture.Count(kGfxStereoSetUnsupported));
    EXPECT_EQ(1, capture.Count(kGfxStereoGetUnsupported));
}

TEST(GfxDeviceStereo, EnabledStereoWritesBothEyesFromTheMonoSetters)
{
    GfxDevice device(kMemGfxDevice);
    const Matrix4x4f view = gfx_test::Translation(0, 0, -5);
    device.SetViewMatrix(view);
    Matrix4x4f out;
    device.GetStereoMatrixForEye(1, kGfxStereoView, out);
    ExpectMatrix(Matrix4x4f::identity, out);
    device.SetStereoEnabled(true);
    device.SetViewMatrix(view);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
    device.SetProjectionMatrix(projection);
    for (int eye = 0; eye < 2; ++eye)
    {
        device.GetStereoMatrixForEye(eye, kGfxStereoView, out);
        ExpectMatrix(view, out);
        device.GetStereoMatrixForEye(eye, kGfxStereoProjection, out);
        ExpectMatrix(projection, out);
        // The eye's view-projection matches the device's own.
        ExpectMatrix(device.GetDeviceProjectionMatrix(), device.GetStereoEye(eye).deviceProjection);
    }
}

TEST(GfxDeviceStereo, ModeOneShowsTheCurrentEyesViewport)
{
    GfxDevice device(kMemGfxDevice);
    device.SetViewport(GfxRect{0, 0, 100, 100});
    device.SetStereoViewports(GfxRect{0, 0, 50, 100}, GfxRect{50, 0, 50, 100});
    EXPECT_EQ((GfxRect{0, 0, 100, 100}), device.GetViewport()); // mode 0: stored only
    device.SetSinglePassStereo(1);
    EXPECT_EQ((GfxRect{0, 0, 50, 100}), device.GetViewport());
    device.SetStereoViewport(1, GfxRect{60, 0, 40, 100});
    EXPECT_EQ((GfxRect{0, 0, 50, 100}), device.GetViewport()); // not the current eye
    device.SetStereoViewport(0, GfxRect{0, 0, 40, 100});
    EXPECT_EQ((GfxRect{0, 0, 40, 100}), device.GetViewport());
    EXPECT_EQ((GfxRect{60, 0, 40, 100}), device.GetStereoViewport(1));
    device.SetSinglePassStereo(2);
    EXPECT_EQ(2u, device.GetSinglePassStereo());
}

TEST(GfxDeviceStereo, SavedBlockComesBackOnce)
{
    GfxDevice device(kMemGfxDevice);
    const Matrix4x4f first = gfx_test::Translation(1, 0, 0), second = gfx_test::Translation(2, 0, 0);
    device.SetStereoMatrix(0, kGfxStereoKind4, first);
    device.SaveStereoConstants();
    device.SetStereoMatrix(0, kGfxStereoKind4, second);
    device.RestoreStereoConstants();
    Matrix4x4f out;
    device.GetStereoMatrixForEye(0, kGfxStereoKind4, out);
    ExpectMatrix(first, out);
    device.SetStereoMatrix(0, kGfxStereoKind4, second);
    device.RestoreStereoConstants(); // nothing saved any more
    device.GetStereoMatrixForEye(0, kGfxStereoKind4, out);
    ExpectMatrix(second, out);
}

class ClientStereo : public testing::TestWithParam<bool>
{
};

TEST_P(ClientStereo, TheRealDeviceAppliesEachEyeViewportOnce)
{
    GfxDeviceRecording recording;
    GfxDeviceClient client(kMemGfxDevice, 0, GetParam(), 4096);
    client.InitFromRealDevice(&recording);
    client.SetStereoViewports(GfxRect{0, 0, 50, 100}, GfxRect{50, 0, 50, 100});
    client.SetSinglePassStereo(1);
    client.SetStereoMatrix(1, kGfxStereoKind5, gfx_test::Translation(3, 0, 0));
    // Answered from the client's copy.
    EXPECT_EQ((GfxRect{0, 0, 50, 100}), client.GetViewport());
    Matrix4x4f out;
    ASSERT_TRUE(client.GetStereoMatrixForEye(1, kGfxStereoKind5, out));
    EXPECT_EQ(3.0f, out.Get(0, 3));
    client.FinishRendering();
    int viewports = 0;
    for (const std::string& line : recording.GetLines())
        viewports += line.rfind("10027 SetViewport rect=(0,0,50,100)", 0) == 0 ? 1 : 0;
    EXPECT_EQ(1, viewports);
    EXPECT_EQ((GfxRect{0, 0, 50, 100}), recording.GetViewport());
    ASSERT_TRUE(recording.GetStereoMatrixForEye(1, kGfxStereoKind5, out));
    EXPECT_EQ(3.0f, out.Get(0, 3));
}

INSTANTIATE_TEST_SUITE_P(Modes, ClientStereo, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? std::string("Threaded") : std::string("Direct"); });
} // namespace
