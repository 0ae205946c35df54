// Transforms and projections of the base device against GLM's own projection matrices.
#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"

namespace
{
Matrix4x4f FromGLM(const glm::mat4& m)
{
    Matrix4x4f out;
    memcpy(out.GetPtr(), glm::value_ptr(m), sizeof(float) * 16);
    return out;
}

void ExpectNear(const Matrix4x4f& expected, const Matrix4x4f& actual)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << "element " << i;
}

// Clip-space depth of a view-space point after the device projection.
float DeviceDepth(const Matrix4x4f& projection, float viewZ)
{
    const glm::vec4 clip = glm::make_mat4(projection.GetPtr()) * glm::vec4(0.0f, 0.0f, viewZ, 1.0f);
    return clip.z / clip.w;
}

struct ReversedZScope
{
    bool saved = GetGraphicsCaps().usesReversedZBuffer;
    explicit ReversedZScope(bool reversed) { GetGraphicsCaps().usesReversedZBuffer = reversed; }
    ~ReversedZScope() { GetGraphicsCaps().usesReversedZBuffer = saved; }
};

TEST(GfxDeviceTransform, DeviceProjectionMatchesGLMDepthConventions)
{
    const glm::mat4 minusOneToOne = glm::perspectiveRH_NO(glm::radians(60.0f), 1.5f, 0.5f, 200.0f);
    const glm::mat4 zeroToOne = glm::perspectiveRH_ZO(glm::radians(60.0f), 1.5f, 0.5f, 200.0f);
    GfxDeviceRecording device;
    struct Row
    {
        const char* name;
        bool reversed, minusOneToOne, flip;
        float nearDepth, farDepth, ySign;
    } rows[] = {
        {"0..1", false, false, false, 0.0f, 1.0f, 1.0f},
        {"0..1 flipped", false, false, true, 0.0f, 1.0f, -1.0f},
        {"0..1 reversed", true, false, false, 1.0f, 0.0f, 1.0f},
        {"-1..1 kept", false, true, true, -1.0f, 1.0f, 1.0f},
        {"-1..1 reversed", true, true, false, 1.0f, -1.0f, 1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ReversedZScope scope(row.reversed);
        Matrix4x4f m = FromGLM(minusOneToOne);
        device.CalculateDeviceProjectionMatrix(m, row.minusOneToOne, row.flip);
        EXPECT_NEAR(row.nearDepth, DeviceDepth(m, -0.5f), 1e-4f);
        EXPECT_NEAR(row.farDepth, DeviceDepth(m, -200.0f), 1e-4f);
        EXPECT_FLOAT_EQ(row.ySign * minusOneToOne[1][1], m[5]);
        if (!row.reversed && !row.minusOneToOne && !row.flip)
            ExpectNear(FromGLM(zeroToOne), m);
    }
}

TEST(GfxDeviceTransform, ViewResetsWorldAndInvertProjectionFlipsOnce)
{
    GfxDeviceRecording device;
    const glm::mat4 view = glm::lookAtRH(glm::vec3(1, 2, 3), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(45.0f), 1.0f, 1.0f, 10.0f);
    device.SetWorldMatrix(FromGLM(glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0))));
    device.SetProjectionMatrix(FromGLM(glm::perspectiveRH_NO(glm::radians(45.0f), 1.0f, 1.0f, 10.0f)));
    device.SetViewMatrix(FromGLM(view));
    EXPECT_TRUE(device.GetWorldMatrix().IsIdentity());
    ExpectNear(FromGLM(view), device.GetWorldViewMatrix());
    ExpectNear(FromGLM(glm::inverse(view)), device.GetInverseViewMatrix());
    ExpectNear(FromGLM(projection * view), device.GetViewProjectionMatrix());
    EXPECT_EQ(3u, device.GetMatrixChangeBits());

    const float y = device.GetDeviceProjectionMatrix()[5];
    device.SetInvertProjectionMatrix(1);
    device.SetInvertProjectionMatrix(1);
    EXPECT_FLOAT_EQ(-y, device.GetDeviceProjectionMatrix()[5]);
    EXPECT_FLOAT_EQ(-1.0f, device.GetProjectionParamsX());
    device.SetInvertProjectionMatrix(0);
    EXPECT_FLOAT_EQ(y, device.GetDeviceProjectionMatrix()[5]);
    EXPECT_FLOAT_EQ(1.0f, device.GetProjectionParamsX());
    // The caller's projection is kept as given.
    ExpectNear(FromGLM(glm::perspectiveRH_NO(glm::radians(45.0f), 1.0f, 1.0f, 10.0f)),
               device.GetProjectionMatrix());

    Matrix4x4f world;
    world.SetIdentity();
    device.SetWorldMatrixAndType(world, 4);
    EXPECT_TRUE(device.GetBackfaceMode());
    device.SetWorldMatrixAndType(world, 3);
    EXPECT_FALSE(device.GetBackfaceMode());
}
} // namespace
