#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

namespace
{
// Makes one declaration object per request and counts the requests.
class DeclaringDevice : public GfxDeviceRecording
{
  public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        ++requests;
        std::lock_guard<std::mutex> lock(mutex);
        made.push_back(std::make_unique<VertexDeclaration>());
        return made.back().get();
    }
    std::atomic<int> requests{0};
    std::mutex mutex;
    std::vector<std::unique_ptr<VertexDeclaration>> made;
};

// Position (Float x 3) and TexCoord0 (Float x 2) in stream 0.
void PositionUVLayout(ChannelInfo layout[kShaderChannelCount])
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        layout[c] = ChannelInfo();
    layout[0] = {0, 0, 0, 3};
    layout[3] = {0, 12, 0, 2};
}
} // namespace

TEST(MeshVertexFormat, InterningIdsAndStreams)
{
    MeshVertexFormatManager manager;
    ChannelInfo a[kShaderChannelCount], b[kShaderChannelCount];
    PositionUVLayout(a);
    PositionUVLayout(b);
    MeshVertexFormat* first = manager.GetMeshVertexFormat(a);
    EXPECT_EQ(first, manager.GetMeshVertexFormat(b));
    EXPECT_EQ(1, first->GetID());
    EXPECT_EQ(0x09u, first->GetChannelMask());
    EXPECT_EQ(1, first->GetStreamCount());
    b[3].stream = 1; // one byte differs
    MeshVertexFormat* second = manager.GetMeshVertexFormat(b);
    EXPECT_NE(first, second);
    EXPECT_EQ(2, second->GetID());
    EXPECT_EQ(2, second->GetStreamCount());
}

TEST(MeshVertexFormat, DeclarationLayoutsBorrowAndBindDefaults)
{
    ChannelInfo layout[kShaderChannelCount];
    PositionUVLayout(layout);
    MeshVertexFormat format(1, layout, false);
    EXPECT_EQ(0x7Fu, MeshVertexFormat::MakeKey(0x7F, 0x09, nullptr, false, 0x86));

    ChannelInfo out[kShaderChannelCount];
    format.BuildDeclarationLayout(0x7F, nullptr, false, 0x86, out);
    EXPECT_EQ((ChannelInfo{1, 0, 2, 4}), out[1]); // normal from stream 1, byte defaults
    EXPECT_EQ((ChannelInfo{1, 8, 2, 4}), out[2]); // colour from the same slot
    for (int c = 4; c <= 6; ++c)
        EXPECT_EQ(layout[3], out[c]) << c; // texture coordinates borrow TexCoord0

    format.BuildDeclarationLayout(0x7F, nullptr, true, 0x86, out);
    EXPECT_EQ((ChannelInfo{1, 0, 0, 3}), out[1]); // float slot, assigned first
    EXPECT_EQ((ChannelInfo{2, 8, 2, 4}), out[2]); // byte slot, next stream

    // A texture coordinate below every present one stays absent.
    ChannelInfo only1[kShaderChannelCount] = {};
    only1[0] = {0, 0, 0, 3};
    only1[4] = {0, 12, 0, 2};
    MeshVertexFormat upper(2, only1, false);
    upper.BuildDeclarationLayout(0x18, nullptr, false, 0x86, out);
    EXPECT_EQ(ChannelInfo(), out[3]);
    EXPECT_EQ(only1[4], out[4]);

    // An additional format's channels follow this format's streams and override its channels.
    ChannelInfo normals[kShaderChannelCount] = {};
    normals[1] = {0, 0, 0, 3};
    MeshVertexFormat additional(3, normals, false);
    format.BuildDeclarationLayout(0x0B, &additional, false, 0x86, out);
    EXPECT_EQ((ChannelInfo{1, 0, 0, 3}), out[1]);
    EXPECT_EQ(uint64_t(3) << 32 | 0x0B, MeshVertexFormat::MakeKey(0x0B, 0x09, &additional, false, 0x86));
}

TEST(MeshVertexFormat, DeclarationsAreMadeOnceUnderConcurrentRequests)
{
    DeclaringDevice device;
    ChannelInfo layout[kShaderChannelCount];
    PositionUVLayout(layout);
    MeshVertexFormat format(1, layout, false);
    // The caps are made on the main thread before any draw (as device creation does); both back ends
    // provide defaults for normals, colours and tangents.
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t savedDefaults = caps.defaultVertexChannels;
    caps.defaultVertexChannels = 0x86;
    std::atomic<bool> go{false};
    std::vector<VertexDeclaration*> seen[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (ShaderChannelMask mask = 1; mask <= 40; ++mask)
                seen[t].push_back(format.GetVertexDeclaration(device, mask, nullptr, false));
        });
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(seen[0], seen[t]);
    EXPECT_EQ(int(format.GetCachedDeclarationCount()), device.requests.load());
    EXPECT_EQ(40, device.requests.load());
    caps.defaultVertexChannels = savedDefaults;
}

// Declarations belong to the device that made them: a request on another device (a later device may even
// live at a freed device's address) gets that device's declaration, never the earlier device's.
TEST(MeshVertexFormat, DeclarationsAreCachedPerDevice)
{
    ChannelInfo layout[kShaderChannelCount];
    PositionUVLayout(layout);
    MeshVertexFormat format(1, layout, false);
    auto first = std::make_unique<DeclaringDevice>();
    VertexDeclaration* made = format.GetVertexDeclaration(*first, 0x09, nullptr, false);
    EXPECT_EQ(made, format.GetVertexDeclaration(*first, 0x09, nullptr, false));
    EXPECT_EQ(1, first->requests.load());
    for (int round = 0; round < 3; ++round)
    {
        first = std::make_unique<DeclaringDevice>(); // the old device goes; the new one may take its place
        VertexDeclaration* again = format.GetVertexDeclaration(*first, 0x09, nullptr, false);
        EXPECT_EQ(1, first->requests.load()) << round;
        ASSERT_EQ(1u, first->made.size());
        EXPECT_EQ(first->made[0].get(), again) << round;
    }
}
