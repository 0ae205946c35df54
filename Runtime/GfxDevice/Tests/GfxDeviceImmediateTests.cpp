// Immediate mode of the base device: chunks of the dynamic vertex buffer, quads drawn as triangles, and
// the refusal to draw without a bound program.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class NoProgramDevice : public GfxDeviceRecording
{
  public:
    bool IsShaderActive(int32_t) const override { return false; }
};

TEST(GfxImmediate, QuadsAreDrawnAsTriangles)
{
    GfxDeviceRecording device;
    device.ImmediateBegin(kGfxPrimitiveQuads, -1);
    for (int i = 0; i < 8; ++i)
        device.ImmediateVertex(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.0f);
    device.ImmediateEnd();
    // Two quads: four triangles through twelve 16-bit indices.
    EXPECT_EQ(1u, device.GetFrameStats().drawCalls);
    EXPECT_EQ(4u, device.GetFrameStats().triangles);
    EXPECT_EQ(12u, device.GetFrameStats().vertices);
    const std::vector<std::string> draws = device.GetDrawLines();
    ASSERT_EQ(2u, draws.size());
    EXPECT_NE(std::string::npos, draws[0].find("indexFormat=2 ")) << draws[0];
    EXPECT_NE(std::string::npos, draws[0].find("channels=127 ")) << draws[0];
}

TEST(GfxImmediate, NothingIsDrawnWithoutAProgramOrOutsideAPrimitive)
{
    NoProgramDevice device;
    // Vertices outside a primitive are dropped; a unit above 3 is ignored.
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateTexCoord(4, 1.0f, 1.0f, 1.0f);
    device.ImmediateEnd();
    LogCapture capture;
    device.ImmediateBegin(kGfxPrimitiveTriangles, 1);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.0f);
    device.ImmediateEnd();
    EXPECT_TRUE(capture.Has(kGfxImmediateNeedsShader, kLogModeError));
    EXPECT_EQ(0u, device.GetFrameStats().drawCalls);
    EXPECT_FALSE(device.IsImmediatePrimitiveOpen());
}

TEST(GfxImmediate, StripContinuesAcrossChunks)
{
    GfxDeviceRecording device;
    device.ImmediateBegin(kGfxPrimitiveTriangleStrip, -1);
    for (uint32_t i = 0; i < kGfxImmediateChunkVertices + 10; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    // 768 vertices, then the last two again and the remaining 10: every triangle of the strip is drawn.
    EXPECT_EQ(2u, device.GetFrameStats().immediateDraws);
    EXPECT_EQ(kGfxImmediateChunkVertices + 10 - 2, device.GetFrameStats().triangles);
}
} // namespace
