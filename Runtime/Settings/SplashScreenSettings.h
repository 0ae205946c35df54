#pragma once
// The splash-screen settings: a record inside the player settings, stored with them (its fields follow
// the player settings' own fields, without a node of its own). The splash screen reads the show flag,
// the background aspects, UV rectangles and textures; the start-up reads the splash-ads fields.
//
// Texture references are stored as "PPtr<Texture2D>" and logo sprites as "PPtr<Sprite>"; until those
// classes exist they are kept as plain object references, and their readers check the class.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class Object;

// One logo of the splash sequence: "SplashScreenLogo" with "logo" (PPtr<Sprite>) and "duration" (seconds).
struct SplashScreenLogo
{
    VELMO_DECLARE_SERIALIZE(SplashScreenLogo)
    PPtr<Object> logo;
    float duration = 2.0f;
};

// The values that a reset gives the record.
namespace SplashScreenDefaults
{
inline constexpr bool kShowSplashScreen = true;
inline constexpr bool kShowLogo = true;
inline constexpr int kLogoStyle = 1;
inline constexpr int kAnimation = 1;
inline constexpr int kDrawMode = 0;
inline constexpr float kBackgroundAnimationZoom = 1.0f;
inline constexpr float kLogoAnimationZoom = 1.0f;
inline constexpr float kBackgroundLandscapeAspect = 1.0f;
inline constexpr float kBackgroundPortraitAspect = 1.0f;
inline constexpr float kOverlayOpacity = 1.0f;
inline constexpr Rectf kBackgroundUvs{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAf kBackgroundColor{35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f};
inline constexpr bool kShowSplashAds = false;
inline constexpr bool kShowSplashAdsSlogan = false;
inline constexpr int kSloganHeight = 150;
} // namespace SplashScreenDefaults

class SplashScreenSettings
{
  public:
    // The owner is the player settings object that holds the record. The logo list and the two game ids
    // start empty, the textures as none, everything else as Reset leaves it.
    explicit SplashScreenSettings(Object* owner);
    SplashScreenSettings(const SplashScreenSettings&) = delete;
    SplashScreenSettings& operator=(const SplashScreenSettings&) = delete;

    // Every field back to the values of SplashScreenDefaults (lists and ids empty, textures none).
    void Reset();
    // Nothing to correct: every stored value is usable as it is.
    void CheckConsistency() {}
    // The fields in their stored order (run by the owner's transfer).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    Object* GetOwner() const { return m_Owner; }

    // What the splash screen reads.
    bool GetShowSplashScreen() const { return m_ShowVelmoSplashScreen; }
    float GetBackgroundLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetBackgroundPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    const Rectf& GetBackgroundLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf& GetBackgroundPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    PPtr<Object> GetBackgroundLandscape() const { return m_SplashScreenBackgroundLandscape; }
    PPtr<Object> GetBackgroundPortrait() const { return m_SplashScreenBackgroundPortrait; }

    // The fields, in their stored order. Written directly by the owner's loaders and the data writer.
    bool m_ShowVelmoSplashScreen;
    bool m_ShowVelmoSplashLogo;
    int32_t m_SplashScreenLogoStyle;
    int32_t m_SplashScreenAnimation;
    int32_t m_SplashScreenDrawMode;
    float m_SplashScreenBackgroundAnimationZoom;
    float m_SplashScreenLogoAnimationZoom;
    float m_SplashScreenBackgroundLandscapeAspect;
    float m_SplashScreenBackgroundPortraitAspect;
    float m_SplashScreenOverlayOpacity;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Object> m_SplashScreenBackgroundLandscape;
    PPtr<Object> m_SplashScreenBackgroundPortrait;
    ColorRGBAf m_SplashScreenBackgroundColor;
    PPtr<Object> m_VirtualRealitySplashScreen;
    bool m_ShowVelmoSplashAds;
    core::string m_AdsAndroidGameId;
    core::string m_AdsIosGameId;
    bool m_ShowSplashAdsSlogan;
    PPtr<Object> m_SloganImage;
    int32_t m_SloganHeight;

  private:
    Object* m_Owner;
};
