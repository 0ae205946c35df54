#include <gtest/gtest.h>
#include <functional>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class RenderTextureTest : public TextureTest
{
  protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.hasMultiSample = true;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
    }
    RenderTexture* MakeCreated(int width = 64, int height = 32)
    {
        RenderTexture* texture = NewObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
};

TEST_F(RenderTextureTest, CreatedTexturesRefuseDescriptorChanges)
{
    RenderTexture* texture = MakeCreated();
    struct Row
    {
        std::function<void(RenderTexture&)> set;
        const char* refusal; // null: an unchanged value is accepted silently
    } rows[] = {
        {[](RenderTexture& t) { t.SetWidth(64); }, "Setting width of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetHeight(8); }, "Setting height of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetAntiAliasing(4); }, "Setting anti-aliasing of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetAntiAliasing(1); }, nullptr},
        {[](RenderTexture& t) { t.SetDepthFormat(1); }, "Setting depth format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDimension(4); }, "Setting dimension of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetColorFormat(0); }, "Setting color format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetMipMap(false); }, "Setting mipmap mode of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetSRGBReadWrite(true); }, "Setting sRGB mode of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetSRGBReadWrite(false); }, nullptr},
        {[](RenderTexture& t) { t.SetDescriptor(RenderTextureDescriptor()); }, "Setting render texture desc of already created render texture is not supported!"},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        row.set(*texture);
        if (row.refusal != nullptr)
            EXPECT_EQ(1, log.Count(row.refusal)) << log.Messages();
        else
            EXPECT_EQ(0u, log.Size()) << log.Messages();
    }
    EXPECT_EQ(64, texture->GetDataWidth());
    EXPECT_EQ(32, texture->GetDataHeight());
    EXPECT_EQ(1, texture->GetDescriptor().msaaSamples);
}

TEST_F(RenderTextureTest, RangeChecksComeBeforeTheCreatedTest)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    LogCapture log;
    texture->SetAntiAliasing(0);
    texture->SetColorFormat(28);
    texture->SetDepthFormat(3);
    texture->SetDimension(7);
    texture->SetBindMS(true); // fine for 2D
    texture->SetDimension(3);
    texture->SetBindMS(false);
    EXPECT_EQ(1, log.Count("Invalid antiAliasing value (must be at least 1)"));
    EXPECT_EQ(1, log.Count("Invalid RenderTextureFormat!"));
    EXPECT_EQ(1, log.Count("Invalid DepthBufferFormat!"));
    EXPECT_EQ(1, log.Count("Setting unsupported RenderTexture dimension 7"));
    EXPECT_EQ(kTexDim3D, texture->GetDimension());
    texture->SetBindMS(true);
    EXPECT_EQ(1, log.Count("Invalid operation for this texture type"));
}

TEST_F(RenderTextureTest, DescriptorResolvesTheDefaultFormatAndKeepsOtherFlags)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    RenderTextureDescriptor desc;
    desc.width = 128;
    desc.height = 64;
    desc.colorFormat = kRTFormatDefault;
    desc.flags = kRTFlagMipMap | kRTFlagRandomWrite;
    desc.vrUsage = 2;
    texture->SetRenderTextureDescriptor(desc);
    const RenderTextureDescriptor& stored = texture->GetDescriptor();
    EXPECT_EQ(GetGfxDevice().GetDefaultRTFormat(), stored.colorFormat);
    EXPECT_EQ(kRTFlagMipMap | kRTFlagRandomWrite | kRTFlagScriptCreated, stored.flags);
    EXPECT_EQ(2, stored.vrUsage);
    EXPECT_EQ(8, texture->CountMipmaps());
    float x = 0, y = 0;
    texture->GetTexelSize(x, y);
    EXPECT_FLOAT_EQ(1.0f / 64.0f, y);

    RenderTexture* depth = NewObject<RenderTexture>();
    depth->GetSettingsForWrite().m_Aniso = 4;
    depth->SetColorFormat(kRTFormatDepth);
    EXPECT_EQ(0, depth->GetSettings().m_Aniso) << "depth formats are not filtered anisotropically";
}

TEST_F(RenderTextureTest, CreateMakesSurfacesAndReleaseDestroysThem)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(32);
    texture->SetAntiAliasing(4);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(texture->Create());
    ASSERT_NE(nullptr, texture->GetColorSurface());
    ASSERT_NE(nullptr, texture->GetResolvedColorSurface()) << "multisampled colour gets a resolve surface";
    ASSERT_NE(nullptr, texture->GetDepthSurface());
    EXPECT_EQ(4, texture->GetColorSurface()->samples);
    EXPECT_EQ(1, texture->GetResolvedColorSurface()->samples);
    EXPECT_EQ(texture, RenderTexture::FindBySurface(texture->GetColorSurface()));
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    // 64 x 32 x (4 colour + 4 depth) bytes, times the samples.
    EXPECT_EQ(64u * 32u * 8u * 4u, texture->GetAccountedMemorySize());

    // Released while bound: a warning, and the back buffer becomes the target first.
    GfxRenderTargetSetup setup;
    setup.color[0] = texture->GetColorSurface();
    setup.depth = texture->GetDepthSurface();
    GetGfxDevice().SetRenderTargets(setup);
    const RenderSurfaceBase* color = texture->GetColorSurface();
    LogCapture log;
    texture->Release();
    EXPECT_EQ(1, log.Count("Releasing render texture that has a target bound as an active color surface!"));
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(nullptr, RenderTexture::FindBySurface(color));
    EXPECT_NE(color, GetGfxDevice().GetActiveRenderColorSurface(0));
}

TEST_F(RenderTextureTest, CreateRefusesWhatTheDeviceCannotRender)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    texture->SetWidth(8192);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    LogCapture log;
    EXPECT_FALSE(texture->Create());
    EXPECT_EQ(1, log.Count("8192x256 is larger than the device supports"));
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] = false;
    texture->SetWidth(16);
    texture->SetColorFormat(kRTFormatARGBHalf);
    EXPECT_FALSE(texture->Create());
    EXPECT_EQ(1, log.Count("format 2 is not supported"));
    EXPECT_FALSE(texture->IsCreated());
}

TEST_F(RenderTextureTest, GenerateMipsChecks)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    LogCapture log;
    EXPECT_FALSE(texture->GenerateMips());
    EXPECT_EQ(1, log.Count("render texture is not rendered into yet"));
    RenderTexture* created = MakeCreated();
    EXPECT_FALSE(created->GenerateMips());
    EXPECT_EQ(1, log.Count("does not have mip maps (set useMipMap to true)"));
    RenderTexture* mipped = NewObject<RenderTexture>();
    mipped->SetMipMap(true);
    mipped->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(mipped->Create());
    EXPECT_FALSE(mipped->GenerateMips());
    EXPECT_EQ(1, log.Count("failed:  mipmaps for this render texture are generated automatically"));
}

TEST_F(RenderTextureTest, StoredFormRoundTripsTheDescriptorAndAwakeClamps)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    RenderTextureDescriptor desc;
    desc.width = 100;
    desc.height = 50;
    desc.depthFormat = 1;
    desc.colorFormat = kRTFormatRHalf;
    desc.flags = kRTFlagSRGB | kRTFlagDynamicScale;
    desc.dimension = kTexDimCube;
    desc.msaaSamples = 2;
    texture->SetDescriptor(desc);
    RenderTexture* loaded = RoundTripAs(texture);
    ASSERT_NE(nullptr, loaded);
    const RenderTextureDescriptor& got = loaded->GetDescriptor();
    EXPECT_EQ(100, got.width);
    EXPECT_EQ(100, got.height) << "a cube is square after awake";
    EXPECT_EQ(1, got.depthFormat);
    EXPECT_EQ(kRTFormatRHalf, got.colorFormat);
    EXPECT_EQ(2, got.msaaSamples);
    EXPECT_EQ(kRTFlagSRGB | kRTFlagDynamicScale | kRTFlagFlipOnTopOrigin, got.flags)
        << "stored bits replaced, the others from the constructor";
    EXPECT_FALSE(loaded->IsCreated()) << "loading never creates surfaces";

    RenderTexture* broken = RoundTripAs(loaded, [](TypeTreeDocument& document) {
        SetStoredInt(document, "m_Width", 0);
        SetStoredInt(document, "m_AntiAliasing", 64);
        SetStoredInt(document, "m_ColorFormat", 99);
        SetStoredInt(document, "m_Dimension", 12);
    });
    ASSERT_NE(nullptr, broken);
    EXPECT_EQ(1, broken->GetDescriptor().width);
    EXPECT_EQ(32, broken->GetDescriptor().msaaSamples);
    EXPECT_EQ(0, broken->GetDescriptor().colorFormat);
    EXPECT_EQ(kTexDim2D, broken->GetDimension());
}
} // namespace

namespace
{
TEST_F(RenderTextureTest, LowerResBlitTextureFollowsTheSurfaceSize)
{
    LowerResBlitTexture* blit = NewObject<LowerResBlitTexture>();
    EXPECT_EQ(0, blit->GetDataWidth());
    blit->SetSize(640, 360);
    float x = 0, y = 0;
    blit->GetTexelSize(x, y);
    EXPECT_FLOAT_EQ(1.0f / 640.0f, x);
    EXPECT_EQ(360, blit->GetGLHeight());
    EXPECT_EQ(kTexDim2D, blit->GetDimension());
    const int before = static_cast<int>(LinesOf("UnregisterNativeTexture").size());
    Object::DeleteObject(blit);
    EXPECT_EQ(before + 1, static_cast<int>(LinesOf("UnregisterNativeTexture").size()));
}
} // namespace

namespace
{
TEST_F(RenderTextureTest, ActivationBindsTheTextureAndResolvesWhatStopsBeingATarget)
{
    RenderTexture* msaa = NewObject<RenderTexture>();
    msaa->SetWidth(64);
    msaa->SetHeight(32);
    msaa->SetAntiAliasing(4);
    msaa->AwakeFromLoad(kDefaultAwakeFromLoad);
    RenderTexture* plain = NewObject<RenderTexture>();
    plain->SetWidth(16);
    plain->SetHeight(16);
    plain->SetMipMap(true);
    plain->AwakeFromLoad(kDefaultAwakeFromLoad);

    ASSERT_TRUE(RenderTexture::SetActive(msaa));
    EXPECT_TRUE(msaa->IsCreated()) << "activation creates the surfaces";
    EXPECT_EQ(msaa, RenderTexture::GetActive());
    EXPECT_EQ(64, GetGfxDevice().GetViewport().width);
    const size_t resolves = LinesOf("ResolveColorSurface").size();
    RenderTexture::SetActive(msaa); // stays bound: no resolve
    EXPECT_EQ(resolves, LinesOf("ResolveColorSurface").size());
    RenderTexture::SetActive(msaa, 0, -1, 0, 0x2); // asked to resolve bound textures
    EXPECT_EQ(resolves + 1, LinesOf("ResolveColorSurface").size());
    RenderTexture::SetActive(plain, 9); // unbinding resolves; the mip is clamped to the chain
    EXPECT_EQ(resolves + 2, LinesOf("ResolveColorSurface").size());
    EXPECT_EQ(plain, RenderTexture::GetActive());
    EXPECT_EQ(1, GetGfxDevice().GetViewport().width) << "mip 4 of 16x16";
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0x20); // back buffer, no resolve asked
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

TEST_F(RenderTextureTest, PendingLoadAndStoreActionsApplyToOneActivation)
{
    RenderTexture* texture = MakeCreated();
    texture->GetColorSurface()->loadAction = kGfxLoadDontCare;
    RenderTexture::SetActive(texture);
    EXPECT_EQ(0, texture->GetColorSurface()->loadAction);
    texture->GrabPixels(-8, 0, 100, 100);
    ASSERT_FALSE(LinesOf("GrabIntoRenderTexture").empty());
    EXPECT_NE(std::string::npos, LinesOf("GrabIntoRenderTexture").back().find("width=64"));
}
} // namespace
