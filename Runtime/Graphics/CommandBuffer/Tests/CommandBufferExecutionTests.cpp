// Execution on the OpenGL ES device (Mesa): targets, clears read back, temporary textures, global values,
// the state put back afterwards, once-only messages, and the per-event lists.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecutionContext.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/Tests/CommandBufferTestSupport.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Graphics/Texture/TemporaryRenderTextureManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/LogMessageOnce.h"

namespace
{
using namespace cmdbuf_test;

// What a plug-in event saw of the device while the buffer ran.
struct Observed
{
    std::vector<int32_t> events;
    Matrix4x4f view;
    float depthBias = 0.0f;
    RenderSurfaceBase* color = nullptr;
};
Observed gObserved;
void Observe(int32_t eventID, void*)
{
    GfxDevice& device = GetGfxDevice();
    gObserved.events.push_back(eventID);
    gObserved.view = device.GetViewMatrix();
    float slope = 0.0f;
    device.GetGlobalDepthBias(gObserved.depthBias, slope);
    gObserved.color = device.GetActiveRenderColorSurface(0);
}

class CommandBufferExecution : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (GetDevice() == nullptr)
            GTEST_SKIP() << "no OpenGL ES device";
        ClearLogMessageOnce();
        gObserved = Observed();
        RenderTexture::SetActive(nullptr);
        buffer = VELMO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
        buffer->SetName("Test buffer");
    }
    void TearDown() override
    {
        if (buffer != nullptr)
        {
            buffer->ReleaseExecutionState();
            buffer->Release();
        }
        for (RenderTexture* texture : textures)
            Object::DeleteObject(texture);
        RenderTexture::SetActive(nullptr);
    }
    RenderTexture* MakeTarget(int size)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::CreateObjectOfType(
            TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDepthFormat(0);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(texture->Create());
        textures.push_back(texture);
        return texture;
    }
    void Run(int queueType = kCommandQueueGraphics)
    {
        RenderNodeQueue queue(*GetDevice());
        buffer->Execute(context, queue, false, nullptr, queueType);
    }

    RenderingCommandBuffer* buffer = nullptr;
    ShaderPassContext context;
    std::vector<RenderTexture*> textures;
};

TEST_F(CommandBufferExecution, AnEmptyBufferTouchesNothing)
{
    GfxDeviceGLES& device = *GetDevice();
    device.SetViewport(GfxRect{1, 2, 3, 4});
    Run();
    EXPECT_TRUE(device.GetViewport() == (GfxRect{1, 2, 3, 4}));
    EXPECT_TRUE(context.properties.IsEmpty());
    EXPECT_FALSE(buffer->IsExecutionStateActive());
}

TEST_F(CommandBufferExecution, AClearedTargetReadsBackAndTheScreenIsActiveAgain)
{
    GfxDeviceGLES& device = *GetDevice();
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    RenderSurfaceBase* screen = device.GetActiveRenderColorSurface(0);
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    device.SetGlobalDepthBias(0.0f, 0.0f);

    RenderTexture* target = MakeTarget(16);
    Matrix4x4f shifted = Matrix4x4f::identity;
    shifted.GetPtr()[12] = 7.0f;
    buffer->SetRenderTarget(RenderTargetIdentifier::Object(target->GetInstanceID()));
    buffer->ClearRenderTarget(true, true, ColorRGBAf(1, 0, 0, 1));
    buffer->SetGlobalDepthBias(2.0f, 3.0f);
    buffer->SetViewMatrix(shifted);
    buffer->SetViewport(0, 0, 8, 8);
    buffer->IssuePluginEvent(&Observe, 5);
    Run();

    // While it ran: the target, the bias and the matrix were the buffer's.
    ASSERT_EQ(1u, gObserved.events.size());
    EXPECT_EQ(target->GetColorSurface(), gObserved.color);
    EXPECT_EQ(2.0f, gObserved.depthBias);
    EXPECT_EQ(7.0f, gObserved.view.GetPtr()[12]);
    // Afterwards: targets, bias and matrices are back; the viewport persists.
    EXPECT_EQ(screen, device.GetActiveRenderColorSurface(0));
    float bias = -1.0f, slope = -1.0f;
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(0.0f, bias);
    EXPECT_EQ(0.0f, slope);
    EXPECT_EQ(0, std::memcmp(view.GetPtr(), device.GetViewMatrix().GetPtr(), 64));
    EXPECT_EQ(0, std::memcmp(projection.GetPtr(), device.GetProjectionMatrix().GetPtr(), 64));
    EXPECT_TRUE(device.GetViewport() == (GfxRect{0, 0, 8, 8}));

    // Mesa read-back: the target is red everywhere, the screen still blue.
    EXPECT_EQ(kBackBufferSize * kBackBufferSize,
              CountPixels(ReadActiveTarget(kBackBufferSize, kBackBufferSize), {0, 0, 255, 255}));
    RenderTexture::SetActive(target);
    EXPECT_EQ(16 * 16, CountPixels(ReadActiveTarget(16, 16), {255, 0, 0, 255}));
}

TEST_F(CommandBufferExecution, TemporaryTexturesLiveUntilTheExecutionStateIsReleased)
{
    TemporaryRenderTextureManager& pool = GetTemporaryRenderTextureManager();
    const size_t inUse = pool.GetInUseCount();
    const int32_t name = FastPropertyName::InitId("_CommandBufferTemp");
    buffer->GetTemporaryRT(name, 8, 8, 0, 0, 0, 0, 1, false);
    buffer->GetTemporaryRT(name, 8, 8, 0, 0, 0, 0, 1, false);
    buffer->SetRenderTarget(RenderTargetIdentifier::Temporary(name));
    buffer->ClearRenderTarget(false, true, ColorRGBAf(0, 1, 0, 1));
    buffer->IssuePluginEvent(&Observe, 1);
    buffer->ReleaseTemporaryRT(name);
    LogCapture capture;
    // A name never obtained: nothing happens, nothing is logged.
    buffer->ReleaseTemporaryRT(FastPropertyName::InitId("_NeverObtained"));
    Run();
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();

    // Two obtained, the first returned: the second stays in the table, its global property set.
    ASSERT_EQ(1u, buffer->GetTemporaryTable().size());
    RenderTexture* second = buffer->GetTemporaryTable()[0].texture;
    EXPECT_EQ(inUse + 1, pool.GetInUseCount());
    EXPECT_NE(second->GetColorSurface(), gObserved.color); // the target was the first match, now returned
    EXPECT_NE(nullptr, context.properties.GetTextureValue(FastPropertyName("_CommandBufferTemp")));
    EXPECT_TRUE(buffer->IsExecutionStateActive());
    EXPECT_EQ(GetDevice()->GetBackBufferColorSurface(), GetDevice()->GetActiveRenderColorSurface(0));

    // A copy made now does not take the texture: releasing both returns it once.
    RenderingCommandBuffer* copy = buffer->Copy();
    EXPECT_TRUE(copy->GetTemporaryTable().empty());
    const size_t freeCount = pool.GetFreeCount();
    copy->ReleaseExecutionState();
    copy->Release();
    buffer->ReleaseExecutionState();
    EXPECT_EQ(inUse, pool.GetInUseCount());
    EXPECT_EQ(freeCount + 1, pool.GetFreeCount());
    EXPECT_TRUE(buffer->GetTemporaryTable().empty());
    EXPECT_FALSE(buffer->IsExecutionStateActive());
}

TEST_F(CommandBufferExecution, GlobalValuesAndKeywordsPersistInTheContext)
{
    const float vector[4] = {1, 2, 3, 4};
    const float floats[3] = {0.5f, 1.5f, 2.5f};
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.GetPtr()[5] = 9.0f;
    buffer->SetGlobalFloat(FastPropertyName::InitId("_GlobalF"), 0.25f);
    buffer->SetGlobalVector(FastPropertyName::InitId("_GlobalV"), vector);
    buffer->SetGlobalMatrix(FastPropertyName::InitId("_GlobalM"), matrix);
    buffer->SetGlobalFloatArray(FastPropertyName::InitId("_GlobalA"), floats, 3);
    buffer->SetGlobalVector(int32_t(0x40000000), vector); // built-in vector 0
    buffer->EnableShaderKeyword("CMDBUF_FIRST");
    buffer->EnableShaderKeyword("CMDBUF_SECOND");
    buffer->DisableShaderKeyword("CMDBUF_FIRST");
    Run();
    EXPECT_EQ(0.25f, context.properties.GetFloat(FastPropertyName("_GlobalF")));
    float out[16];
    context.properties.GetVector(FastPropertyName("_GlobalV"), out);
    EXPECT_EQ(0, std::memcmp(vector, out, 16));
    context.properties.GetMatrix(FastPropertyName("_GlobalM"), out);
    EXPECT_EQ(9.0f, out[5]);
    const int array = context.properties.FindProperty(FastPropertyName("_GlobalA"), kShaderPropFloat);
    ASSERT_GE(array, 0);
    EXPECT_EQ(3, context.properties.GetElementCount(array));
    EXPECT_EQ(2.5f, reinterpret_cast<const float*>(context.properties.GetValueData(array))[2]);
    EXPECT_EQ(0, std::memcmp(vector, GetDevice()->GetBuiltinState().vectors[0], 16));
    EXPECT_FALSE(context.keywords.IsEnabled(ShaderKeywordMap::Create("CMDBUF_FIRST")));
    EXPECT_TRUE(context.keywords.IsEnabled(ShaderKeywordMap::Create("CMDBUF_SECOND")));
}

TEST_F(CommandBufferExecution, MissingTexturesAndAsyncMisuseAreReportedOnce)
{
    buffer->SetRenderTarget(RenderTargetIdentifier::Temporary(FastPropertyName::InitId("_Missing")));
    buffer->SetRenderTarget(RenderTargetIdentifier::Builtin(kBuiltinRTDepth));
    buffer->SetGlobalFloat(FastPropertyName::InitId("_AsyncFloat"), 1.0f);
    buffer->IssuePluginEvent(&Observe, 2);
    LogCapture capture;
    Run(0);
    Run(0);
    EXPECT_EQ(1, capture.Count(
                     "CommandBuffer: temporary render texture _Missing not found while executing Test buffer "
                     "(SetRenderTarget)"));
    EXPECT_EQ(1, capture.Count(
                     "CommandBuffer: built-in render texture type 3 not found while executing Test buffer "
                     "(SetRenderTarget)"));
    // Commands 11 and 22 cannot run on an asynchronous queue (reported, still performed); 34 can.
    EXPECT_EQ(1, capture.Count(
                     "Command buffer Test buffer contains at least one command (command type: 22) that is "
                     "not suitable to be executed in async compute: (previous command: 11)"));
    // Each text once: command 11 after nothing (43) and after itself.
    EXPECT_EQ(2, capture.Count("(command type: 11)"));
    EXPECT_EQ(0, capture.Count("(command type: 34)"));
    EXPECT_EQ(2u, gObserved.events.size());
    EXPECT_EQ(1.0f, context.properties.GetFloat(FastPropertyName("_AsyncFloat")));
}

int gRendererUpdates = 0;
void CountRendererUpdate()
{
    ++gRendererUpdates;
}

TEST_F(CommandBufferExecution, ABufferRunAtOnceReleasesWhatItObtained)
{
    const bool ownContext = gSharedPassContext == nullptr;
    if (ownContext)
        CreateSharedPassContext();
    CommandBufferRenderHooks hooks;
    hooks.updateAllRenderers = &CountRendererUpdate;
    SetCommandBufferRenderHooks(&hooks);
    gRendererUpdates = 0;
    TemporaryRenderTextureManager& pool = GetTemporaryRenderTextureManager();
    const size_t inUse = pool.GetInUseCount();
    buffer->GetTemporaryRT(FastPropertyName::InitId("_NowTemp"), 4, 4, 0, 0, 0, 0, 1, false);
    buffer->SetGlobalFloat(FastPropertyName::InitId("_NowValue"), 6.0f);
    EXPECT_FALSE(ExecuteCommandBufferNow(nullptr));
    EXPECT_EQ(0, gRendererUpdates);
    EXPECT_TRUE(ExecuteCommandBufferNow(buffer));
    EXPECT_EQ(1, gRendererUpdates);
    EXPECT_EQ(inUse, pool.GetInUseCount());
    EXPECT_FALSE(buffer->IsExecutionStateActive());
    EXPECT_EQ(6.0f, gSharedPassContext->properties.GetFloat(FastPropertyName("_NowValue")));
    SetCommandBufferRenderHooks(nullptr);
    if (ownContext)
        DestroySharedPassContext();
}

// ---- Event lists

std::vector<int32_t> gRuns;
void Record(int32_t eventID, void*)
{
    gRuns.push_back(eventID);
}

RenderingCommandBuffer* MakeMarker(int32_t id)
{
    RenderingCommandBuffer* buffer = VELMO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    buffer->IssuePluginEvent(&Record, id);
    return buffer;
}

TEST(CommandBufferEventListsTest, BuffersRunInOrderWhenTheirMaskMatches)
{
    if (GetDevice() == nullptr)
        GTEST_SKIP() << "no OpenGL ES device";
    RenderingCommandBuffer* a = MakeMarker(1);
    RenderingCommandBuffer* b = MakeMarker(2);
    RenderingCommandBuffer* c = MakeMarker(3);
    ShaderPassContext context;
    RenderNodeQueue queue(*GetDevice());
    {
        CommandBufferEventLists lists(kCameraEventCount);
        lists.AddCommandBuffer(kCameraEventBeforeSkybox, a);
        lists.AddCommandBuffer(kCameraEventBeforeSkybox, b, 0x2);
        lists.AddCommandBuffer(kCameraEventBeforeSkybox, a, 0x4);
        lists.AddCommandBuffer(kCameraEventAfterEverything, c);
        lists.AddCommandBuffer(kCameraEventCount, c); // no such event: ignored
        lists.AddCommandBuffer(-1, c);
        EXPECT_EQ(4, lists.GetCommandBufferCount());
        EXPECT_EQ(3, a->GetRefCount());
        EXPECT_EQ(2, c->GetRefCount());

        struct Case
        {
            int event;
            uint32_t mask;
            std::vector<int32_t> runs;
        };
        const Case cases[] = {
            {kCameraEventBeforeSkybox, 0xFFFFFFFFu, {1, 2, 1}},
            {kCameraEventBeforeSkybox, 0x2, {1, 2}},
            {kCameraEventBeforeSkybox, 0x8, {1}},
            {kCameraEventAfterEverything, 0x1, {3}},
            {kCameraEventAfterSkybox, 0xFFFFFFFFu, {}},
            {99, 0xFFFFFFFFu, {}},
        };
        for (const Case& row : cases)
        {
            gRuns.clear();
            lists.ExecuteCommandBuffers(row.event, row.mask, context, queue);
            EXPECT_EQ(row.runs, gRuns) << row.event << " " << row.mask;
        }

        // A copy owns new buffers with the same commands and masks.
        {
            CommandBufferEventLists copy(lists);
            EXPECT_EQ(4, copy.GetCommandBufferCount());
            EXPECT_NE(a, copy.GetCommandBuffers(kCameraEventBeforeSkybox)[0]);
            EXPECT_EQ(0x4u, copy.GetMasks(kCameraEventBeforeSkybox)[2]);
            gRuns.clear();
            copy.ExecuteCommandBuffers(kCameraEventBeforeSkybox, 0x2, context, queue);
            EXPECT_EQ((std::vector<int32_t>{1, 2}), gRuns);
            EXPECT_EQ(3, a->GetRefCount());
        }

        // Removing a buffer removes every occurrence with its mask and keeps the rest in order.
        lists.RemoveCommandBuffer(kCameraEventBeforeSkybox, a);
        EXPECT_EQ(1, a->GetRefCount());
        ASSERT_EQ(1u, lists.GetCommandBuffers(kCameraEventBeforeSkybox).size());
        EXPECT_EQ(b, lists.GetCommandBuffers(kCameraEventBeforeSkybox)[0]);
        EXPECT_EQ(0x2u, lists.GetMasks(kCameraEventBeforeSkybox)[0]);
        lists.ReleaseExecutionState();
        lists.RemoveCommandBuffers(kCameraEventAfterEverything);
        EXPECT_EQ(1, c->GetRefCount());
        EXPECT_EQ(1, lists.GetCommandBufferCount());
    }
    // Destroying the lists releases what they held.
    EXPECT_EQ(1, b->GetRefCount());
    a->Release();
    b->Release();
    c->Release();
}
} // namespace
