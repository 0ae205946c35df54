#include "Runtime/Settings/SplashScreenSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Settings/SettingsTransfer.h"

namespace
{
const char kTextureReferenceType[] = "PPtr<Texture2D>";
const char kSpriteReferenceType[] = "PPtr<Sprite>";
} // namespace

template <class TransferFunction> void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(logo, "logo", kSpriteReferenceType);
    transfer.Transfer(duration, "duration");
}

SplashScreenSettings::SplashScreenSettings(Object* owner)
    : m_SplashScreenLogos(kMemDynamicArray), m_AdsAndroidGameId(kMemString), m_AdsIosGameId(kMemString),
      m_Owner(owner)
{
    Reset();
}

void SplashScreenSettings::Reset()
{
    using namespace SplashScreenDefaults;
    m_ShowVelmoSplashScreen = kShowSplashScreen;
    m_ShowVelmoSplashLogo = kShowLogo;
    m_SplashScreenLogoStyle = kLogoStyle;
    m_SplashScreenAnimation = kAnimation;
    m_SplashScreenDrawMode = kDrawMode;
    m_SplashScreenBackgroundAnimationZoom = kBackgroundAnimationZoom;
    m_SplashScreenLogoAnimationZoom = kLogoAnimationZoom;
    m_SplashScreenBackgroundLandscapeAspect = kBackgroundLandscapeAspect;
    m_SplashScreenBackgroundPortraitAspect = kBackgroundPortraitAspect;
    m_SplashScreenOverlayOpacity = kOverlayOpacity;
    m_SplashScreenBackgroundLandscapeUvs = kBackgroundUvs;
    m_SplashScreenBackgroundPortraitUvs = kBackgroundUvs;
    m_SplashScreenLogos.clear();
    m_SplashScreenBackgroundLandscape = PPtr<Object>();
    m_SplashScreenBackgroundPortrait = PPtr<Object>();
    m_SplashScreenBackgroundColor = kBackgroundColor;
    m_VirtualRealitySplashScreen = PPtr<Object>();
    m_ShowVelmoSplashAds = kShowSplashAds;
    m_AdsAndroidGameId.clear();
    m_AdsIosGameId.clear();
    m_ShowSplashAdsSlogan = kShowSplashAdsSlogan;
    m_SloganImage = PPtr<Object>();
    m_SloganHeight = kSloganHeight;
}

template <class TransferFunction> void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    TransferFlag(transfer, m_ShowVelmoSplashScreen, "m_ShowVelmoSplashScreen");
    TransferFlag(transfer, m_ShowVelmoSplashLogo, "m_ShowVelmoSplashLogo");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Align();
    transfer.TransferWithTypeString(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape",
                                    kTextureReferenceType);
    transfer.TransferWithTypeString(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait",
                                    kTextureReferenceType);
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    transfer.TransferWithTypeString(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen",
                                    kTextureReferenceType);
    TransferFlag(transfer, m_ShowVelmoSplashAds, "m_ShowVelmoSplashAds");
    transfer.Transfer(m_AdsAndroidGameId, "m_AdsAndroidGameId");
    transfer.Transfer(m_AdsIosGameId, "m_AdsIosGameId");
    TransferFlag(transfer, m_ShowSplashAdsSlogan, "m_ShowSplashAdsSlogan");
    transfer.TransferWithTypeString(m_SloganImage, "m_SloganImage", kTextureReferenceType);
    transfer.Transfer(m_SloganHeight, "m_SloganHeight");
}

template void SplashScreenSettings::Transfer<StreamedWriteTransfer>(StreamedWriteTransfer&);
template void SplashScreenSettings::Transfer<StreamedReadTransfer>(StreamedReadTransfer&);
template void SplashScreenSettings::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);
template void SplashScreenSettings::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void SplashScreenSettings::Transfer<SafeReadTransfer>(SafeReadTransfer&);
