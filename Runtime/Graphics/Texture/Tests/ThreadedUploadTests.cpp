// Uploads through the threaded device client: the rendering thread uploads after the call returns, while
// the texture has already let its CPU copy go.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TextureData.h"

namespace
{
class ThreadedUploadTest : public StoredObjectTest
{
  protected:
    ThreadedUploadTest() : StoredObjectTest("threadedupload") {}
    void SetUp() override
    {
        StoredObjectTest::SetUp();
        m_Caps = GetGraphicsCaps();
        static GfxDeviceSetupHooks hooks = [] {
            GfxDeviceSetupHooks h;
            h.selectedRenderingAPI = [] { return 4; };
            return h;
        }();
        m_Hooks = SetGfxDeviceSetupHooks(&hooks);
        m_Mode = GetGfxThreadingModeSetting();
        SetGfxThreadingModeSetting(kGfxThreadingModeThreaded);
        ASSERT_NE(nullptr, InitializeGfxDevice());
        GetGraphicsCaps().maxTextureSize = 16384;
        GetGraphicsCaps().npotSupport = 2;
    }
    void TearDown() override
    {
        StoredObjectTest::TearDown();
        DestroyGfxDevice();
        SetGfxThreadingModeSetting(m_Mode);
        SetGfxDeviceSetupHooks(m_Hooks);
        GetGraphicsCaps() = m_Caps;
    }
    GraphicsCaps m_Caps;
    const GfxDeviceSetupHooks* m_Hooks = nullptr;
    int m_Mode = 0;
};

TEST_F(ThreadedUploadTest, UnreadableTexturesReachTheRenderingThreadIntact)
{
    ASSERT_NE(&GetGfxDevice(), &GetRealGfxDevice()) << "a client in front of the recording device";
    std::vector<std::pair<TextureID, std::vector<uint8_t>>> expected;
    for (int i = 0; i < 8; ++i)
    {
        Texture2D* texture = NewObject<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(32, 16, kTexFormatRGBA32, kTexCreateMipmap, 1, -1, 0, 2));
        TextureData* data = texture->GetTextureData();
        for (uint64_t b = 0; b < data->GetDataSize(); ++b)
            data->GetData()[b] = static_cast<uint8_t>(b * 31 + i);
        expected.emplace_back(texture->GetTextureID(),
                              std::vector<uint8_t>(data->GetData(), data->GetData() + data->GetDataSize()));
        texture->SetIsReadable(false);
        texture->UploadTexture();
        EXPECT_EQ(nullptr, texture->GetTextureData());
    }
    GetGfxDevice().FinishRendering();
    GfxDeviceRecording& recording = dynamic_cast<GfxDeviceRecording&>(GetRealGfxDevice());
    for (const auto& [id, bytes] : expected)
    {
        const GfxRecordingTexture* uploaded = recording.FindTexture(id);
        ASSERT_NE(nullptr, uploaded);
        EXPECT_EQ(GfxHashBytes(bytes.data(), bytes.size()), uploaded->hash);
    }
}
} // namespace
