#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class TextureSettingsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Saved = GetGraphicsCaps();
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().hasMirrorOnceWrap = true;
        SetUserAnisoLimits(1, 16);
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_Saved;
        SetUserAnisoLimits(1, 16);
    }
    GraphicsCaps m_Saved;
};

TEST_F(TextureSettingsTest, FilterAndAnisotropyReachTheDeviceAdjusted)
{
    struct Row
    {
        int filter, aniso;
        bool mips;
        int minAniso, maxAniso;
        int deviceFilter, deviceAniso;
    } rows[] = {
        {kTexFilterTrilinear, 1, false, 1, 16, kTexFilterBilinear, 1}, // trilinear without mips
        {kTexFilterTrilinear, 1, true, 1, 16, kTexFilterTrilinear, 1},
        {kTexFilterBilinear, 0, true, 9, 16, kTexFilterBilinear, 1}, // level 0 ignores the limits
        {kTexFilterNearest, 8, true, 9, 16, kTexFilterNearest, 1},   // point filtering too
        {kTexFilterBilinear, 4, true, 9, 16, kTexFilterBilinear, 9},
        {kTexFilterBilinear, 20, true, 1, 16, kTexFilterBilinear, 16},
    };
    for (const Row& row : rows)
    {
        TextureSettings settings;
        settings.m_FilterMode = row.filter;
        settings.m_Aniso = row.aniso;
        SetUserAnisoLimits(row.minAniso, row.maxAniso);
        const GfxTextureSamplerSettings s = settings.MakeSamplerSettings(2, row.mips, 0, 2, false);
        EXPECT_EQ(row.deviceFilter, s.filter);
        EXPECT_EQ(row.deviceAniso, s.anisotropy);
        EXPECT_EQ(row.filter, settings.m_FilterMode) << "the stored mode is kept";
    }
}

TEST_F(TextureSettingsTest, NonPowerOfTwoClampsOnlyTwoDimensionalTexturesOnRestrictedDevices)
{
    TextureSettings settings;
    settings.m_WrapU = kTexWrapMirror;
    GetGraphicsCaps().npotSupport = 1;
    GfxTextureSamplerSettings s = settings.MakeSamplerSettings(2, false, 0, 2, true);
    EXPECT_EQ(kTexWrapClamp, s.wrapU);
    EXPECT_EQ(kTexWrapClamp, s.wrapW);
    s = settings.MakeSamplerSettings(3, false, 0, 2, true);
    EXPECT_EQ(kTexWrapMirror, s.wrapU);
    GetGraphicsCaps().npotSupport = 2;
    s = settings.MakeSamplerSettings(2, false, 0, 2, true);
    EXPECT_EQ(kTexWrapMirror, s.wrapU);
}

TEST_F(TextureSettingsTest, MirrorOnceFallsBackToMirrorWithAWarningEachTime)
{
    GetGraphicsCaps().hasMirrorOnceWrap = false;
    TextureSettings settings;
    settings.m_WrapV = kTexWrapMirrorOnce;
    settings.m_WrapW = 7; // clamped to mirror once, then mirror
    for (int i = 0; i < 2; ++i)
    {
        LogCapture log;
        const GfxTextureSamplerSettings s = settings.MakeSamplerSettings(2, false, 0, 2, false);
        EXPECT_EQ(kTexWrapRepeat, s.wrapU);
        EXPECT_EQ(kTexWrapMirror, s.wrapV);
        EXPECT_EQ(kTexWrapMirror, s.wrapW);
        EXPECT_EQ(1, log.Count(kTextureMirrorOnceUnsupported));
    }
}

TEST_F(TextureSettingsTest, ConsistencyClampsFilterAndWrapsButNotAnisotropy)
{
    TextureSettings settings;
    settings.m_FilterMode = 5;
    settings.m_WrapU = -2;
    settings.m_WrapV = 9;
    settings.m_Aniso = 99;
    settings.CheckConsistency();
    EXPECT_EQ(2, settings.m_FilterMode);
    EXPECT_EQ(0, settings.m_WrapU);
    EXPECT_EQ(3, settings.m_WrapV);
    EXPECT_EQ(99, settings.m_Aniso);
}

TEST_F(TextureSettingsTest, UserLimitsOutsideTheRangeAreReportedAndKept)
{
    LogCapture log;
    SetUserAnisoLimits(0, 17);
    EXPECT_EQ(0, GetUserMinAniso());
    EXPECT_EQ(17, GetUserMaxAniso());
    EXPECT_EQ(1, log.Count(kTextureUserMinAnisoBelowOne));
    EXPECT_EQ(1, log.Count(kTextureUserMaxAnisoAbove16));
}
} // namespace
