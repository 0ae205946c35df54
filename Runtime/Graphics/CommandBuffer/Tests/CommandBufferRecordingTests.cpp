// Recording: the stream's byte layout, checked against records laid out by hand, its growth, the side
// lists, copies, and the references a buffer holds on compute buffers and fences.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/Tests/CommandBufferTestSupport.h"
#include "Runtime/Graphics/Texture/GPUFencePool.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/LogMessageOnce.h"

namespace
{
// Bytes written by hand: little-endian values at explicit offsets.
struct Bytes
{
    std::vector<uint8_t> data;
    template <class T> Bytes& At(size_t offset, T value)
    {
        if (data.size() < offset + sizeof(T))
            data.resize(offset + sizeof(T), 0);
        std::memcpy(data.data() + offset, &value, sizeof(T));
        return *this;
    }
};

std::vector<uint8_t> StreamBytes(const RenderingCommandBuffer& buffer)
{
    const CommandStream& stream = buffer.GetStream();
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

void NoCallback(int32_t, void*)
{
}

struct Buffer
{
    RenderingCommandBuffer* buffer = VELMO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    ~Buffer() { buffer->Release(); }
    RenderingCommandBuffer* operator->() { return buffer; }
};

TEST(CommandBufferRecording, ANewBufferIsEmptyAndClearKeepsTheName)
{
    Buffer b;
    EXPECT_EQ(0u, b->GetSizeInBytes());
    EXPECT_STREQ("Unnamed command buffer", b->GetName().c_str());
    b->SetName("Outline");
    b->SetGlobalFloat(7, 1.0f);
    b->Clear();
    EXPECT_EQ(0u, b->GetSizeInBytes());
    EXPECT_STREQ("Outline", b->GetName().c_str());
}

TEST(CommandBufferRecording, CommandsAreAlignedAsTheirRecordsAsk)
{
    // SetGlobalFloat: id at 0, record at 4 (8 bytes): 12. IssuePluginEvent: id at 12, its pointer record
    // aligned to 8 at 16 (16 bytes): 32.
    Buffer b;
    b->SetGlobalFloat(5, 2.5f);
    EXPECT_EQ(12u, b->GetSizeInBytes());
    b->IssuePluginEvent(&NoCallback, 9);
    EXPECT_EQ(32u, b->GetSizeInBytes());
    Bytes expected;
    const auto callback = &NoCallback;
    expected.At<int32_t>(0, 22)
        .At<int32_t>(4, 5)
        .At<float>(8, 2.5f)
        .At<int32_t>(12, 34)
        .At(16, callback)
        .At<int32_t>(24, 9);
    expected.data.resize(32, 0);
    EXPECT_EQ(expected.data, StreamBytes(*b.buffer));
}

TEST(CommandBufferRecording, RawValueBytesFollowTheirRecordUnaligned)
{
    // Two 3-byte values: id 6 at 0, record 4..16, bytes 16..19; the next id is re-aligned to 20.
    Buffer b;
    const uint8_t first[3] = {1, 2, 3}, second[3] = {4, 5, 6};
    b->SetComputeValueParam(nullptr, 11, first, 3);
    EXPECT_EQ(19u, b->GetSizeInBytes());
    b->SetComputeValueParam(nullptr, 12, second, 3);
    EXPECT_EQ(20u + 12u + 4u + 3u, b->GetSizeInBytes());
    Bytes expected;
    expected.At<int32_t>(0, 6).At<int32_t>(4, 0).At<int32_t>(8, 11).At<uint32_t>(12, 3);
    expected.At<uint8_t>(16, 1).At<uint8_t>(17, 2).At<uint8_t>(18, 3);
    expected.At<int32_t>(20, 6).At<int32_t>(24, 0).At<int32_t>(28, 12).At<uint32_t>(32, 3);
    expected.At<uint8_t>(36, 4).At<uint8_t>(37, 5).At<uint8_t>(38, 6);
    EXPECT_EQ(expected.data, StreamBytes(*b.buffer));
}

TEST(CommandBufferRecording, TheStreamGrowsByAtLeastTheGrowthStep)
{
    struct Case
    {
        uint32_t firstWrite, secondWrite;
        uint32_t capacityAfterFirst, capacityAfterSecond;
    };
    const Case cases[] = {
        {200, 100, 256, 256 + 8192},          // the first write that passes 256 bytes: 8448
        {10000, 4, 256 + 10000, 256 + 10000}, // one write larger than the step grows by its size
        {256, 1, 256, 256 + 8192},            // exactly full, then one byte more
        {100, 8300, 256, 256 + 8300},         // a write past the step grows by the write's size
    };
    for (const Case& c : cases)
    {
        CommandStream stream(kMemRenderer);
        EXPECT_EQ(256u, stream.GetCapacity());
        std::vector<uint8_t> bytes(std::max(c.firstWrite, c.secondWrite), 0xAB);
        EXPECT_EQ(0u, stream.Append(bytes.data(), c.firstWrite, 4));
        EXPECT_EQ(c.capacityAfterFirst, stream.GetCapacity()) << c.firstWrite;
        const uint32_t offset = stream.Append(bytes.data(), c.secondWrite, 1);
        EXPECT_EQ(c.firstWrite, offset);
        EXPECT_EQ(c.capacityAfterSecond, stream.GetCapacity()) << c.firstWrite << " " << c.secondWrite;
        // Earlier bytes survive the growth.
        EXPECT_EQ(0xAB, stream.GetData()[0]);
        EXPECT_EQ(0xAB, stream.GetData()[c.firstWrite + c.secondWrite - 1]);
    }
}

TEST(CommandBufferRecording, ViewportEdgesAreRounded)
{
    struct Case
    {
        float x, y, width, height;
        int32_t expected[4];
    };
    const Case cases[] = {
        {0.4f, 0.6f, 10.2f, 10.2f, {0, 1, 11, 10}},
        {0.0f, 0.0f, 64.0f, 32.0f, {0, 0, 64, 32}},
        {1.5f, 2.49f, 3.0f, 3.0f, {2, 2, 3, 3}},
        {-5.0f, -5.0f, 2.0f, 2.0f, {-5, -5, 5, 5}}, // negative right and top edges become 0
    };
    for (const Case& c : cases)
    {
        Buffer b;
        b->SetViewport(c.x, c.y, c.width, c.height);
        Bytes expected;
        expected.At<int32_t>(0, 16);
        for (int i = 0; i < 4; ++i)
            expected.At<int32_t>(4 + 4 * i, c.expected[i]);
        EXPECT_EQ(expected.data, StreamBytes(*b.buffer)) << c.x << " " << c.y;
    }
}

TEST(CommandBufferRecording, TemporaryTexturesRecordTheirDescriptor)
{
    struct Case
    {
        int depthBits;
        int readWrite;
        bool randomWrite;
        int32_t depthFormat;
        uint32_t flags;
    };
    const Case cases[] = {
        {24, 0, false, 2, 0x86},
        {16, 1, false, 1, 0x82},
        {0, 2, true, 0, 0x96},
        {-3, 1, true, 0, 0x92},
    };
    for (const Case& c : cases)
    {
        Buffer b;
        b->GetTemporaryRT(42, 128, 64, c.depthBits, 1, 4, c.readWrite, 2, c.randomWrite);
        const std::vector<uint8_t> bytes = StreamBytes(*b.buffer);
        ASSERT_EQ(64u, bytes.size());
        RenderCommandRecords::GetTemporaryRT record;
        std::memcpy(&record, bytes.data() + 4, sizeof(record));
        EXPECT_EQ(42, record.nameID);
        EXPECT_EQ(128, record.desc.width);
        EXPECT_EQ(64, record.desc.height);
        EXPECT_EQ(2, record.desc.msaaSamples);
        EXPECT_EQ(1, record.desc.volumeDepth);
        EXPECT_EQ(4, record.desc.colorFormat);
        EXPECT_EQ(c.depthFormat, record.desc.depthFormat) << c.depthBits;
        EXPECT_EQ(2, record.desc.dimension);
        EXPECT_EQ(2, record.desc.shadowSamplingMode);
        EXPECT_EQ(c.flags, record.desc.flags) << c.depthBits;
        EXPECT_EQ(1, record.filterMode);
        EXPECT_EQ(1, record.fromArguments);
    }
    // The descriptor form keeps the descriptor and is not from arguments.
    Buffer b;
    RenderTextureDescriptor desc;
    desc.width = 7;
    b->GetTemporaryRT(3, desc, 0);
    RenderCommandRecords::GetTemporaryRT record;
    std::memcpy(&record, StreamBytes(*b.buffer).data() + 4, sizeof(record));
    EXPECT_TRUE(record.desc == desc);
    EXPECT_EQ(0, record.fromArguments);
}

TEST(CommandBufferRecording, AMatrixNotGivenIsIdentityWithItsFlagClear)
{
    Buffer b;
    Matrix4x4f projection = Matrix4x4f::identity;
    projection.GetPtr()[0] = 3.0f;
    b->SetProjectionMatrix(projection);
    RenderCommandRecords::SetViewProjectionMatrices record;
    std::memcpy(&record, StreamBytes(*b.buffer).data() + 4, sizeof(record));
    EXPECT_EQ(0, std::memcmp(record.view, Matrix4x4f::identity.GetPtr(), 64));
    EXPECT_EQ(3.0f, record.projection[0]);
    EXPECT_EQ(1, record.hasProjection);
    EXPECT_EQ(0, record.hasView);
    EXPECT_EQ(136u, b->GetSizeInBytes());
}

TEST(CommandBufferRecording, MultipleTargetsNeedOneToEightColours)
{
    const RenderTargetIdentifier colors[9] = {};
    for (int count : {0, 9, -1})
    {
        Buffer b;
        LogCapture capture;
        EXPECT_FALSE(b->SetRenderTargetMultiple(count, colors, RenderTargetIdentifier{}));
        EXPECT_EQ(1, capture.Count("Invalid color buffer count for SetRenderTarget"));
        EXPECT_EQ(0u, b->GetSizeInBytes());
        EXPECT_TRUE(b->GetRenderTextureIDs().empty());
    }
    Buffer b;
    const RenderTargetIdentifier two[2] = {RenderTargetIdentifier::Temporary(100),
                                           RenderTargetIdentifier::Object(55)};
    EXPECT_TRUE(b->SetRenderTargetMultiple(2, two, RenderTargetIdentifier::Object(66)));
    EXPECT_EQ(128u, b->GetSizeInBytes());
    RenderCommandRecords::SetRenderTargetMultiple record;
    std::memcpy(&record, StreamBytes(*b.buffer).data() + 4, sizeof(record));
    EXPECT_EQ(2, record.colorCount);
    EXPECT_EQ(100, record.colorNameIDs[0]);
    EXPECT_EQ(-1, record.colorNameIDs[1]);
    EXPECT_EQ(-1, record.colorNameIDs[7]); // unused slots
    EXPECT_EQ(2u, record.depth.listIndex);
    EXPECT_EQ((dynamic_array<int32_t>{0, 55, 66}), b->GetRenderTextureIDs());
}

TEST(CommandBufferRecording, InstancedDrawsAlwaysGetASheetOfTheirOwn)
{
    Buffer b;
    Matrix4x4f matrices[3] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
    matrices[2].GetPtr()[12] = 5.0f;
    b->DrawMeshInstanced(77, 0, nullptr, -1, matrices, 3, nullptr);
    ASSERT_EQ(1u, b->GetPropertySheetCount());
    const ShaderPropertySheet& sheet = *b->GetPropertySheet(0);
    EXPECT_EQ(1, sheet.GetPropertyCount());
    const int position = sheet.FindProperty(FastPropertyName("velmo_ObjectToWorldArray"), kShaderPropMatrix);
    ASSERT_GE(position, 0);
    EXPECT_EQ(3, sheet.GetElementCount(position));
    EXPECT_EQ(5.0f, reinterpret_cast<const float*>(sheet.GetValueData(position))[32 + 12]);
    ASSERT_EQ(1u, b->GetDrawEntries().size());
    EXPECT_EQ(77, b->GetDrawEntries()[0].meshInstanceID);
    EXPECT_EQ(1u, b->GetDrawEntries()[0].flags);
}

TEST(CommandBufferRecording, ACopyIsIndependentAndSharesItsSheets)
{
    Buffer original;
    ShaderPropertySheet block(kMemShader);
    block.SetFloat(FastPropertyName("_Glow"), 0.5f);
    original->SetName("Source");
    original->DrawMesh(12, Matrix4x4f::identity, nullptr, 0, 0, &block);
    original->SetGlobalFloat(3, 1.0f);
    RenderingCommandBuffer* copy = original->Copy();
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_STREQ("Source", copy->GetName().c_str());
    EXPECT_EQ(StreamBytes(*original.buffer), StreamBytes(*copy));
    EXPECT_EQ(original->GetPropertySheet(0), copy->GetPropertySheet(0));
    EXPECT_EQ(2, original->GetPropertySheet(0)->GetRefCount());
    // Later changes to the block do not reach the recorded sheet.
    block.SetFloat(FastPropertyName("_Glow"), 0.9f);
    EXPECT_EQ(0.5f, copy->GetPropertySheet(0)->GetFloat(FastPropertyName("_Glow")));
    original->Clear();
    EXPECT_EQ(96u, copy->GetSizeInBytes());
    EXPECT_EQ(1, copy->GetPropertySheet(0)->GetRefCount());
    EXPECT_EQ(1u, copy->GetDrawEntries().size());
    copy->Release();
}

TEST(CommandBufferRecording, ComputeBuffersNamedByPointerStayAliveUntilClear)
{
    // Commands 10 and 14 keep the buffer's address; the command buffer holds a reference so a script
    // releasing its buffer cannot leave a dangling pointer in the stream.
    Buffer b;
    ComputeBuffer* source = ComputeBuffer::Create(4, 4, kComputeBufferAppend);
    ComputeBuffer* destination = ComputeBuffer::Create(4, 4, kComputeBufferDefault);
    b->CopyCounterValue(source, destination, 0);
    b->SetRandomWriteTarget(1, source, false);
    EXPECT_EQ(3, source->GetRefCount());
    EXPECT_EQ(2, destination->GetRefCount());
    EXPECT_EQ(3u, b->GetComputeBufferReferenceCount());
    source->Release();
    destination->Release();
    b->ReleaseExecutionState();
    EXPECT_EQ(2, source->GetRefCount());
    RenderingCommandBuffer* copy = b->Copy();
    EXPECT_EQ(4, source->GetRefCount()); // one per command naming it
    copy->Release();
    EXPECT_EQ(2, source->GetRefCount());
    b->Clear();
    EXPECT_EQ(0u, b->GetComputeBufferReferenceCount());
}

TEST(CommandBufferRecording, FencesStayReferencedAcrossExecutionStateReleases)
{
    Buffer b;
    GPUFencePool* pool = GetGPUFencePool();
    ASSERT_NE(nullptr, pool);
    GPUFenceRecord* fence = b->CreateGPUFence(0);
    ASSERT_NE(nullptr, fence);
    EXPECT_EQ(2, fence->refCount.load()); // the pool's pending reference and the buffer's
    b->WaitOnGPUFence(fence, 1);
    b->WaitOnGPUFence(nullptr, 1); // records nothing
    EXPECT_EQ(3, fence->refCount.load());
    EXPECT_EQ(2u, b->GetFenceCount());
    EXPECT_EQ(12u + 4u + 16u + 16u, b->GetSizeInBytes());
    // Releasing the execution state keeps them: the stream still points at the fence.
    b->ReleaseExecutionState();
    EXPECT_EQ(3, fence->refCount.load());
    // Once passed, the pool drops its pending reference; the buffer's keeps the record from being reused.
    pool->ProcessFences(GetRealGfxDevice());
    EXPECT_EQ(2, fence->refCount.load());
    const size_t freeBefore = pool->GetFreeCount();
    b->Clear();
    EXPECT_EQ(0, fence->refCount.load());
    EXPECT_EQ(freeBefore + 1, pool->GetFreeCount());
}
} // namespace
