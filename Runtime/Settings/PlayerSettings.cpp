#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Settings/SettingsTransfer.h"

template <class TransferFunction> void PlayerCardboardSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    TransferFlag(transfer, enableTransitionView, "enableTransitionView");
}

template <class TransferFunction> void PlayerVRSettings::Transfer(TransferFunction& transfer)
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
using V = PlayerSettingsValues;
using Splash = SplashScreenSettings;

core::string GetProductName()
{
    return ReadSetting(&V::productName, core::string());
}
core::string GetCompanyName()
{
    return ReadSetting(&V::companyName, core::string());
}
core::string GetCloudProjectId()
{
    return ReadSetting(&V::cloudProjectId, core::string());
}
core::string GetAbsoluteURL()
{
    return ReadSetting(&V::absoluteURL, core::string());
}
StoredGUID GetProductGUID()
{
    return ReadSetting(&V::productGUID, StoredGUID());
}
core::string GetBundleVersion()
{
    return ReadSetting(&V::bundleVersion, core::string(D::kBundleVersion));
}
bool GetRunInBackground()
{
    return ReadSetting(&V::runInBackground, D::kRunInBackground);
}
bool GetUseCustomAppBackgroundBehavior()
{
    return ReadSetting(&V::iosUseCustomAppBackgroundBehavior, D::kUseCustomAppBackgroundBehavior);
}
int32_t GetDefaultScreenOrientation()
{
    return ReadSetting(&V::defaultScreenOrientation, D::kDefaultScreenOrientation);
}
bool GetAllowedAutorotateToPortrait()
{
    return ReadSetting(&V::allowedAutorotateToPortrait, D::kAllowedAutorotate);
}
bool GetAllowedAutorotateToPortraitUpsideDown()
{
    return ReadSetting(&V::allowedAutorotateToPortraitUpsideDown, D::kAllowedAutorotate);
}
bool GetAllowedAutorotateToLandscapeLeft()
{
    return ReadSetting(&V::allowedAutorotateToLandscapeLeft, D::kAllowedAutorotate);
}
bool GetAllowedAutorotateToLandscapeRight()
{
    return ReadSetting(&V::allowedAutorotateToLandscapeRight, D::kAllowedAutorotate);
}
bool GetUseOSAutorotation()
{
    return ReadSetting(&V::useOSAutorotation, D::kUseOSAutorotation);
}
int32_t GetDeferSystemGesturesMode()
{
    return ReadSetting(&V::deferSystemGesturesMode, D::kDeferSystemGesturesMode);
}
bool GetHideHomeButton()
{
    return ReadSetting(&V::hideHomeButton, D::kHideHomeButton);
}
bool GetDisableDepthAndStencilBuffers()
{
    return ReadSetting(&V::disableDepthAndStencilBuffers, D::kDisableDepthAndStencilBuffers);
}
bool GetMetalFramebufferOnly()
{
    return ReadSetting(&V::metalFramebufferOnly, D::kMetalFramebufferOnly);
}
bool GetMetalRestrictedBackbuffer()
{
    return ReadSetting(&V::metalRestrictedBackbuffer, D::kMetalRestrictedBackbuffer);
}
bool GetMTRendering()
{
    return ReadSetting(&V::mtRendering, D::kMTRendering);
}
// Device creation asks the settings whether rendering may run on its own thread. Installed while the
// program starts: the graphics layer sits below the settings and cannot call them itself.
const bool gMTRenderingQueryInstalled = (SetGfxMultithreadedRenderingQuery(&GetMTRendering), true);
int32_t GetResolutionScalingMode()
{
    return ReadSetting(&V::resolutionScalingMode, D::kResolutionScalingMode);
}
int32_t GetTargetPixelDensity()
{
    return ReadSetting(&V::targetPixelDensity, D::kTargetPixelDensity);
}
bool GetUse32BitDisplayBuffer()
{
    return ReadSetting(&V::use32BitDisplayBuffer, D::kUse32BitDisplayBuffer);
}
bool GetGpuSkinning()
{
    return ReadSetting(&V::gpuSkinning, D::kGpuSkinning);
}
int32_t GetStereoRenderingPath()
{
    return ReadSetting(&V::stereoRenderingPath, D::kStereoRenderingPath);
}
int32_t GetAccelerometerFrequency()
{
    return ReadSetting(&V::accelerometerFrequency, D::kAccelerometerFrequency);
}
bool GetMuteOtherAudioSources()
{
    return ReadSetting(&V::muteOtherAudioSources, D::kMuteOtherAudioSources);
}
bool GetPrepareIOSForRecording()
{
    return ReadSetting(&V::prepareIOSForRecording, D::kPrepareIOSForRecording);
}
bool GetForceIOSSpeakersWhenRecording()
{
    return ReadSetting(&V::forceIOSSpeakersWhenRecording, D::kForceIOSSpeakersWhenRecording);
}

bool GetShowSplashScreen()
{
    return ReadSplashSetting(&Splash::m_ShowVelmoSplashScreen, S::kShowSplashScreen);
}
bool GetShowSplashAds()
{
    return ReadSplashSetting(&Splash::m_ShowVelmoSplashAds, S::kShowSplashAds);
}
core::string GetSplashAdsIosGameId()
{
    return ReadSplashSetting(&Splash::m_AdsIosGameId, core::string());
}
bool GetShowSplashAdsSlogan()
{
    return ReadSplashSetting(&Splash::m_ShowSplashAdsSlogan, S::kShowSplashAdsSlogan);
}
int32_t GetSplashSloganHeight()
{
    return ReadSplashSetting(&Splash::m_SloganHeight, static_cast<int32_t>(S::kSloganHeight));
}
float GetSplashBackgroundLandscapeAspect()
{
    return ReadSplashSetting(&Splash::m_SplashScreenBackgroundLandscapeAspect, S::kBackgroundLandscapeAspect);
}
float GetSplashBackgroundPortraitAspect()
{
    return ReadSplashSetting(&Splash::m_SplashScreenBackgroundPortraitAspect, S::kBackgroundPortraitAspect);
}
Rectf GetSplashBackgroundLandscapeUvs()
{
    return ReadSplashSetting(&Splash::m_SplashScreenBackgroundLandscapeUvs, S::kBackgroundUvs);
}
Rectf GetSplashBackgroundPortraitUvs()
{
    return ReadSplashSetting(&Splash::m_SplashScreenBackgroundPortraitUvs, S::kBackgroundUvs);
}
PPtr<Object> GetSplashBackgroundLandscape()
{
    return ReadSplashSetting(&Splash::m_SplashScreenBackgroundLandscape, PPtr<Object>());
}
PPtr<Object> GetSplashBackgroundPortrait()
{
    return ReadSplashSetting(&Splash::m_SplashScreenBackgroundPortrait, PPtr<Object>());
}

namespace
{
int ReadActiveColorSpace()
{
    return ReadSetting(&V::activeColorSpace, static_cast<int32_t>(kUninitializedColorSpace));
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

dynamic_array<int32_t> GetColorGamuts()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    if (settings != nullptr)
        return settings->GetValues().colorGamuts;
    dynamic_array<int32_t> gamuts(kMemDynamicArray);
    gamuts.push_back(D::kColorGamut);
    return gamuts;
}

PlayerCardboardSettings GetCardboardSettings()
{
    return ReadSetting(&V::vrSettings, PlayerVRSettings()).cardboard;
}
