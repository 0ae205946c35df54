// The player settings: their stored layout, a writer round trip through the real reader, fields the data
// lacks, the splash-screen record's reset values, and the accessors with and without a settings object.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/Transfer/TransferFlags.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/Tests/SettingsTestSupport.h"

namespace
{
// Every own field away from its class default.
PlayerSettingsValues MakeChangedValues()
{
    PlayerSettingsValues v;
    v.productName = "Product";
    v.companyName = "A company name longer than fifteen";
    v.cloudProjectId = "cloud-1";
    v.absoluteURL = "https://example.invalid/start";
    v.productGUID.data[0] = 0x01020304u;
    v.productGUID.data[3] = 0xA0B0C0D0u;
    v.bundleVersion = "2.5.1";
    v.runInBackground = true;
    v.iosUseCustomAppBackgroundBehavior = true;
    v.defaultScreenOrientation = kPlayerOrientationLandscapeLeft;
    v.allowedAutorotateToPortrait = false;
    v.allowedAutorotateToPortraitUpsideDown = false;
    v.allowedAutorotateToLandscapeLeft = false;
    v.allowedAutorotateToLandscapeRight = false;
    v.useOSAutorotation = false;
    v.deferSystemGesturesMode = 1 | 8;
    v.hideHomeButton = true;
    v.disableDepthAndStencilBuffers = true;
    v.metalFramebufferOnly = true;
    v.metalRestrictedBackbuffer = true;
    v.mtRendering = false;
    v.activeColorSpace = kLinearColorSpace;
    v.colorGamuts.clear();
    v.colorGamuts.push_back(3);
    v.colorGamuts.push_back(0);
    v.resolutionScalingMode = 1;
    v.targetPixelDensity = 326;
    v.use32BitDisplayBuffer = false;
    v.gpuSkinning = true;
    v.stereoRenderingPath = kPlayerStereoRenderingInstancing;
    v.vrSettings.cardboard.depthFormat = 2;
    v.vrSettings.cardboard.enableTransitionView = true;
    v.accelerometerFrequency = 0;
    v.muteOtherAudioSources = true;
    v.prepareIOSForRecording = true;
    v.forceIOSSpeakersWhenRecording = true;
    return v;
}

void ExpectSameValues(const PlayerSettingsValues& a, const PlayerSettingsValues& b)
{
    EXPECT_EQ(a.productName, b.productName);
    EXPECT_EQ(a.companyName, b.companyName);
    EXPECT_EQ(a.cloudProjectId, b.cloudProjectId);
    EXPECT_EQ(a.absoluteURL, b.absoluteURL);
    EXPECT_TRUE(a.productGUID == b.productGUID);
    EXPECT_EQ(a.bundleVersion, b.bundleVersion);
    EXPECT_EQ(a.runInBackground, b.runInBackground);
    EXPECT_EQ(a.iosUseCustomAppBackgroundBehavior, b.iosUseCustomAppBackgroundBehavior);
    EXPECT_EQ(a.defaultScreenOrientation, b.defaultScreenOrientation);
    EXPECT_EQ(a.allowedAutorotateToPortrait, b.allowedAutorotateToPortrait);
    EXPECT_EQ(a.allowedAutorotateToPortraitUpsideDown, b.allowedAutorotateToPortraitUpsideDown);
    EXPECT_EQ(a.allowedAutorotateToLandscapeLeft, b.allowedAutorotateToLandscapeLeft);
    EXPECT_EQ(a.allowedAutorotateToLandscapeRight, b.allowedAutorotateToLandscapeRight);
    EXPECT_EQ(a.useOSAutorotation, b.useOSAutorotation);
    EXPECT_EQ(a.deferSystemGesturesMode, b.deferSystemGesturesMode);
    EXPECT_EQ(a.hideHomeButton, b.hideHomeButton);
    EXPECT_EQ(a.disableDepthAndStencilBuffers, b.disableDepthAndStencilBuffers);
    EXPECT_EQ(a.metalFramebufferOnly, b.metalFramebufferOnly);
    EXPECT_EQ(a.metalRestrictedBackbuffer, b.metalRestrictedBackbuffer);
    EXPECT_EQ(a.mtRendering, b.mtRendering);
    EXPECT_EQ(a.activeColorSpace, b.activeColorSpace);
    EXPECT_EQ(std::vector<int32_t>(a.colorGamuts.begin(), a.colorGamuts.end()),
              std::vector<int32_t>(b.colorGamuts.begin(), b.colorGamuts.end()));
    EXPECT_EQ(a.resolutionScalingMode, b.resolutionScalingMode);
    EXPECT_EQ(a.targetPixelDensity, b.targetPixelDensity);
    EXPECT_EQ(a.use32BitDisplayBuffer, b.use32BitDisplayBuffer);
    EXPECT_EQ(a.gpuSkinning, b.gpuSkinning);
    EXPECT_EQ(a.stereoRenderingPath, b.stereoRenderingPath);
    EXPECT_EQ(a.vrSettings.cardboard.depthFormat, b.vrSettings.cardboard.depthFormat);
    EXPECT_EQ(a.vrSettings.cardboard.enableTransitionView, b.vrSettings.cardboard.enableTransitionView);
    EXPECT_EQ(a.accelerometerFrequency, b.accelerometerFrequency);
    EXPECT_EQ(a.muteOtherAudioSources, b.muteOtherAudioSources);
    EXPECT_EQ(a.prepareIOSForRecording, b.prepareIOSForRecording);
    EXPECT_EQ(a.forceIOSSpeakersWhenRecording, b.forceIOSSpeakersWhenRecording);
}

// Every splash field away from its reset value; the references name the given objects.
void ChangeSplash(SplashScreenSettings& s, Object* texture, Object* sprite)
{
    s.m_ShowVelmoSplashScreen = false;
    s.m_ShowVelmoSplashLogo = false;
    s.m_SplashScreenLogoStyle = 0;
    s.m_SplashScreenAnimation = 2;
    s.m_SplashScreenDrawMode = 1;
    s.m_SplashScreenBackgroundAnimationZoom = 0.5f;
    s.m_SplashScreenLogoAnimationZoom = 0.25f;
    s.m_SplashScreenBackgroundLandscapeAspect = 1.5f;
    s.m_SplashScreenBackgroundPortraitAspect = 0.75f;
    s.m_SplashScreenOverlayOpacity = 0.5f;
    s.m_SplashScreenBackgroundLandscapeUvs = Rectf(0.1f, 0.2f, 0.3f, 0.4f);
    s.m_SplashScreenBackgroundPortraitUvs = Rectf(0.5f, 0.6f, 0.7f, 0.8f);
    s.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<Object>(sprite), 3.5f});
    s.m_SplashScreenBackgroundLandscape = texture;
    s.m_SplashScreenBackgroundPortrait = texture;
    s.m_SplashScreenBackgroundColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    s.m_VirtualRealitySplashScreen = texture;
    s.m_ShowVelmoSplashAds = true;
    s.m_AdsAndroidGameId = "android-game";
    s.m_AdsIosGameId = "ios-game";
    s.m_ShowSplashAdsSlogan = true;
    s.m_SloganImage = texture;
    s.m_SloganHeight = 200;
}

// The reset values, written out independently of the class's own constants.
void ExpectResetSplash(const SplashScreenSettings& s)
{
    EXPECT_TRUE(s.m_ShowVelmoSplashScreen);
    EXPECT_TRUE(s.m_ShowVelmoSplashLogo);
    EXPECT_EQ(1, s.m_SplashScreenLogoStyle);
    EXPECT_EQ(1, s.m_SplashScreenAnimation);
    EXPECT_EQ(0, s.m_SplashScreenDrawMode);
    EXPECT_EQ(1.0f, s.m_SplashScreenBackgroundAnimationZoom);
    EXPECT_EQ(1.0f, s.m_SplashScreenLogoAnimationZoom);
    EXPECT_EQ(1.0f, s.m_SplashScreenBackgroundLandscapeAspect);
    EXPECT_EQ(1.0f, s.m_SplashScreenBackgroundPortraitAspect);
    EXPECT_EQ(1.0f, s.m_SplashScreenOverlayOpacity);
    EXPECT_EQ(Rectf(0, 0, 1, 1), s.m_SplashScreenBackgroundLandscapeUvs);
    EXPECT_EQ(Rectf(0, 0, 1, 1), s.m_SplashScreenBackgroundPortraitUvs);
    EXPECT_TRUE(s.m_SplashScreenLogos.empty());
    EXPECT_TRUE(s.m_SplashScreenBackgroundLandscape.IsNull());
    EXPECT_TRUE(s.m_SplashScreenBackgroundPortrait.IsNull());
    EXPECT_EQ(ColorRGBAf(35 / 255.0f, 31 / 255.0f, 32 / 255.0f, 1.0f), s.m_SplashScreenBackgroundColor);
    EXPECT_TRUE(s.m_VirtualRealitySplashScreen.IsNull());
    EXPECT_FALSE(s.m_ShowVelmoSplashAds);
    EXPECT_TRUE(s.m_AdsAndroidGameId.empty());
    EXPECT_TRUE(s.m_AdsIosGameId.empty());
    EXPECT_FALSE(s.m_ShowSplashAdsSlogan);
    EXPECT_TRUE(s.m_SloganImage.IsNull());
    EXPECT_EQ(150, s.m_SloganHeight);
}

class PlayerSettingsTest : public SettingsFileTest
{
};

TEST_F(PlayerSettingsTest, StoredFieldsComeInTheirOrderWithFlagsPadded)
{
    PlayerSettings* settings = NewObject<PlayerSettings>();
    TypeTreeDocument document;
    ReadStoredDocument(*settings, document);
    const std::vector<std::string> expected = {
        "productName", "companyName", "cloudProjectId", "absoluteURL", "productGUID", "bundleVersion",
        "runInBackground", "iosUseCustomAppBackgroundBehavior", "defaultScreenOrientation",
        "allowedAutorotateToPortrait", "allowedAutorotateToPortraitUpsideDown",
        "allowedAutorotateToLandscapeLeft", "allowedAutorotateToLandscapeRight", "useOSAutorotation",
        "deferSystemGesturesMode", "hideHomeButton", "disableDepthAndStencilBuffers", "metalFramebufferOnly",
        "Metal Restricted backbuffer Use", "m_MTRendering", "m_ActiveColorSpace", "m_ColorGamuts",
        "resolutionScalingMode", "targetPixelDensity", "use32BitDisplayBuffer", "gpuSkinning",
        "m_StereoRenderingPath", "vrSettings", "accelerometerFrequency", "muteOtherAudioSources",
        "Prepare IOS For Recording", "Force IOS Speakers When Recording",
        // The splash-screen record, inline.
        "m_ShowVelmoSplashScreen", "m_ShowVelmoSplashLogo", "m_SplashScreenLogoStyle",
        "m_SplashScreenAnimation", "m_SplashScreenDrawMode", "m_SplashScreenBackgroundAnimationZoom",
        "m_SplashScreenLogoAnimationZoom", "m_SplashScreenBackgroundLandscapeAspect",
        "m_SplashScreenBackgroundPortraitAspect", "m_SplashScreenOverlayOpacity",
        "m_SplashScreenBackgroundLandscapeUvs", "m_SplashScreenBackgroundPortraitUvs", "m_SplashScreenLogos",
        "m_SplashScreenBackgroundLandscape", "m_SplashScreenBackgroundPortrait",
        "m_SplashScreenBackgroundColor", "m_VirtualRealitySplashScreen", "m_ShowVelmoSplashAds",
        "m_AdsAndroidGameId", "m_AdsIosGameId", "m_ShowSplashAdsSlogan", "m_SloganImage", "m_SloganHeight"};
    std::vector<std::string> names;
    for (const TypeTreeDocument::Node& node : document.GetRoot().children)
    {
        names.push_back(node.name);
        if (node.type == "bool")
        {
            EXPECT_NE(0u, node.metaFlags & kAlignBytesFlag) << node.name << " is followed by padding";
        }
        if (node.name == "m_SplashScreenBackgroundLandscape" || node.name == "m_SloganImage")
        {
            EXPECT_EQ("PPtr<Texture2D>", node.type);
        }
        if (node.name == "vrSettings")
        {
            EXPECT_EQ("VRSettings", node.type);
            ASSERT_EQ(1u, node.children.size());
            EXPECT_EQ("CardboardSettings", node.children[0].type);
        }
        if (node.name == "productGUID")
        {
            EXPECT_EQ("GUID", node.type);
        }
    }
    EXPECT_EQ(expected, names);
    EXPECT_EQ("PlayerSettings", document.GetRoot().type);
}

TEST_F(PlayerSettingsTest, WriterRoundTripKeepsEveryField)
{
    // Objects that stand in for a texture and a sprite of another file: only their references are stored.
    Object* texture = NewObject<PlayerSettings>();
    Object* sprite = NewObject<PlayerSettings>();
    m_Session.Assign(texture->GetInstanceID(), (m_Folder + "/textures.assets").c_str(), 7);
    m_Session.Assign(sprite->GetInstanceID(), (m_Folder + "/textures.assets").c_str(), 8);

    PlayerSettings* settings = NewObject<PlayerSettings>();
    const PlayerSettingsValues changed = MakeChangedValues();
    settings->SetValues(changed);
    ChangeSplash(settings->GetSplashScreen(), texture, sprite);

    PlayerSettings* loaded = RoundTripAs(settings);
    ASSERT_NE(nullptr, loaded);
    ExpectSameValues(changed, loaded->GetValues());
    const SplashScreenSettings& splash = loaded->GetSplashScreen();
    EXPECT_EQ(loaded, splash.GetOwner());
    EXPECT_FALSE(splash.m_ShowVelmoSplashScreen);
    EXPECT_FALSE(splash.m_ShowVelmoSplashLogo);
    EXPECT_EQ(0, splash.m_SplashScreenLogoStyle);
    EXPECT_EQ(2, splash.m_SplashScreenAnimation);
    EXPECT_EQ(1, splash.m_SplashScreenDrawMode);
    EXPECT_EQ(0.5f, splash.m_SplashScreenBackgroundAnimationZoom);
    EXPECT_EQ(0.25f, splash.m_SplashScreenLogoAnimationZoom);
    EXPECT_EQ(1.5f, splash.GetBackgroundLandscapeAspect());
    EXPECT_EQ(0.75f, splash.GetBackgroundPortraitAspect());
    EXPECT_EQ(0.5f, splash.m_SplashScreenOverlayOpacity);
    EXPECT_EQ(Rectf(0.1f, 0.2f, 0.3f, 0.4f), splash.GetBackgroundLandscapeUvs());
    EXPECT_EQ(Rectf(0.5f, 0.6f, 0.7f, 0.8f), splash.GetBackgroundPortraitUvs());
    ASSERT_EQ(1u, splash.m_SplashScreenLogos.size());
    EXPECT_EQ(3.5f, splash.m_SplashScreenLogos[0].duration);
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), splash.m_SplashScreenBackgroundColor);
    EXPECT_TRUE(splash.m_ShowVelmoSplashAds);
    EXPECT_EQ(core::string("android-game"), splash.m_AdsAndroidGameId);
    EXPECT_EQ(core::string("ios-game"), splash.m_AdsIosGameId);
    EXPECT_TRUE(splash.m_ShowSplashAdsSlogan);
    EXPECT_EQ(200, splash.m_SloganHeight);
    // The references name the texture file's objects (7 and 8), not the live test objects.
    const std::string textures = m_Folder + "/textures.assets";
    const int textureID = m_Persistent.InstanceIDForFileObject(textures.c_str(), 7);
    EXPECT_EQ(textureID, splash.GetBackgroundLandscape().GetInstanceID());
    EXPECT_EQ(textureID, splash.GetBackgroundPortrait().GetInstanceID());
    EXPECT_EQ(textureID, splash.m_VirtualRealitySplashScreen.GetInstanceID());
    EXPECT_EQ(textureID, splash.m_SloganImage.GetInstanceID());
    EXPECT_EQ(m_Persistent.InstanceIDForFileObject(textures.c_str(), 8),
              splash.m_SplashScreenLogos[0].logo.GetInstanceID());
}

TEST_F(PlayerSettingsTest, FieldsTheDataLacksKeepTheirDefaults)
{
    struct Case
    {
        const char* removed;
        bool (*isDefault)(const PlayerSettings&);
    } cases[] = {
        {"runInBackground", [](const PlayerSettings& s) { return !s.GetValues().runInBackground; }},
        {"m_MTRendering", [](const PlayerSettings& s) { return s.GetValues().mtRendering; }},
        {"bundleVersion", [](const PlayerSettings& s) { return s.GetValues().bundleVersion == "1.0"; }},
        {"accelerometerFrequency",
         [](const PlayerSettings& s) { return s.GetValues().accelerometerFrequency == 60; }},
        {"m_ColorGamuts", [](const PlayerSettings& s)
         { return s.GetValues().colorGamuts.size() == 1 && s.GetValues().colorGamuts[0] == 0; }},
        {"vrSettings",
         [](const PlayerSettings& s) { return !s.GetValues().vrSettings.cardboard.enableTransitionView; }},
        {"m_SloganHeight", [](const PlayerSettings& s) { return s.GetSplashScreen().m_SloganHeight == 150; }},
        {"m_ShowVelmoSplashScreen",
         [](const PlayerSettings& s) { return s.GetSplashScreen().m_ShowVelmoSplashScreen; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.removed);
        PlayerSettings* settings = NewObject<PlayerSettings>();
        settings->SetValues(MakeChangedValues());
        ChangeSplash(settings->GetSplashScreen(), nullptr, nullptr);
        bool removed = false;
        PlayerSettings* loaded = RoundTripAs(settings, [&](TypeTreeDocument& document)
                                             { removed = document.RemoveField(c.removed); });
        EXPECT_TRUE(removed);
        ASSERT_NE(nullptr, loaded);
        EXPECT_TRUE(c.isDefault(*loaded));
        // The fields next to the missing one still read.
        EXPECT_EQ(core::string("Product"), loaded->GetValues().productName);
        EXPECT_TRUE(loaded->GetValues().forceIOSSpeakersWhenRecording);
        EXPECT_EQ(core::string("ios-game"), loaded->GetSplashScreen().m_AdsIosGameId);
        Object::DeleteObject(loaded);
    }
}

TEST_F(PlayerSettingsTest, SplashRecordResetsToItsValues)
{
    PlayerSettings* owner = NewObject<PlayerSettings>();
    SplashScreenSettings splash(owner);
    ExpectResetSplash(splash);
    EXPECT_EQ(owner, splash.GetOwner());
    ChangeSplash(splash, owner, owner);
    splash.CheckConsistency();
    EXPECT_EQ(200, splash.m_SloganHeight) << "the consistency hook changes nothing";
    splash.Reset();
    ExpectResetSplash(splash);
    EXPECT_EQ(owner, splash.GetOwner());

    // The settings' own reset covers the record and the own fields.
    owner->SetValues(MakeChangedValues());
    ChangeSplash(owner->GetSplashScreen(), owner, owner);
    owner->Reset();
    ExpectResetSplash(owner->GetSplashScreen());
    ExpectSameValues(PlayerSettingsValues(), owner->GetValues());
}

// One accessor: its answer as a number without settings and with the changed settings.
struct AccessorCase
{
    const char* name;
    double (*read)();
    double absent;
    double live;
};

template <class F> double AsNumber(F f)
{
    return static_cast<double>(f());
}

TEST_F(PlayerSettingsTest, AccessorsAnswerClassDefaultsWithoutSettings)
{
    // clang-format off
    const AccessorCase cases[] = {
        {"colour space", [] { return AsNumber(GetActiveColorSpace); }, -1, 1},
        {"run in background", [] { return AsNumber(GetRunInBackground); }, 0, 1},
        {"custom background", [] { return AsNumber(GetUseCustomAppBackgroundBehavior); }, 0, 1},
        {"orientation", [] { return AsNumber(GetDefaultScreenOrientation); }, 4, 3},
        {"portrait", [] { return AsNumber(GetAllowedAutorotateToPortrait); }, 1, 0},
        {"upside down", [] { return AsNumber(GetAllowedAutorotateToPortraitUpsideDown); }, 1, 0},
        {"landscape left", [] { return AsNumber(GetAllowedAutorotateToLandscapeLeft); }, 1, 0},
        {"landscape right", [] { return AsNumber(GetAllowedAutorotateToLandscapeRight); }, 1, 0},
        {"os autorotation", [] { return AsNumber(GetUseOSAutorotation); }, 1, 0},
        {"gestures", [] { return AsNumber(GetDeferSystemGesturesMode); }, 0, 9},
        {"home button", [] { return AsNumber(GetHideHomeButton); }, 0, 1},
        {"depth and stencil", [] { return AsNumber(GetDisableDepthAndStencilBuffers); }, 0, 1},
        {"framebuffer only", [] { return AsNumber(GetMetalFramebufferOnly); }, 0, 1},
        {"restricted backbuffer", [] { return AsNumber(GetMetalRestrictedBackbuffer); }, 0, 1},
        {"multithreaded rendering", [] { return AsNumber(GetMTRendering); }, 1, 0},
        {"scaling mode", [] { return AsNumber(GetResolutionScalingMode); }, 0, 1},
        {"pixel density", [] { return AsNumber(GetTargetPixelDensity); }, 0, 326},
        {"32-bit display buffer", [] { return AsNumber(GetUse32BitDisplayBuffer); }, 1, 0},
        {"gpu skinning", [] { return AsNumber(GetGpuSkinning); }, 0, 1},
        {"stereo path", [] { return AsNumber(GetStereoRenderingPath); }, 0, 2},
        {"cardboard depth", [] { return static_cast<double>(GetCardboardSettings().depthFormat); }, 0, 2},
        {"accelerometer", [] { return AsNumber(GetAccelerometerFrequency); }, 60, 0},
        {"mute others", [] { return AsNumber(GetMuteOtherAudioSources); }, 0, 1},
        {"prepare recording", [] { return AsNumber(GetPrepareIOSForRecording); }, 0, 1},
        {"force speakers", [] { return AsNumber(GetForceIOSSpeakersWhenRecording); }, 0, 1},
        {"colour gamut count", [] { return static_cast<double>(GetColorGamuts().size()); }, 1, 2},
        {"first colour gamut", [] { return static_cast<double>(GetColorGamuts()[0]); }, 0, 3},
        {"show splash", [] { return AsNumber(GetShowSplashScreen); }, 1, 0},
        {"splash ads", [] { return AsNumber(GetShowSplashAds); }, 0, 1},
        {"slogan", [] { return AsNumber(GetShowSplashAdsSlogan); }, 0, 1},
        {"slogan height", [] { return AsNumber(GetSplashSloganHeight); }, 150, 200},
        {"landscape aspect", [] { return AsNumber(GetSplashBackgroundLandscapeAspect); }, 1, 1.5},
        {"portrait aspect", [] { return AsNumber(GetSplashBackgroundPortraitAspect); }, 1, 0.75},
        {"landscape uv width", [] { return static_cast<double>(GetSplashBackgroundLandscapeUvs().width); }, 1, 0.3f},
        {"portrait uv x", [] { return static_cast<double>(GetSplashBackgroundPortraitUvs().x); }, 0, 0.5f},
        {"landscape texture", [] { return static_cast<double>(GetSplashBackgroundLandscape().IsNull()); }, 1, 0},
        {"portrait texture", [] { return static_cast<double>(GetSplashBackgroundPortrait().IsNull()); }, 1, 0},
        {"product guid", [] { return static_cast<double>(GetProductGUID().data[0]); }, 0, 0x01020304u},
    };
    // clang-format on
    auto expectTexts = [](const char* product, const char* company, const char* cloud, const char* url,
                          const char* bundle, const char* iosGame)
    {
        EXPECT_EQ(core::string(product), GetProductName());
        EXPECT_EQ(core::string(company), GetCompanyName());
        EXPECT_EQ(core::string(cloud), GetCloudProjectId());
        EXPECT_EQ(core::string(url), GetAbsoluteURL());
        EXPECT_EQ(core::string(bundle), GetBundleVersion());
        EXPECT_EQ(core::string(iosGame), GetSplashAdsIosGameId());
    };

    ASSERT_EQ(nullptr, GetPlayerSettingsIfExists());
    for (const AccessorCase& c : cases)
        EXPECT_EQ(c.absent, c.read()) << c.name << " without settings";
    expectTexts("", "", "", "", "1.0", "");

    PlayerSettings* settings = NewObject<PlayerSettings>();
    settings->SetValues(MakeChangedValues());
    ChangeSplash(settings->GetSplashScreen(), settings, settings);
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotPlayerSettings, settings));
    EXPECT_EQ(settings, GetPlayerSettingsIfExists());
    EXPECT_EQ(settings, GetPlayerSettings());
    for (const AccessorCase& c : cases)
        EXPECT_EQ(c.live, c.read()) << c.name << " with settings";
    expectTexts("Product", "A company name longer than fifteen", "cloud-1", "https://example.invalid/start",
                "2.5.1", "ios-game");

    // Deleting the settings (as shut-down deletes every object) empties the slot; the answers fall back.
    Object::DeleteObject(settings);
    EXPECT_EQ(nullptr, GetPlayerSettingsIfExists());
    for (const AccessorCase& c : cases)
        EXPECT_EQ(c.absent, c.read()) << c.name << " after the settings were deleted";
    expectTexts("", "", "", "", "1.0", "");
}
} // namespace
