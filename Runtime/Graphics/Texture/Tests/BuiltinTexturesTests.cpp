#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class BuiltinTexturesTest : public TextureTest
{
  protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps().supportsTextureFormat[kTexFormatAlpha16] = true;
        InitBuiltinTextures();
    }
    void TearDown() override
    {
        ReleaseBuiltinTextures();
        TextureTest::TearDown();
    }
    static const uint8_t* Pixels(const char* name)
    {
        Texture2D* texture = dynamic_cast<Texture2D*>(FindBuiltinTexture(name));
        return texture != nullptr && texture->GetTextureData() != nullptr ? texture->GetTextureData()->GetData() : nullptr;
    }
};

TEST_F(BuiltinTexturesTest, TheirBytes)
{
    struct Row
    {
        const char* name;
        size_t offset;
        uint8_t rgba[4];
    } rows[] = {
        {"VelmoNormalMap", 60, {127, 127, 255, 255}}, {"VelmoWhite", 0, {255, 255, 255, 255}},
        {"VelmoBlack", 12, {0, 0, 0, 0}},             {"VelmoRed", 0, {255, 0, 0, 0}},
        {"VelmoGrey", 4, {127, 127, 127, 127}},       {"VelmoDefault2D", 1020, {128, 128, 128, 128}},
        {"VelmoGrayscaleRamp", (256 + 77) * 4, {77, 77, 77, 77}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const uint8_t* pixels = Pixels(row.name);
        ASSERT_NE(nullptr, pixels);
        EXPECT_EQ(0, memcmp(row.rgba, pixels + row.offset, 4));
    }
    // The red texture's mip levels are red too (level 2 is 1x1 after 64 + 16 bytes).
    EXPECT_EQ(0, memcmp(Pixels("VelmoRed") + 80, rows[3].rgba, 4));

    const uint8_t* halo = Pixels("VelmoHalo");
    ASSERT_NE(nullptr, halo);
    EXPECT_EQ(0, halo[0]);
    EXPECT_EQ(255, halo[31 * 64 + 31]);

    const uint8_t* attenuation = Pixels("VelmoAttenuation");
    ASSERT_NE(nullptr, attenuation);
    uint16_t values[1024];
    memcpy(values, attenuation, sizeof(values));
    EXPECT_EQ(65535, values[0]);
    EXPECT_EQ(4854, values[512]); // 1 / (1 + 25 x 0.5)
    EXPECT_EQ(0, values[1023]);

    // The first random rotation from the generator's start (0, 1, 1812433254, 1900727103).
    const uint8_t* rotation = Pixels("VelmoRandomRotation");
    ASSERT_NE(nullptr, rotation);
    EXPECT_NEAR(17, rotation[0], 1);
    EXPECT_NEAR(192, rotation[1], 1);
    EXPECT_NEAR(63, rotation[2], 1);
    EXPECT_EQ(rotation[0], rotation[3]);
}

TEST_F(BuiltinTexturesTest, DitherMasksHoldSixteenLevels)
{
    const uint8_t* mask = Pixels("VelmoDitherMask2D");
    ASSERT_NE(nullptr, mask);
    for (int level = 0; level < 16; ++level)
    {
        int set = 0;
        for (int i = 0; i < 16; ++i)
            set += mask[level * 16 + i] == 255;
        EXPECT_EQ(level < 8 ? level : level + 1, set) << "pattern " << level;
    }
    Texture3D* mask3D = dynamic_cast<Texture3D*>(FindBuiltinTexture("VelmoDitherMask3D"));
    ASSERT_NE(nullptr, mask3D);
    EXPECT_EQ(0, memcmp(mask, mask3D->GetPixelData(), 256));
    EXPECT_EQ(kTexFilterNearest, mask3D->GetSettings().m_FilterMode);
}

TEST_F(BuiltinTexturesTest, DefaultsPerDimensionAndDeviceEntries)
{
    EXPECT_EQ(0u, GetDefaultTextureID(0));
    EXPECT_EQ(GetDefaultTextureID(kTexDim2D), GetDefaultTextureID(kTexDimAny));
    for (int d = kTexDim2D; d < kTexDimCount; ++d)
        EXPECT_NE(0u, GetDefaultTextureID(d)) << d;
    // The "any" binding was written before dimension 1 had its default texture.
    EXPECT_EQ(0, GetDefaultTexEnv(kTexDimAny, false).textureID);
    EXPECT_EQ(static_cast<int32_t>(GetDefaultTextureID(kTexDimCube)), GetDefaultTexEnv(kTexDimCube, false).textureID);
    EXPECT_EQ(1, GetDefaultTexEnv(kTexDim2D, true).flag);

    const GfxDeviceStateRecord& state = GetGfxDevice().GetBuiltinState();
    EXPECT_EQ(static_cast<int32_t>(GetWhiteTexture()->GetTextureID()), state.textures[0][0]);
    EXPECT_EQ(kTexDim2D, state.textures[0][1]);
    EXPECT_EQ(static_cast<int32_t>(GetBlackCubeTexture()->GetTextureID()), state.textures[20][0]);
    EXPECT_EQ(kTexDimCube, state.textures[20][1]);
    EXPECT_EQ(kTexDim3D, state.textures[16][1]);
    EXPECT_EQ(0, state.textures[21][0]) << "entries past 20 are not set here";
    EXPECT_EQ(kTexWrapClamp, GetBlackCubeTexture()->GetSettings().m_WrapU);
}

TEST_F(BuiltinTexturesTest, BindingOfAnotherDimensionIsRefused)
{
    TexEnv env;
    env.requiredDimension = kTexDimCube;
    LogCapture log;
    SetTexEnvTexture(env, 77, kTexDim2D, 3, 1, FastPropertyName::InitId("_Env"));
    EXPECT_EQ(1, log.Count("Error assigning 2D texture to cubemap texture property '_Env': Dimensions must match"));
    EXPECT_EQ(0, env.textureID);
    EXPECT_EQ(3, env.value);
    EXPECT_EQ(1, env.flag);
}
} // namespace
