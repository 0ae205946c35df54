#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Settings/SettingsTransfer.h"

template <class TransferFunction> void CardboardSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    TransferFlag(transfer, enableTransitionView, "enableTransitionView");
}

template <class TransferFunction> void VRSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(cardboard, "cardboard");
}

PlayerSettingsValues::PlayerSettingsValues()
    : bundleVersion(PlayerSettingsDefaults::kBundleVersion), colorGamuts(kMemDynamicArray)
{
    colorGamuts.push_back(PlayerSettingsDefaults::kColorGamut);
}

PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SplashScreen(this)
{
}

PlayerSettings::~PlayerSettings()
{
}

namespace
{
int ReadActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->GetValues().activeColorSpace : kUninitializedColorSpace;
}
} // namespace

void PlayerSettings::InitializeClass()
{
    SetActiveColorSpaceSource(&ReadActiveColorSpace);
}

void PlayerSettings::CleanupClass()
{
    SetActiveColorSpaceSource(nullptr);
}

void PlayerSettings::Reset()
{
    Super::Reset();
    m_Values = PlayerSettingsValues();
    m_SplashScreen.Reset();
}

void PlayerSettings::SetValues(const PlayerSettingsValues& values)
{
    m_Values = values;
}

template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PlayerSettingsValues& v = m_Values;
    transfer.Transfer(v.productName, "productName");
    transfer.Transfer(v.companyName, "companyName");
    transfer.Transfer(v.cloudProjectId, "cloudProjectId");
    transfer.Transfer(v.absoluteURL, "absoluteURL");
    transfer.Transfer(v.productGUID, "productGUID");
    transfer.Transfer(v.bundleVersion, "bundleVersion");
    TransferFlag(transfer, v.runInBackground, "runInBackground");
    TransferFlag(transfer, v.iosUseCustomAppBackgroundBehavior, "iosUseCustomAppBackgroundBehavior");
    transfer.Transfer(v.defaultScreenOrientation, "defaultScreenOrientation");
    TransferFlag(transfer, v.allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    TransferFlag(transfer, v.allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    TransferFlag(transfer, v.allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    TransferFlag(transfer, v.allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    TransferFlag(transfer, v.useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(v.deferSystemGesturesMode, "deferSystemGesturesMode");
    TransferFlag(transfer, v.hideHomeButton, "hideHomeButton");
    TransferFlag(transfer, v.disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    TransferFlag(transfer, v.metalFramebufferOnly, "metalFramebufferOnly");
    TransferFlag(transfer, v.metalRestrictedBackbuffer, "Metal Restricted backbuffer Use");
    TransferFlag(transfer, v.mtRendering, "m_MTRendering");
    transfer.Transfer(v.activeColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(v.colorGamuts, "m_ColorGamuts");
    transfer.Align();
    transfer.Transfer(v.resolutionScalingMode, "resolutionScalingMode");
    transfer.Transfer(v.targetPixelDensity, "targetPixelDensity");
    TransferFlag(transfer, v.use32BitDisplayBuffer, "use32BitDisplayBuffer");
    TransferFlag(transfer, v.gpuSkinning, "gpuSkinning");
    transfer.Transfer(v.stereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(v.vrSettings, "vrSettings");
    transfer.Transfer(v.accelerometerFrequency, "accelerometerFrequency");
    TransferFlag(transfer, v.muteOtherAudioSources, "muteOtherAudioSources");
    TransferFlag(transfer, v.prepareIOSForRecording, "Prepare IOS For Recording");
    TransferFlag(transfer, v.forceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    m_SplashScreen.Transfer(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

PlayerSettings* GetPlayerSettingsIfExists()
{
    // The table holds null or an object of the slot's class.
    return static_cast<PlayerSettings*>(GameManagerTable::GetManagerIfExists(kManagerSlotPlayerSettings));
}

PlayerSettings* GetPlayerSettings()
{
    return static_cast<PlayerSettings*>(GameManagerTable::GetManager(kManagerSlotPlayerSettings));
}

namespace
{
// One field of the live settings, or the fallback without them.
template <class T> T ReadSetting(T PlayerSettingsValues::*field, const T& fallback)
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->GetValues().*field : fallback;
}

template <class T> T ReadSplashSetting(T SplashScreenSettings::*field, const T& fallback)
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->GetSplashScreen().*field : fallback;
}

} // namespace

namespace D = PlayerSettingsDefaults;
namespace S = SplashScreenDefaults;

// clang-format off
core::string GetProductName() { return ReadSetting(&PlayerSettingsValues::productName, core::string()); }
core::string GetCompanyName() { return ReadSetting(&PlayerSettingsValues::companyName, core::string()); }
core::string GetCloudProjectId() { return ReadSetting(&PlayerSettingsValues::cloudProjectId, core::string()); }
core::string GetAbsoluteURL() { return ReadSetting(&PlayerSettingsValues::absoluteURL, core::string()); }
StoredGUID GetProductGUID() { return ReadSetting(&PlayerSettingsValues::productGUID, StoredGUID()); }
core::string GetBundleVersion() { return ReadSetting(&PlayerSettingsValues::bundleVersion, core::string(D::kBundleVersion)); }
bool GetRunInBackground() { return ReadSetting(&PlayerSettingsValues::runInBackground, D::kRunInBackground); }
bool GetUseCustomAppBackgroundBehavior() { return ReadSetting(&PlayerSettingsValues::iosUseCustomAppBackgroundBehavior, D::kUseCustomAppBackgroundBehavior); }
int32_t GetDefaultScreenOrientation() { return ReadSetting(&PlayerSettingsValues::defaultScreenOrientation, D::kDefaultScreenOrientation); }
bool GetAllowedAutorotateToPortrait() { return ReadSetting(&PlayerSettingsValues::allowedAutorotateToPortrait, D::kAllowedAutorotate); }
bool GetAllowedAutorotateToPortraitUpsideDown() { return ReadSetting(&PlayerSettingsValues::allowedAutorotateToPortraitUpsideDown, D::kAllowedAutorotate); }
bool GetAllowedAutorotateToLandscapeLeft() { return ReadSetting(&PlayerSettingsValues::allowedAutorotateToLandscapeLeft, D::kAllowedAutorotate); }
bool GetAllowedAutorotateToLandscapeRight() { return ReadSetting(&PlayerSettingsValues::allowedAutorotateToLandscapeRight, D::kAllowedAutorotate); }
bool GetUseOSAutorotation() { return ReadSetting(&PlayerSettingsValues::useOSAutorotation, D::kUseOSAutorotation); }
int32_t GetDeferSystemGesturesMode() { return ReadSetting(&PlayerSettingsValues::deferSystemGesturesMode, D::kDeferSystemGesturesMode); }
bool GetHideHomeButton() { return ReadSetting(&PlayerSettingsValues::hideHomeButton, D::kHideHomeButton); }
bool GetDisableDepthAndStencilBuffers() { return ReadSetting(&PlayerSettingsValues::disableDepthAndStencilBuffers, D::kDisableDepthAndStencilBuffers); }
bool GetMetalFramebufferOnly() { return ReadSetting(&PlayerSettingsValues::metalFramebufferOnly, D::kMetalFramebufferOnly); }
bool GetMetalRestrictedBackbuffer() { return ReadSetting(&PlayerSettingsValues::metalRestrictedBackbuffer, D::kMetalRestrictedBackbuffer); }
bool GetMTRendering() { return ReadSetting(&PlayerSettingsValues::mtRendering, D::kMTRendering); }
int32_t GetResolutionScalingMode() { return ReadSetting(&PlayerSettingsValues::resolutionScalingMode, D::kResolutionScalingMode); }
int32_t GetTargetPixelDensity() { return ReadSetting(&PlayerSettingsValues::targetPixelDensity, D::kTargetPixelDensity); }
bool GetUse32BitDisplayBuffer() { return ReadSetting(&PlayerSettingsValues::use32BitDisplayBuffer, D::kUse32BitDisplayBuffer); }
bool GetGpuSkinning() { return ReadSetting(&PlayerSettingsValues::gpuSkinning, D::kGpuSkinning); }
int32_t GetStereoRenderingPath() { return ReadSetting(&PlayerSettingsValues::stereoRenderingPath, D::kStereoRenderingPath); }
int32_t GetAccelerometerFrequency() { return ReadSetting(&PlayerSettingsValues::accelerometerFrequency, D::kAccelerometerFrequency); }
bool GetMuteOtherAudioSources() { return ReadSetting(&PlayerSettingsValues::muteOtherAudioSources, D::kMuteOtherAudioSources); }
bool GetPrepareIOSForRecording() { return ReadSetting(&PlayerSettingsValues::prepareIOSForRecording, D::kPrepareIOSForRecording); }
bool GetForceIOSSpeakersWhenRecording() { return ReadSetting(&PlayerSettingsValues::forceIOSSpeakersWhenRecording, D::kForceIOSSpeakersWhenRecording); }

bool GetShowSplashScreen() { return ReadSplashSetting(&SplashScreenSettings::m_ShowVelmoSplashScreen, S::kShowSplashScreen); }
bool GetShowSplashAds() { return ReadSplashSetting(&SplashScreenSettings::m_ShowVelmoSplashAds, S::kShowSplashAds); }
core::string GetSplashAdsIosGameId() { return ReadSplashSetting(&SplashScreenSettings::m_AdsIosGameId, core::string()); }
bool GetShowSplashAdsSlogan() { return ReadSplashSetting(&SplashScreenSettings::m_ShowSplashAdsSlogan, S::kShowSplashAdsSlogan); }
int32_t GetSplashSloganHeight() { return ReadSplashSetting(&SplashScreenSettings::m_SloganHeight, static_cast<int32_t>(S::kSloganHeight)); }
float GetSplashBackgroundLandscapeAspect() { return ReadSplashSetting(&SplashScreenSettings::m_SplashScreenBackgroundLandscapeAspect, S::kBackgroundLandscapeAspect); }
float GetSplashBackgroundPortraitAspect() { return ReadSplashSetting(&SplashScreenSettings::m_SplashScreenBackgroundPortraitAspect, S::kBackgroundPortraitAspect); }
Rectf GetSplashBackgroundLandscapeUvs() { return ReadSplashSetting(&SplashScreenSettings::m_SplashScreenBackgroundLandscapeUvs, S::kBackgroundUvs); }
Rectf GetSplashBackgroundPortraitUvs() { return ReadSplashSetting(&SplashScreenSettings::m_SplashScreenBackgroundPortraitUvs, S::kBackgroundUvs); }
PPtr<Object> GetSplashBackgroundLandscape() { return ReadSplashSetting(&SplashScreenSettings::m_SplashScreenBackgroundLandscape, PPtr<Object>()); }
PPtr<Object> GetSplashBackgroundPortrait() { return ReadSplashSetting(&SplashScreenSettings::m_SplashScreenBackgroundPortrait, PPtr<Object>()); }
// clang-format on

dynamic_array<int32_t> GetColorGamuts()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    if (settings != nullptr)
        return settings->GetValues().colorGamuts;
    dynamic_array<int32_t> gamuts(kMemDynamicArray);
    gamuts.push_back(D::kColorGamut);
    return gamuts;
}

CardboardSettings GetCardboardSettings()
{
    return ReadSetting(&PlayerSettingsValues::vrSettings, VRSettings()).cardboard;
}
