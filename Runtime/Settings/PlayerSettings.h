#pragma once
// The player settings (global manager slot 0, loaded early): the product's identity, background
// behaviour, orientation, rendering and audio switches read by the shell, the platform layer and the
// graphics and audio areas, and the splash-screen record.
//
// Readers never dereference the object directly: every accessor below goes through
// GetPlayerSettingsIfExists() and answers the class default when no settings object exists. The object
// is deleted with all others at shut-down, and platform queries (background behaviour, colour space,
// device settings while the device is destroyed) can still arrive afterwards.
//
// Stored form (after the global manager part), in this order; 4-byte alignment follows every bool and
// every string:
//   "productName", "companyName", "cloudProjectId", "absoluteURL"     string
//   "productGUID"                                                     GUID
//   "bundleVersion"                                                   string
//   "runInBackground", "iosUseCustomAppBackgroundBehavior"            bool
//   "defaultScreenOrientation"                                        int
//   "allowedAutorotateToPortrait", "allowedAutorotateToPortraitUpsideDown",
//   "allowedAutorotateToLandscapeLeft", "allowedAutorotateToLandscapeRight", "useOSAutorotation"  bool
//   "deferSystemGesturesMode"                                         int
//   "hideHomeButton", "disableDepthAndStencilBuffers", "metalFramebufferOnly",
//   "Metal Restricted backbuffer Use", "m_MTRendering"                bool
//   "m_ActiveColorSpace"                                              int (ColorSpace)
//   "m_ColorGamuts"                                                   vector of int
//   "resolutionScalingMode", "targetPixelDensity"                     int
//   "use32BitDisplayBuffer", "gpuSkinning"                            bool
//   "m_StereoRenderingPath"                                           int
//   "vrSettings"                                                      "VRSettings":
//       "cardboard" "CardboardSettings": "depthFormat" int, "enableTransitionView" bool
//   "accelerometerFrequency"                                          int
//   "muteOtherAudioSources", "Prepare IOS For Recording", "Force IOS Speakers When Recording"  bool
//   then the splash-screen record's fields (SplashScreenSettings.h)
// Reading keeps the current value of every field the data lacks.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Settings/SplashScreenSettings.h"
#include "Runtime/Settings/StoredGUID.h"

// Screen orientations of "defaultScreenOrientation".
enum PlayerScreenOrientation : int32_t
{
    kPlayerOrientationPortrait = 0,
    kPlayerOrientationPortraitUpsideDown = 1,
    kPlayerOrientationLandscapeRight = 2,
    kPlayerOrientationLandscapeLeft = 3,
    kPlayerOrientationAutoRotation = 4,
};

// Stereo rendering paths of "m_StereoRenderingPath".
enum PlayerStereoRenderingPath : int32_t
{
    kPlayerStereoRenderingMultiPass = 0,
    kPlayerStereoRenderingSinglePass = 1,
    kPlayerStereoRenderingInstancing = 2,
};

// The class defaults: what a new settings object holds and what the accessors answer without one.
namespace PlayerSettingsDefaults
{
inline constexpr const char* kBundleVersion = "1.0";
inline constexpr bool kRunInBackground = false;
inline constexpr bool kUseCustomAppBackgroundBehavior = false;
inline constexpr int32_t kDefaultScreenOrientation = kPlayerOrientationAutoRotation;
inline constexpr bool kAllowedAutorotate = true;
inline constexpr bool kUseOSAutorotation = true;
inline constexpr int32_t kDeferSystemGesturesMode = 0;
inline constexpr bool kHideHomeButton = false;
inline constexpr bool kDisableDepthAndStencilBuffers = false;
inline constexpr bool kMetalFramebufferOnly = false;
inline constexpr bool kMetalRestrictedBackbuffer = false;
// Multithreaded rendering counts as on when there are no settings.
inline constexpr bool kMTRendering = true;
inline constexpr int32_t kActiveColorSpace = kGammaColorSpace;
inline constexpr int32_t kColorGamut = 0;
inline constexpr int32_t kResolutionScalingMode = 0;
inline constexpr int32_t kTargetPixelDensity = 0;
inline constexpr bool kUse32BitDisplayBuffer = true;
inline constexpr bool kGpuSkinning = false;
inline constexpr int32_t kStereoRenderingPath = kPlayerStereoRenderingMultiPass;
inline constexpr int32_t kCardboardDepthFormat = 0;
inline constexpr bool kCardboardEnableTransitionView = false;
inline constexpr int32_t kAccelerometerFrequency = 60;
inline constexpr bool kMuteOtherAudioSources = false;
inline constexpr bool kPrepareIOSForRecording = false;
inline constexpr bool kForceIOSSpeakersWhenRecording = false;
} // namespace PlayerSettingsDefaults

// "CardboardSettings" of "vrSettings".
struct PlayerCardboardSettings
{
    static const char* GetTypeString() { return "CardboardSettings"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    int32_t depthFormat = PlayerSettingsDefaults::kCardboardDepthFormat;
    bool enableTransitionView = PlayerSettingsDefaults::kCardboardEnableTransitionView;
};

// "VRSettings", "vrSettings" of the player settings.
struct PlayerVRSettings
{
    static const char* GetTypeString() { return "VRSettings"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PlayerCardboardSettings cardboard;
};

// The player settings' own fields (everything but the splash-screen record), with the class defaults.
struct PlayerSettingsValues
{
    PlayerSettingsValues();

    core::string productName;
    core::string companyName;
    core::string cloudProjectId;
    core::string absoluteURL;
    StoredGUID productGUID;
    core::string bundleVersion;
    bool runInBackground = PlayerSettingsDefaults::kRunInBackground;
    bool iosUseCustomAppBackgroundBehavior = PlayerSettingsDefaults::kUseCustomAppBackgroundBehavior;
    int32_t defaultScreenOrientation = PlayerSettingsDefaults::kDefaultScreenOrientation;
    bool allowedAutorotateToPortrait = PlayerSettingsDefaults::kAllowedAutorotate;
    bool allowedAutorotateToPortraitUpsideDown = PlayerSettingsDefaults::kAllowedAutorotate;
    bool allowedAutorotateToLandscapeLeft = PlayerSettingsDefaults::kAllowedAutorotate;
    bool allowedAutorotateToLandscapeRight = PlayerSettingsDefaults::kAllowedAutorotate;
    bool useOSAutorotation = PlayerSettingsDefaults::kUseOSAutorotation;
    // Bits 1, 2, 4 and 8: the screen edges whose system gestures are deferred.
    int32_t deferSystemGesturesMode = PlayerSettingsDefaults::kDeferSystemGesturesMode;
    bool hideHomeButton = PlayerSettingsDefaults::kHideHomeButton;
    bool disableDepthAndStencilBuffers = PlayerSettingsDefaults::kDisableDepthAndStencilBuffers;
    bool metalFramebufferOnly = PlayerSettingsDefaults::kMetalFramebufferOnly;
    // Stored as "Metal Restricted backbuffer Use": the back buffer is framebuffer-only.
    bool metalRestrictedBackbuffer = PlayerSettingsDefaults::kMetalRestrictedBackbuffer;
    bool mtRendering = PlayerSettingsDefaults::kMTRendering;
    int32_t activeColorSpace = PlayerSettingsDefaults::kActiveColorSpace;
    dynamic_array<int32_t> colorGamuts;
    int32_t resolutionScalingMode = PlayerSettingsDefaults::kResolutionScalingMode;
    int32_t targetPixelDensity = PlayerSettingsDefaults::kTargetPixelDensity;
    bool use32BitDisplayBuffer = PlayerSettingsDefaults::kUse32BitDisplayBuffer;
    bool gpuSkinning = PlayerSettingsDefaults::kGpuSkinning;
    int32_t stereoRenderingPath = PlayerSettingsDefaults::kStereoRenderingPath;
    PlayerVRSettings vrSettings;
    // Readings per second; 0 turns the accelerometer off.
    int32_t accelerometerFrequency = PlayerSettingsDefaults::kAccelerometerFrequency;
    bool muteOtherAudioSources = PlayerSettingsDefaults::kMuteOtherAudioSources;
    bool prepareIOSForRecording = PlayerSettingsDefaults::kPrepareIOSForRecording;
    bool forceIOSSpeakersWhenRecording = PlayerSettingsDefaults::kForceIOSSpeakersWhenRecording;
};

class PlayerSettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(PlayerSettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    PlayerSettings(MemLabelId label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    // Class callbacks: GetActiveColorSpace() (Runtime/Math/ColorSpace.h) reads the settings of slot 0
    // from initialisation to cleanup.
    static void InitializeClass();
    static void CleanupClass();

    // Every field back to its class default, the splash-screen record included.
    void Reset() override;
    void CheckConsistency() override { m_SplashScreen.CheckConsistency(); }

    const PlayerSettingsValues& GetValues() const { return m_Values; }
    // Replaces the own fields (the data writer and tests set up settings this way).
    void SetValues(const PlayerSettingsValues& values);
    SplashScreenSettings& GetSplashScreen() { return m_SplashScreen; }
    const SplashScreenSettings& GetSplashScreen() const { return m_SplashScreen; }

  private:
    PlayerSettingsValues m_Values;
    SplashScreenSettings m_SplashScreen;
};

// The settings of slot 0, or null; creates nothing.
PlayerSettings* GetPlayerSettingsIfExists();
// The same object through the ordinary look-up. Callers that may run without settings use the accessors
// below instead.
PlayerSettings* GetPlayerSettings();

// The accessors: the live value, or the class default when no settings object exists. Main thread, or
// (colour space, rendering switches) any thread once the settings are loaded and rendering has started;
// nothing writes them after that.
//
// The colour space is asked through GetActiveColorSpace() of Runtime/Math/ColorSpace.h, which these
// settings answer: "m_ActiveColorSpace" (1 linear, 0 gamma), or -1 (kUninitializedColorSpace) without
// settings. It takes no lock.
core::string GetProductName();
core::string GetCompanyName();
core::string GetCloudProjectId();
core::string GetAbsoluteURL();
StoredGUID GetProductGUID();
core::string GetBundleVersion();
// Settings exist and "runInBackground" is set.
bool GetRunInBackground();
// "iosUseCustomAppBackgroundBehavior": the application keeps running in the background.
bool GetUseCustomAppBackgroundBehavior();
int32_t GetDefaultScreenOrientation();
bool GetAllowedAutorotateToPortrait();
bool GetAllowedAutorotateToPortraitUpsideDown();
bool GetAllowedAutorotateToLandscapeLeft();
bool GetAllowedAutorotateToLandscapeRight();
bool GetUseOSAutorotation();
int32_t GetDeferSystemGesturesMode();
bool GetHideHomeButton();
bool GetDisableDepthAndStencilBuffers();
bool GetMetalFramebufferOnly();
bool GetMetalRestrictedBackbuffer();
// Multithreaded rendering: true without settings.
bool GetMTRendering();
dynamic_array<int32_t> GetColorGamuts();
int32_t GetResolutionScalingMode();
int32_t GetTargetPixelDensity();
bool GetUse32BitDisplayBuffer();
bool GetGpuSkinning();
int32_t GetStereoRenderingPath();
PlayerCardboardSettings GetCardboardSettings();
int32_t GetAccelerometerFrequency();
bool GetMuteOtherAudioSources();
bool GetPrepareIOSForRecording();
bool GetForceIOSSpeakersWhenRecording();

// The splash-screen record's values, read the same way.
bool GetShowSplashScreen();
bool GetShowSplashAds();
core::string GetSplashAdsIosGameId();
bool GetShowSplashAdsSlogan();
int32_t GetSplashSloganHeight();
float GetSplashBackgroundLandscapeAspect();
float GetSplashBackgroundPortraitAspect();
Rectf GetSplashBackgroundLandscapeUvs();
Rectf GetSplashBackgroundPortraitUvs();
PPtr<Object> GetSplashBackgroundLandscape();
PPtr<Object> GetSplashBackgroundPortrait();
