#include <gtest/gtest.h>
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TemporaryRenderTextureManager.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class TemporaryRenderTextureTest : public TextureTest
{
  protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
    }
    void TearDown() override
    {
        pool.ReleaseAll();
        SetTemporaryRenderTextureScreenSizeSource(nullptr);
        TextureTest::TearDown();
    }
    RenderTextureDescriptor Desc(int width, int height)
    {
        RenderTextureDescriptor desc;
        desc.width = width;
        desc.height = height;
        return desc;
    }
    TemporaryRenderTextureManager pool;
};

TEST_F(TemporaryRenderTextureTest, ReleasedTexturesComeBackWithClampAndNoAnisotropy)
{
    RenderTexture* first = pool.GetTempBufferFromDesc(Desc(256, 256));
    RenderTexture* second = pool.GetTempBufferFromDesc(Desc(256, 256));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(first, second);
    EXPECT_STREQ("TempBuffer 1 256x256", first->GetName());
    EXPECT_STREQ("TempBuffer 2 256x256", second->GetName());
    EXPECT_TRUE(first->IsCreated());
    first->GetSettingsForWrite().m_WrapU = kTexWrapRepeat;
    first->GetSettingsForWrite().m_Aniso = 8;
    pool.ReleaseTempBuffer(first);
    pool.GarbageCollect(15);
    RenderTextureDescriptor other = Desc(256, 256);
    other.shadowSamplingMode = 0; // not compared
    EXPECT_EQ(first, pool.GetTempBufferFromDesc(other));
    EXPECT_EQ(kTexWrapClamp, first->GetSettings().m_WrapU);
    EXPECT_EQ(0, first->GetSettings().m_Aniso);
    EXPECT_EQ(2, pool.GetCreatedCount());
}

// Released in frame 10: reusable through frame 25, destroyed by frame 26's collection.
TEST_F(TemporaryRenderTextureTest, FreeTexturesLiveFifteenFrames)
{
    for (int frame = 1; frame < 10; ++frame)
        pool.GarbageCollect(15);
    RenderTexture* texture = pool.GetTempBufferFromDesc(Desc(64, 64));
    pool.GarbageCollect(15); // frame 10
    ASSERT_EQ(10, pool.GetFrame());
    pool.ReleaseTempBuffer(texture);
    while (pool.GetFrame() < 25)
        pool.GarbageCollect(15);
    EXPECT_EQ(texture, pool.GetTempBufferFromDesc(Desc(64, 64))) << "frame 25 reuses it";
    pool.ReleaseTempBuffer(texture);
    const int id = texture->GetInstanceID();
    while (pool.GetFrame() < 40)
        pool.GarbageCollect(15);
    EXPECT_NE(nullptr, Object::IDToPointer(id)) << "released again in frame 25, it lives to frame 40";
    pool.GarbageCollect(15);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(0u, pool.GetFreeCount());

    RenderTexture* another = pool.GetTempBufferFromDesc(Desc(32, 32));
    pool.ReleaseTempBuffer(another);
    const int anotherID = another->GetInstanceID();
    pool.GarbageCollect(0);
    EXPECT_EQ(nullptr, Object::IDToPointer(anotherID)) << "max age 0 destroys every free texture";
}

TEST_F(TemporaryRenderTextureTest, ScreenRelativeSizesAndRefusedRequests)
{
    EXPECT_EQ(nullptr, pool.GetTempBufferFromDesc(Desc(-2, 0))) << "no current camera";
    SetTemporaryRenderTextureScreenSizeSource([](int& width, int& height) {
        width = 1920;
        height = 1080;
        return true;
    });
    RenderTexture* half = pool.GetTempBufferFromDesc(Desc(-2, 0));
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(960, half->GetDataWidth());
    EXPECT_EQ(1080, half->GetDataHeight());
    RenderTexture* screen = pool.GetTempBufferFromDesc(Desc(512, 0));
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(1920, screen->GetDataWidth());

    RenderTextureDescriptor cube = Desc(64, 32);
    cube.dimension = kTexDimCube;
    EXPECT_EQ(nullptr, pool.GetTempBufferFromDesc(cube));
    cube.height = 64;
    cube.width = 64;
    RenderTextureDescriptor noSamples = Desc(64, 64);
    noSamples.msaaSamples = 0;
    EXPECT_EQ(nullptr, pool.GetTempBufferFromDesc(noSamples));
    RenderTextureDescriptor screenCube = Desc(0, 0);
    screenCube.dimension = kTexDimCube;
    EXPECT_EQ(nullptr, pool.GetTempBufferFromDesc(screenCube));
}

TEST_F(TemporaryRenderTextureTest, ReleasingTwiceIsReported)
{
    RenderTexture* texture = pool.GetTempBuffer(128, 128, 0, 0, 0, 0, 1, 0);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    LogCapture log;
    pool.ReleaseTempBuffer(texture);
    pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(1, log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    EXPECT_EQ(1u, pool.GetFreeCount());
    pool.ReleaseTempBuffer(nullptr);
}
} // namespace
