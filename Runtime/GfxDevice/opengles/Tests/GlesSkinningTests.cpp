#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlesSkinning.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
constexpr int kVertices = 5;

struct SkinVertex2
{
    float weights[2];
    uint32_t indices[2];
};

class GlesSkinningTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    void SetUp() override
    {
        if (GetGlesTestLevel() == kGLLevelES20)
            GTEST_SKIP() << "transform feedback needs OpenGL ES 3";
    }
    GfxBuffer* Buffer(const void* data, uint32_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = kGfxBufferTargetVertex;
        return device.CreateBuffer(desc, data, 0);
    }
    std::vector<float> Read(GfxBuffer* buffer, size_t floats)
    {
        BufferGLES* gles = static_cast<BufferGLES*>(buffer);
        GlesApi& api = device.GetApi();
        api.BindBuffer(GL_ARRAY_BUFFER, gles->GetGLName());
        std::vector<float> values(floats);
        const void* mapped =
            api.glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(floats * 4), GL_MAP_READ_BIT);
        EXPECT_NE(nullptr, mapped);
        if (mapped != nullptr)
            std::memcpy(values.data(), mapped, floats * 4);
        api.glUnmapBuffer(GL_ARRAY_BUFFER);
        return values;
    }
};

// Positions and normals blended from two bones on the GPU match the same blend computed with GLM.
TEST_F(GlesSkinningTest, TwoBoneBlendMatchesCpuSkinning)
{
    std::vector<glm::mat4> bones = {
        glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)),
        glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0.0f, 0.0f, 1.0f)),
        glm::scale(glm::rotate(glm::mat4(1.0f), -1.1f, glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f))),
                   glm::vec3(2.0f)),
    };
    std::vector<float> matrices;
    for (const glm::mat4& bone : bones)
        matrices.insert(matrices.end(), glm::value_ptr(bone), glm::value_ptr(bone) + 16);
    GlesSkinPoseBuffer pose(device.GetApi());
    ASSERT_TRUE(pose.Update(matrices.data(), 3));
    EXPECT_EQ(8, pose.GetBoneCount());

    float source[kVertices][6];
    SkinVertex2 skin[kVertices];
    for (int v = 0; v < kVertices; ++v)
    {
        const float f = float(v);
        const float vertex[6] = {f, 1.0f - f, 0.5f * f, 0.0f, 1.0f, 0.0f};
        std::memcpy(source[v], vertex, sizeof(vertex));
        skin[v] = {{1.0f - 0.2f * f, 0.2f * f}, {uint32_t(v % 3), uint32_t((v + 1) % 3)}};
    }
    GfxBuffer* sourceBuffer = Buffer(source, sizeof(source));
    GfxBuffer* skinBuffer = Buffer(skin, sizeof(skin));
    GfxBuffer* destination = Buffer(nullptr, kVertices * 6 * sizeof(float));
    ASSERT_TRUE(device.SkinOnGPU(sourceBuffer, 24, skinBuffer, pose, destination, kVertices, 2,
                                 kGlesSkinPosition | kGlesSkinNormal, true));
    const std::vector<float> skinned = Read(destination, kVertices * 6);
    for (int v = 0; v < kVertices; ++v)
    {
        glm::mat4 blend = bones[skin[v].indices[0]] * skin[v].weights[0];
        if (skin[v].weights[1] > 0.0f)
            blend += bones[skin[v].indices[1]] * skin[v].weights[1];
        const glm::vec3 position =
            glm::vec3(blend * glm::vec4(source[v][0], source[v][1], source[v][2], 1.0f));
        const glm::vec3 normal = glm::vec3(blend * glm::vec4(source[v][3], source[v][4], source[v][5], 0.0f));
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(position[c], skinned[v * 6 + c], 1e-5f) << v << " " << c;
            EXPECT_NEAR(normal[c], skinned[v * 6 + 3 + c], 1e-5f) << v << " " << c;
        }
    }
    // The same combination reuses its program.
    const size_t programs = device.GetSkinning().GetProgramCount();
    EXPECT_TRUE(device.SkinOnGPU(sourceBuffer, 24, skinBuffer, pose, destination, kVertices, 2,
                                 kGlesSkinPosition | kGlesSkinNormal, true));
    EXPECT_EQ(programs, device.GetSkinning().GetProgramCount());
    // A destination too small for the vertices, or an unsupported bones-per-vertex, queues nothing.
    EXPECT_FALSE(device.SkinOnGPU(sourceBuffer, 24, skinBuffer, pose, skinBuffer, kVertices, 2,
                                  kGlesSkinPosition | kGlesSkinNormal, true));
    EXPECT_FALSE(device.SkinOnGPU(sourceBuffer, 24, skinBuffer, pose, destination, kVertices, 3,
                                  kGlesSkinPosition, true));
    device.DeleteBuffer(sourceBuffer);
    device.DeleteBuffer(skinBuffer);
    device.DeleteBuffer(destination);
}

// Poses too large for a uniform array or block live in a float texture; the bones a vertex uses sit at its
// far end, and a second pose (uploaded into the next of the three textures) skins as well.
TEST_F(GlesSkinningTest, PosesTooLargeForUniformsSkinThroughATexture)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const int uniformLimit = std::max((gles.maxVertexUniforms / 4 - 10) / 3,
                                      gles.hasUniformBuffer ? gles.maxUniformBlockSize / 48 : 0);
    const int boneCount = (uniformLimit / 8 + 2) * 8;
    if (boneCount > GetGraphicsCaps().maxTextureSize)
        GTEST_SKIP() << "the texture form cannot hold the bones either";
    float source[kVertices][3];
    uint32_t skin[kVertices];
    for (int v = 0; v < kVertices; ++v)
    {
        source[v][0] = float(v);
        source[v][1] = 1.0f;
        source[v][2] = -0.5f * float(v);
        skin[v] = uint32_t(boneCount - 1 - v);
    }
    GfxBuffer* sourceBuffer = Buffer(source, sizeof(source));
    GfxBuffer* skinBuffer = Buffer(skin, sizeof(skin));
    GfxBuffer* destination = Buffer(nullptr, kVertices * 3 * sizeof(float));
    GlesSkinPoseBuffer pose(device.GetApi());
    for (float angle : {0.4f, -1.3f})
    {
        std::vector<glm::mat4> bones(static_cast<size_t>(boneCount), glm::mat4(1.0f));
        for (int v = 0; v < kVertices; ++v)
            bones[static_cast<size_t>(skin[v])] =
                glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(float(v), 2.0f * float(v), -1.0f)),
                            angle * float(v + 1), glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
        std::vector<float> matrices;
        for (const glm::mat4& bone : bones)
            matrices.insert(matrices.end(), glm::value_ptr(bone), glm::value_ptr(bone) + 16);
        ASSERT_TRUE(pose.Update(matrices.data(), boneCount));
        EXPECT_EQ(GlesSkinPoseBuffer::kTexture, pose.GetKind());
        ASSERT_TRUE(device.SkinOnGPU(sourceBuffer, 12, skinBuffer, pose, destination, kVertices, 1,
                                     kGlesSkinPosition, true));
        const std::vector<float> skinned = Read(destination, kVertices * 3);
        for (int v = 0; v < kVertices; ++v)
        {
            const glm::vec3 expected = glm::vec3(bones[static_cast<size_t>(skin[v])] *
                                                 glm::vec4(source[v][0], source[v][1], source[v][2], 1.0f));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(expected[c], skinned[static_cast<size_t>(v * 3 + c)], 1e-4f) << angle << " " << v;
        }
    }
    device.DeleteBuffer(sourceBuffer);
    device.DeleteBuffer(skinBuffer);
    device.DeleteBuffer(destination);
}
} // namespace
