#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
TEST(GlslVectorizedMatrixName, DecodesDimensionsAndName)
{
    struct Case
    {
        const char* uniform;
        bool ok;
        const char* name;
        int columns, rows;
    };
    const Case cases[] = {
        {"hlslcc_mtx4x4velmo_ObjectToWorld", true, "velmo_ObjectToWorld", 4, 4},
        {"hlslcc_mtx2x3_Custom", true, "_Custom", 2, 3},
        {"hlslcc_mtx5x4name", false, "", 0, 0},
        {"hlslcc_mtx4x1name", false, "", 0, 0},
        {"hlslcc_mtx4y4name", false, "", 0, 0},
        {"hlslcc_mtx4x4", false, "", 0, 0},
        {"velmo_MatrixV", false, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        std::string name;
        int columns = 0, rows = 0;
        ASSERT_EQ(c.ok, ParseGlslVectorizedMatrixName(c.uniform, name, columns, rows)) << c.uniform;
        if (!c.ok)
            continue;
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.columns, columns);
        EXPECT_EQ(c.rows, rows);
    }
}

class GlesBuiltinMatrixTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    void SetUp() override
    {
        if (GetGlesTestLevel() == kGLLevelES20)
            GTEST_SKIP() << "the shader is written for OpenGL ES 3";
    }
    void TearDown() override
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    }
    static Matrix4x4f Translation(float x, float y)
    {
        Matrix4x4f matrix;
        matrix.SetTranslate(Vector3f(x, y, 0.0f));
        return matrix;
    }
};

// The object-to-world matrix as the cross-compiler's vec4 rows, the view matrix as a mat4: the triangle
// lands where both move it, counted by the pixel-centre rule.
TEST_F(GlesBuiltinMatrixTest, ObjectToWorldAndViewMoveTheTriangle)
{
    const char* version = IsDesktopGLLevel(GetGlesTestLevel()) ? "#version 330\n" : "#version 300 es\n";
    const std::string source = std::string(version) + R"(#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp vec4 hlslcc_mtx4x4velmo_ObjectToWorld[4];
uniform highp mat4 velmo_MatrixV;
void main()
{
    highp vec4 world = hlslcc_mtx4x4velmo_ObjectToWorld[0] * in_POSITION0.x +
                       hlslcc_mtx4x4velmo_ObjectToWorld[1] * in_POSITION0.y +
                       hlslcc_mtx4x4velmo_ObjectToWorld[2] * in_POSITION0.z +
                       hlslcc_mtx4x4velmo_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = velmo_MatrixV * world;
}
#endif
#ifdef FRAGMENT
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)";
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(source.c_str(), "BuiltinMatrices"));
    const int world = program.GetBuiltinMatrixUniform(kBuiltinInstanceMatrixObjectToWorld);
    ASSERT_GE(world, 0);
    EXPECT_TRUE(program.GetUniforms()[static_cast<size_t>(world)].vectorized);
    EXPECT_GE(program.GetBuiltinMatrixUniform(kBuiltinInstanceMatrixV), 0);
    EXPECT_EQ(-1, program.GetBuiltinMatrixUniform(kBuiltinInstanceMatrixVP));

    struct Case
    {
        float worldX, worldY, viewX;
        int red;
    };
    // Moved by (1, 1) the triangle covers the whole upper-right quarter; one step left again, the lower-left
    // half of the upper half (rows of 63 down to 32 pixels).
    for (const Case& c : {Case{0, 0, 0, kGlesTrianglePixels}, Case{1, 1, 0, 1024}, Case{1, 1, -1, 1520}})
    {
        // Setting the view resets the world matrix: the view goes first.
        device.SetViewMatrix(Translation(c.viewX, 0));
        device.SetWorldMatrix(Translation(c.worldX, c.worldY));
        DrawTriangle(device, &program);
        EXPECT_EQ(c.red, CountGlesPixels(ReadBackBuffer(device), {255, 0, 0, 255}))
            << c.worldX << " " << c.viewX;
    }
    // Unchanged values are not sent again.
    device.GetApi().UseProgram(program.GetGLProgram());
    EXPECT_FALSE(program.SetBuiltinMatrix(kBuiltinInstanceMatrixObjectToWorld, Translation(1, 1).GetPtr()));
    EXPECT_TRUE(program.SetBuiltinMatrix(kBuiltinInstanceMatrixObjectToWorld, Translation(0, 1).GetPtr()));
    EXPECT_FALSE(program.SetBuiltinMatrix(kBuiltinInstanceMatrixVP, Translation(0, 1).GetPtr()));
}
} // namespace
