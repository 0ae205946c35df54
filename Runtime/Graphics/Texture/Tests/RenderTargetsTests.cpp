#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/RenderTargets.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class RenderTargetsTest : public TextureTest
{
  protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        for (bool& supported : GetGraphicsCaps().supportsRenderTextureFormat)
            supported = true;
    }
    RenderTexture* Created()
    {
        RenderTexture* texture = NewObject<RenderTexture>();
        texture->SetWidth(32);
        texture->SetHeight(32);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
};

TEST_F(RenderTargetsTest, BuffersAreValidatedInOrder)
{
    RenderTexture* texture = Created();
    RenderSurfaceBase screenColor = {}, screenDepth = {};
    screenColor.backBuffer = screenDepth.backBuffer = 1;
    const RenderBuffer color{texture->GetInstanceID(), texture->GetColorSurface()};
    const RenderBuffer depth{texture->GetInstanceID(), texture->GetDepthSurface()};
    const RenderBuffer screen{0, &screenColor};
    const RenderBuffer screenD{0, &screenDepth};
    const RenderBuffer bad{0, nullptr};
    const RenderBuffer mixed[2] = {color, screen};
    struct Row
    {
        int count;
        const RenderBuffer* colors;
        const RenderBuffer* depth;
        const char* message;
    } rows[] = {
        {0, &color, &depth, "empty (or null) color RenderBuffer array"},
        {1, &color, &bad, "bad depth RenderBuffer"},
        {1, &bad, &depth, "bad color RenderBuffer"},
        {2, mixed, &depth, "having both from-RT and from-Screen RenderBuffers"},
        {1, &screen, &depth, "color RenderBuffer from screen and depth RenderBuffer from RenderTexture"},
        {1, &color, &screenD, "depth RenderBuffer from screen and color RenderBuffer from RenderTexture"},
        {1, &color, &depth, nullptr},
    };
    for (const Row& row : rows)
    {
        const char* message = ValidateRenderBuffers(row.count, row.colors, row.depth);
        if (row.message == nullptr)
            EXPECT_EQ(nullptr, message);
        else
        {
            ASSERT_NE(nullptr, message);
            EXPECT_NE(std::string::npos, std::string(message).find(row.message)) << message;
        }
    }
}

TEST_F(RenderTargetsTest, SimpleBindingTakesPendingActionsAndMemorylessRefusesThem)
{
    RenderTexture* texture = Created();
    const RenderBuffer color{texture->GetInstanceID(), texture->GetColorSurface()};
    const RenderBuffer depth{texture->GetInstanceID(), texture->GetDepthSurface()};
    texture->GetColorSurface()->storeAction = 3;
    SetRenderTargetSimple(1, &color, depth, 0, -1, 0);
    EXPECT_EQ(texture, RenderTexture::GetActive());
    EXPECT_EQ(0, texture->GetColorSurface()->storeAction);

    RenderTexture::SetActive(nullptr);
    texture->GetColorSurface()->flags |= kSurfaceMemoryless;
    const uint8_t loads[1] = {0}, stores[1] = {3};
    LogCapture log;
    SetRenderTargetFullSetup(1, &color, depth, 0, -1, 0, loads, stores, 2, 3);
    EXPECT_EQ(1, log.Count("Memoryless color RenderBuffer with index 0 can't be used with load/store action."));
    EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "nothing was bound";
    texture->GetColorSurface()->flags &= ~kSurfaceMemoryless;
}

TEST_F(RenderTargetsTest, ClearsGoToTheDeviceWhenTheViewportCoversTheTarget)
{
    RenderTexture* texture = Created();
    RenderTexture::SetActive(texture);
    const size_t before = LinesOf("Clear").size();
    ClearGLFromScript(true, true, ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f), 1.0f);
    ASSERT_EQ(before + 1, LinesOf("Clear").size());
    EXPECT_NE(std::string::npos, LinesOf("Clear").back().find("clearFlags=7"));
}
} // namespace
