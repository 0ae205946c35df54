// The device client's vertex declarations: proxies from one process-wide cache, resolved against the real
// device by the first draw that names them, with or without a rendering thread.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/Tests/GfxTestMatrices.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"

namespace
{
using gfx_test::Layout;

const ThreadedVertexDeclaration* AsProxy(const VertexDeclaration* declaration)
{
    return dynamic_cast<const ThreadedVertexDeclaration*>(declaration);
}

void DrawWith(GfxDevice& device, const VertexDeclaration* declaration)
{
    GfxDrawRange range;
    range.vertexCount = 3;
    device.DrawBuffers(nullptr, 2, nullptr, 0, &range, 1, declaration, 1);
}

int CountLinesWith(const GfxDeviceRecording& recording, const std::string& text)
{
    int count = 0;
    for (const std::string& line : recording.GetLines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class ClientDeclarations : public testing::TestWithParam<bool>
{
  protected:
    bool Threaded() const { return GetParam(); }
};

TEST_P(ClientDeclarations, OneProxyPerLayoutMergedAtFrameEnd)
{
    GfxDeviceRecording recording;
    GfxDeviceClient client(kMemGfxDevice, 0, Threaded(), 4096);
    client.InitFromRealDevice(&recording);
    ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get();
    ASSERT_NE(nullptr, cache);
    const size_t stableBefore = cache->GetStableCount();

    client.BeginFrame();
    const VertexDeclaration* first = client.GetVertexDeclaration(Layout(0x51));
    EXPECT_EQ(first, client.GetVertexDeclaration(Layout(0x51)));
    // Layouts that differ only in their first or only in their last word are different declarations.
    const VertexDeclaration* second = client.GetVertexDeclaration(Layout(0x52));
    const VertexDeclaration* third = client.GetVertexDeclaration(Layout(0x51, 1));
    EXPECT_NE(first, second);
    EXPECT_NE(first, third);
    EXPECT_NE(second, third);
    ASSERT_NE(nullptr, AsProxy(first));
    EXPECT_EQ(0x51u, AsProxy(first)->GetLayout().words[0]);
    EXPECT_EQ(1u, AsProxy(third)->GetLayout().words[3]);
    EXPECT_EQ(3u, cache->GetPendingCount());
    // Nothing reaches the real device until a draw needs the declaration.
    EXPECT_EQ(nullptr, AsProxy(first)->GetRealDeclaration());

    client.EndFrame();
    EXPECT_EQ(0u, cache->GetPendingCount());
    EXPECT_EQ(stableBefore + 3, cache->GetStableCount());
    EXPECT_EQ(first, client.GetVertexDeclaration(Layout(0x51)));
    client.FinishRendering();
    EXPECT_EQ(0u, recording.GetVertexDeclarationCount());
}

TEST_P(ClientDeclarations, FirstDrawResolvesTheProxyOnce)
{
    GfxDeviceRecording recording;
    GfxDeviceClient client(kMemGfxDevice, 0, Threaded(), 4096);
    client.InitFromRealDevice(&recording);
    const VertexDeclaration* proxy = client.GetVertexDeclaration(Layout(0x61, 7));
    const VertexDeclaration* other = client.GetVertexDeclaration(Layout(0x62));
    DrawWith(client, proxy);
    DrawWith(client, proxy);
    DrawWith(client, nullptr);
    client.FinishRendering();

    // One real declaration, made for the proxy's layout, and only for the layout a draw used.
    EXPECT_EQ(1u, recording.GetVertexDeclarationCount());
    VertexDeclaration* real = recording.GetVertexDeclaration(Layout(0x61, 7));
    EXPECT_EQ(real, AsProxy(proxy)->GetRealDeclaration());
    EXPECT_EQ(nullptr, AsProxy(other)->GetRealDeclaration());
    const std::string name = "vertexDeclaration=" + recording.GetLog().ObjectName(real);
    EXPECT_EQ(0u, name.find("vertexDeclaration=vd:"));
    EXPECT_EQ(2, CountLinesWith(recording, name));
    EXPECT_EQ(1, CountLinesWith(recording, "vertexDeclaration=null"));
}

TEST_P(ClientDeclarations, DisplayListReplayResolvesAProxyFirstUsedThere)
{
    GfxDeviceRecording recording;
    GfxDeviceClient client(kMemGfxDevice, 0, Threaded(), 4096);
    client.InitFromRealDevice(&recording);
    const VertexDeclaration* proxy = client.GetVertexDeclaration(Layout(0x71));
    client.BeginRecording();
    DrawWith(client, proxy);
    ThreadedDisplayList* list = client.EndRecording();
    ASSERT_NE(nullptr, list);
    client.FinishRendering();
    EXPECT_EQ(0u, recording.GetVertexDeclarationCount());
    client.CallDisplayList(list);
    client.CallDisplayList(list);
    client.FinishRendering();
    list->Release();
    EXPECT_EQ(1u, recording.GetVertexDeclarationCount());
    EXPECT_EQ(recording.GetVertexDeclaration(Layout(0x71)), AsProxy(proxy)->GetRealDeclaration());
}

INSTANTIATE_TEST_SUITE_P(Modes, ClientDeclarations, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? std::string("Threaded") : std::string("Direct"); });

TEST(ThreadedVertexDeclarationCache, LivesFromTheFirstClientToTheLast)
{
    // Another client of the process (none in this binary's other tests at this point) keeps its reference.
    ThreadedVertexDeclarationCache* existing = ThreadedVertexDeclarationCache::Get();
    const int32_t base = existing != nullptr ? existing->GetReferenceCount() : 0;
    auto first = std::make_unique<GfxDeviceClient>(kMemGfxDevice, GfxDeviceClient::kClientFlagNoWorker);
    ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get();
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(base + 1, cache->GetReferenceCount());
    {
        GfxDeviceClient second(kMemGfxDevice, GfxDeviceClient::kClientFlagNoWorker);
        EXPECT_EQ(cache, ThreadedVertexDeclarationCache::Get());
        EXPECT_EQ(base + 2, cache->GetReferenceCount());
        // Both clients hand out the same proxy for a layout.
        EXPECT_EQ(first->GetVertexDeclaration(Layout(0x81)), second.GetVertexDeclaration(Layout(0x81)));
    }
    EXPECT_EQ(base + 1, cache->GetReferenceCount());
    // A client's destruction merges what is pending (its proxies stay for the remaining clients).
    EXPECT_EQ(0u, cache->GetPendingCount());
    // The last client destroys the cache, pending proxies included (the leak checker sees the rest).
    first->GetVertexDeclaration(Layout(0x82));
    first.reset();
    if (base != 0)
        return;
    EXPECT_EQ(nullptr, ThreadedVertexDeclarationCache::Get());
    GfxDeviceClient fresh(kMemGfxDevice, GfxDeviceClient::kClientFlagNoWorker);
    ASSERT_NE(nullptr, ThreadedVertexDeclarationCache::Get());
    EXPECT_EQ(1, ThreadedVertexDeclarationCache::Get()->GetReferenceCount());
    EXPECT_EQ(0u, ThreadedVertexDeclarationCache::Get()->GetStableCount());
}

TEST(ThreadedVertexDeclarationCache, ADeviceWithoutAnApiHasNoDeclarations)
{
    GfxDevice device(kMemGfxDevice);
    EXPECT_EQ(nullptr, device.GetVertexDeclaration(Layout(1)));
}
} // namespace
