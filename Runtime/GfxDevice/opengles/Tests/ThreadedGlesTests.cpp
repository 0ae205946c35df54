#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
// The same frame drawn on the OpenGL ES device directly, through the client calling it (mode 1) and
// through the client's rendering thread (mode 2) gives the same bytes; the context moves to the rendering
// thread and back.
TEST(GlesThreadedClient, FramesThroughTheClientAreByteIdenticalToDirectOnes)
{
    GfxDeviceGLES& device = GetGlesTestDevice();
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(ReadSolidRedShader().c_str(), "SolidRed"));

    DrawTriangleFrame(device, &program);
    const std::vector<uint8_t> direct = ReadBackBuffer(device);
    int red = 0;
    for (size_t i = 0; i < direct.size(); i += 4)
        red += direct[i] == 255 && direct[i + 2] == 0;
    EXPECT_EQ(2016, red);

    for (const bool threaded : {false, true})
    {
        // Another frame in between, so a client that drew nothing would not read the direct frame's bytes.
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        std::vector<uint8_t> throughClient;
        {
            GfxDeviceClient client(kMemGfxDevice, 0, threaded);
            client.InitFromRealDevice(&device);
            const uint32_t batches = device.GetFrameStats().batches;
            DrawTriangleFrame(client, &program);
            throughClient = ReadBackBuffer(client);
            client.AcquireThreadOwnership();
            EXPECT_EQ(batches + 1, device.GetFrameStats().batches) << "threaded " << threaded;
        }
        EXPECT_TRUE(throughClient == direct) << "threaded " << threaded;
        // The context is back on this thread.
        EXPECT_EQ(direct, ReadBackBuffer(device));
    }
}
} // namespace
