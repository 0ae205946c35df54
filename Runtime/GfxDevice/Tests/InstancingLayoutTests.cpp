// Instancing: the device limits, layouts built from program parameter sets (warnings, duplicates,
// combined entries, dynamic sizes, empty layouts), sheet compatibility, buffer sizing and the sheet fill
// with its conversions; the instanced draws on the recording device.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancedDraw.h"
#include "Runtime/GfxDevice/InstancingLayout.h"
#include "Runtime/GfxDevice/IntermediateMeshRenderers.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class InstancingTest : public shader_test::PropertyNameTest
{
  protected:
    void SetUp() override
    {
        PropertyNameTest::SetUp();
        UseDevice(16, 65536);
    }
    void TearDown() override
    {
        InitInstancingCaps(GraphicsCaps(), 0);
        PropertyNameTest::TearDown();
    }
    static void UseDevice(int renderer, int maxConstantBufferSize, int batchLimit = -1)
    {
        GraphicsCaps caps;
        caps.shaderCaps |= kShaderCapsInstancing;
        caps.maxConstantBufferSize = maxConstantBufferSize;
        caps.gles.instancingBatchLimit = batchLimit;
        InitInstancingCaps(caps, renderer);
    }
    // An instancing constant buffer with plain array values (name, type, rows, columns, offset, array).
    struct Value
    {
        const char* name;
        int type, rows, columns, offset, arraySize;
    };
    static ProgramConstantBuffer InstancingBuffer(const char* name, int size,
                                                  std::initializer_list<Value> values)
    {
        ProgramConstantBuffer cb;
        cb.name = FastPropertyName(name).index;
        cb.size = size;
        cb.kind = kConstantBufferInstancing;
        for (const Value& v : values)
            cb.values.push_back({FastPropertyName(v.name).index, v.offset, v.arraySize, v.type,
                                 static_cast<uint8_t>(v.rows), static_cast<uint8_t>(v.columns),
                                 static_cast<uint8_t>(v.rows > 1 ? kProgramParamMatrix : 0)});
        return cb;
    }
    static ProgramConstantBuffer StructBuffer(int arraySize, int structSize,
                                              std::initializer_list<Value> members)
    {
        ProgramConstantBuffer cb;
        cb.name = FastPropertyName("VelmoInstancing_Props").index;
        cb.size = structSize * arraySize;
        cb.kind = kConstantBufferInstancing;
        ProgramStructParam st;
        st.name = FastPropertyName("PropsArray").index;
        st.index = 0;
        st.structSize = structSize;
        st.arraySize = arraySize;
        for (const Value& m : members)
            st.members.push_back({FastPropertyName(m.name).index, m.offset, m.type,
                                  static_cast<uint8_t>(m.rows), static_cast<uint8_t>(m.columns)});
        cb.structs.push_back(std::move(st));
        return cb;
    }
    InstancingLayout Build(std::initializer_list<const ProgramParameterSet*> sets)
    {
        InstancingLayout layout;
        std::vector<const ProgramParameterSet*> list(sets);
        layout.BuildFromPrograms(list.data(), static_cast<int>(list.size()));
        return layout;
    }
};

TEST_F(InstancingTest, DeviceLimits)
{
    struct Case
    {
        int renderer;
        int maxCB;
        bool instancing;
        uint32_t flags;
        uint32_t bufferLimit;
        uint32_t instanceLimit;
    } cases[] = {
        {16, 65536, true, 1 | 2 | 8, 65536, 0xFFFFFFFFu},
        {16, 100000, true, 1 | 2 | 8, 65536, 0xFFFFFFFFu},
        {11, 16384, true, 1 | 2 | 4, 16384, 250},
        {17, 16384, true, 1 | 2 | 4, 16384, 250},
        {8, 16384, true, 1, 16384, 0xFFFFFFFFu},
        {23, 16384, true, 1 | 2, 16384, 0xFFFFFFFFu},
        {16, 0, true, 1, 0, 0xFFFFFFFFu},
        {16, 65536, false, 0, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        if (c.instancing)
            caps.shaderCaps |= kShaderCapsInstancing;
        caps.maxConstantBufferSize = c.maxCB;
        caps.gles.instancingBatchLimit = 250;
        InitInstancingCaps(caps, c.renderer);
        EXPECT_EQ(c.flags, GetInstancingCaps().flags) << c.renderer;
        EXPECT_EQ(c.bufferLimit, GetInstancingCaps().bufferLimit) << c.renderer;
        EXPECT_EQ(c.instanceLimit, GetInstancingCaps().instanceLimit) << c.renderer;
        EXPECT_EQ(c.instancing, IsInstancingSupported());
        EXPECT_EQ(c.renderer == 11 || c.renderer == 17, IsInstancingBatchLimited());
    }
}

TEST_F(InstancingTest, NonArrayPropertiesAreNotInstanced)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    ProgramParameterSet set;
    set.constantBuffers.push_back(InstancingBuffer("VelmoInstancing_Props", 64, {{"_Color", 0, 1, 4, 0, 0}}));
    const InstancingLayout layout = Build({&set});
    EXPECT_TRUE(layout.IsEmpty());
    EXPECT_TRUE(layout.entries.empty());
    EXPECT_TRUE(
        capture.Has("Instancing: Ignore non-array property '_Color' declared in cb 'VelmoInstancing_Props'.",
                    kLogModeWarning));
}

TEST_F(InstancingTest, StagesSharingAPropertyGiveOneEntryAndKindsKeepTheInstancedOne)
{
    ProgramParameterSet vertex, fragment;
    vertex.constantBuffers.push_back(InstancingBuffer(
        "VelmoInstancing_Props", 1024, {{"_Color", 0, 1, 4, 0, 64}, {"_Fade", 0, 1, 1, 1024, 128}}));
    fragment.constantBuffers.push_back(
        InstancingBuffer("VelmoInstancing_Props", 1024, {{"_Color", 0, 1, 4, 0, 64}}));
    fragment.AddVectorParam("_Color", 0, 0, 0, 4, -1, -1, nullptr); // also read as a plain value
    fragment.AddVectorParam("_Tint", 0, 0, 0, 4, -1, -1, nullptr);
    const InstancingLayout layout = Build({&vertex, nullptr, &fragment});
    ASSERT_EQ(2u, layout.entries.size());
    EXPECT_EQ(1u, layout.constantBuffers.size());
    EXPECT_EQ(64u, layout.maxInstances);
    EXPECT_EQ(16, layout.entries[0].stride);
    EXPECT_EQ(1024, layout.entries[1].offset);
    EXPECT_EQ(1u, layout.lastEntry[0]);
    EXPECT_EQ(1, layout.FindKind(Name("_Color").index));
    EXPECT_EQ(0, layout.FindKind(Name("_Fade").index));
    EXPECT_EQ(3, layout.FindKind(Name("_Tint").index));
    EXPECT_EQ(-1, layout.FindKind(Name("_Other").index));
    EXPECT_EQ(3u, layout.kinds.size());
}

TEST_F(InstancingTest, SpriteColourAndFlipCombineOnlyWhenAdjacent)
{
    ProgramParameterSet adjacent, apart;
    adjacent.constantBuffers.push_back(StructBuffer(
        64, 32,
        {{"velmo_SpriteRendererColorArray", 0, 1, 4, 0, 0}, {"velmo_SpriteFlipArray", 0, 1, 2, 16, 0}}));
    apart.constantBuffers.push_back(StructBuffer(
        64, 32,
        {{"velmo_SpriteRendererColorArray", 0, 1, 4, 0, 0}, {"velmo_SpriteFlipArray", 0, 1, 2, 20, 0}}));
    const InstancingLayout merged = Build({&adjacent});
    ASSERT_EQ(3u, merged.entries.size());
    EXPECT_EQ(kInstancedColorAndFlip, merged.entries[0].Builtin());
    EXPECT_EQ(6, merged.entries[0].elementCount);
    EXPECT_EQ(-1, merged.entries[0].name);
    EXPECT_TRUE(merged.entries[1].IsMerged() && merged.entries[2].IsMerged());
    EXPECT_EQ(0b110u, merged.builtinMask);
    const InstancingLayout separate = Build({&apart});
    ASSERT_EQ(2u, separate.entries.size());
    EXPECT_FALSE(separate.entries[0].IsMerged() || separate.entries[1].IsMerged());
}

TEST_F(InstancingTest, AStructPairSizesItselfAtDrawTime)
{
    ProgramParameterSet set;
    set.constantBuffers.push_back(StructBuffer(
        2, 128, {{"velmo_ObjectToWorldArray", 0, 4, 4, 0, 0}, {"velmo_WorldToObjectArray", 0, 4, 4, 64, 0}}));
    const InstancingLayout layout = Build({&set});
    EXPECT_EQ(1, layout.dynamicSize);
    ASSERT_EQ(3u, layout.entries.size());
    EXPECT_EQ(kInstancedBothMatrices, layout.entries[0].Builtin());
    EXPECT_EQ(65536u / 128, layout.maxInstances); // the combined entry ends last, at offset 0
    EXPECT_FALSE(layout.IsEmpty());

    // A plain value next to the struct makes the buffer fixed again.
    ProgramParameterSet fixed;
    fixed.constantBuffers.push_back(StructBuffer(2, 128, {{"velmo_ObjectToWorldArray", 0, 4, 4, 0, 0}}));
    fixed.constantBuffers[0].values.push_back({Name("_X").index, 256, 2, 0, 1, 1, 0});
    EXPECT_EQ(0, Build({&fixed}).dynamicSize);
    EXPECT_EQ(2u, Build({&fixed}).maxInstances);

    // Room for no instance at all: the layout is empty.
    UseDevice(16, 1024);
    ProgramParameterSet tight;
    tight.constantBuffers.push_back(StructBuffer(2, 600, {{"_A", 0, 1, 4, 0, 0}, {"_B", 0, 1, 4, 500, 0}}));
    const InstancingLayout none = Build({&tight});
    EXPECT_EQ(0u, none.maxInstances);
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(InstancingTest, SheetCompatibility)
{
    ProgramParameterSet set;
    set.constantBuffers.push_back(
        InstancingBuffer("VelmoInstancing_Props", 1024, {{"_Color", 0, 1, 4, 0, 64}}));
    set.AddVectorParam("_Plain", 0, 0, 0, 4, -1, -1, nullptr);
    const InstancingLayout layout = Build({&set});
    const float v[4] = {1, 2, 3, 4};
    struct Case
    {
        const char* what;
        void (*fill)(ShaderPropertySheet&, const float*);
        bool compatible;
    } cases[] = {
        {"empty", [](ShaderPropertySheet&, const float*) {}, true},
        {"instanced vector",
         [](ShaderPropertySheet& s, const float* x) { s.SetVector(FastPropertyName("_Color"), x); }, true},
        {"unknown name",
         [](ShaderPropertySheet& s, const float*) { s.SetFloat(FastPropertyName("_Unused"), 1); }, true},
        {"wrong kind",
         [](ShaderPropertySheet& s, const float*) { s.SetFloat(FastPropertyName("_Color"), 1); }, false},
        {"plain value",
         [](ShaderPropertySheet& s, const float* x) { s.SetVector(FastPropertyName("_Plain"), x); }, false},
        {"array",
         [](ShaderPropertySheet& s, const float* x)
         { s.SetArrayProperty(FastPropertyName("_Color"), kShaderPropFloat, x, 2); },
         false},
        {"texture",
         [](ShaderPropertySheet& s, const float*)
         { s.SetTextureWithDimension(FastPropertyName("_T"), 1, 2); },
         false},
        {"buffer", [](ShaderPropertySheet& s, const float*) { s.SetBuffer(FastPropertyName("_B"), 1); },
         false},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet(kMemShader);
        c.fill(sheet, v);
        EXPECT_EQ(c.compatible, layout.IsSheetCompatible(sheet)) << c.what;
    }
}

struct RecordingBufferDevice : InstancingBufferDevice
{
    std::vector<uint64_t> previous, current;
    uint32_t instances = 0;
    std::vector<std::vector<uint8_t>> blocks;
    void SetConstantBuffers(const uint64_t* before, const uint64_t* now, int count, uint32_t n) override
    {
        previous.assign(before, before + count);
        current.assign(now, now + count);
        instances = n;
    }
    void AllocateConstantBufferData(void** data, const uint64_t*, const uint32_t* sizes, int count) override
    {
        blocks.resize(count);
        for (int i = 0; i < count; ++i)
        {
            blocks[i].assign(sizes[i], 0xCD);
            data[i] = blocks[i].data();
        }
    }
};

TEST_F(InstancingTest, BufferSizesForAChunk)
{
    ProgramParameterSet set;
    set.constantBuffers.push_back(StructBuffer(
        2, 128, {{"velmo_ObjectToWorldArray", 0, 4, 4, 0, 0}, {"velmo_WorldToObjectArray", 0, 4, 4, 64, 0}}));
    struct Case
    {
        int renderer;
        uint32_t size;  // the buffer's size in the list after sizing 40 instances
        uint32_t chunk; // instances passed to the device
    } cases[] = {
        {16, 40 * 128, 40},                               // exact size
        {11, ((64 - 1) * 128 + 128 + 2047) & ~2047u, 64}, // rounded to 32 instances, then to 2048 bytes
    };
    for (const Case& c : cases)
    {
        UseDevice(c.renderer, 16384, 1000);
        const InstancingLayout layout = Build({&set});
        dynamic_array<uint64_t> buffers(layout.constantBuffers, kMemTempAlloc);
        RecordingBufferDevice device;
        void* data[1];
        uint32_t sizes[1];
        layout.PrepareConstantBuffers(device, data, buffers, sizes, 40);
        EXPECT_EQ(40u * 128, sizes[0]) << c.renderer;
        EXPECT_EQ(c.size, static_cast<uint32_t>(buffers[0] >> 32)) << c.renderer;
        EXPECT_EQ(c.chunk, device.instances) << c.renderer;
        EXPECT_EQ(layout.constantBuffers[0], device.previous[0]);
        EXPECT_EQ(data[0], device.blocks[0].data());
    }
}

TEST_F(InstancingTest, SheetFillWritesMatricesArraysAndFallbacks)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    ProgramParameterSet set;
    set.constantBuffers.push_back(InstancingBuffer("VelmoInstancing_Props", 4096,
                                                   {{"velmo_ObjectToWorldArray", 0, 4, 4, 0, 8},
                                                    {"velmo_WorldToObjectArray", 0, 4, 4, 512, 8},
                                                    {"_Tint", 0, 1, 4, 1024, 8},
                                                    {"_Id", 1, 1, 1, 1152, 8},
                                                    {"_Half", 3, 1, 4, 1184, 8}}));
    const InstancingLayout layout = Build({&set});
    ASSERT_EQ(5u, layout.entries.size()); // separate arrays: the matrices do not combine

    const Matrix4x4f matrices[3] = {Matrix4x4f(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1),
                                    Matrix4x4f(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1),
                                    Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)};
    ShaderPropertySheet source(kMemShader), fallback(kMemShader);
    const float tints[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    source.SetArrayProperty(Name("_Tint"), kShaderPropVector, tints, 2);
    const float ids[3] = {2.9f, -2.9f, 7.0f};
    source.SetArrayProperty(Name("_Id"), kShaderPropFloat, ids, 3);
    const float halves[4] = {1.0f, -2.5f, 0.1f, 65504.0f};
    source.SetVector(Name("_Half"), halves);
    const float fallbackTint[4] = {9, 9, 9, 9};
    fallback.SetVector(Name("_Tint"), fallbackTint);

    std::vector<uint8_t> block(4096, 0xCD);
    void* data[1] = {block.data()};
    FillInstancesFromSheet(layout.entries.data(), static_cast<int>(layout.entries.size()), data, 0, 3,
                           &fallback, matrices, source);
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
    auto floatAt = [&block](size_t at)
    {
        float f;
        std::memcpy(&f, block.data() + at, 4);
        return f;
    };
    EXPECT_EQ(5.0f, floatAt(12 * 4));        // instance 0: translation x (row 0, column 3)
    EXPECT_EQ(-5.0f, floatAt(512 + 12 * 4)); // its inverse
    EXPECT_EQ(0.5f, floatAt(512 + 64 + 0));  // instance 1: inverse of a scale by 2
    EXPECT_EQ(0.1f, floatAt(1024));
    EXPECT_EQ(0.5f, floatAt(1024 + 16));
    EXPECT_EQ(9.0f, floatAt(1024 + 32)); // past the array: the fallback
    int32_t id[3];
    std::memcpy(id, block.data() + 1152, 12);
    EXPECT_EQ((std::vector<int32_t>{2, -2, 7}), std::vector<int32_t>(id, id + 3));
    uint16_t half[4];
    std::memcpy(half, block.data() + 1184, 8);
    EXPECT_EQ((std::vector<uint16_t>{0x3C00, 0xC100, 0x2E66, 0x7BFF}), std::vector<uint16_t>(half, half + 4));
    // Instances 1 and 2 have no half value in the source (one element) nor a fallback: zeros.
    std::memcpy(half, block.data() + 1184 + 8, 8);
    EXPECT_EQ((std::vector<uint16_t>{0, 0, 0, 0}), std::vector<uint16_t>(half, half + 4));
}

TEST(InstancedHalf, ConversionAgainstReference)
{
    // References: Python struct.pack('<e', value) (values where truncation and rounding agree).
    const struct
    {
        float value;
        uint16_t half;
    } cases[] = {{0.0f, 0x0000},     {1.0f, 0x3C00}, {-2.5f, 0xC100},    {0.5f, 0x3800},
                 {65504.0f, 0x7BFF}, {0.1f, 0x2E66}, {3.14159f, 0x4248}, {6.1035156e-05f, 0x0400}};
    for (const auto& c : cases)
        EXPECT_EQ(c.half, FloatToInstancedHalf(c.value)) << c.value;
    // Outside the half range: signed zero below, the largest half above.
    EXPECT_EQ(0x0000, FloatToInstancedHalf(1e-8f));
    EXPECT_EQ(0x8000, FloatToInstancedHalf(-1e-8f));
    EXPECT_EQ(0x7BFF, FloatToInstancedHalf(1e6f));
    EXPECT_EQ(0xFBFF, FloatToInstancedHalf(-1e6f));
}
} // namespace

namespace
{
TEST_F(InstancingTest, SheetFillRunsAsAJobHoldingItsSource)
{
    InitializeJobSystemWithWorkers(2);
    ProgramParameterSet set;
    set.constantBuffers.push_back(
        InstancingBuffer("VelmoInstancing_Props", 1024, {{"_Fade", 0, 1, 1, 0, 64}}));
    InstancingLayout layout = Build({&set});
    ShaderPropertySheet fallback(kMemShader);
    fallback.SetFloat(Name("_Fade"), 0.25f);
    layout.fallbackSheet = &fallback;
    ShaderPropertySheet* source = VELMO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    const float fades[2] = {1.0f, 2.0f};
    source->SetArrayProperty(Name("_Fade"), kShaderPropFloat, fades, 2);

    std::vector<float> block(8, -1.0f);
    void* data[1] = {block.data()};
    JobFence fence;
    ScheduleSheetFill(layout, fence, data, 1, 3, nullptr, *source);
    source->Release(); // the job keeps the sheet alive
    SyncFence(fence);
    // Instances 1..3 from element 1 on: 2, then the fallback's value.
    EXPECT_EQ((std::vector<float>{2.0f, 0.25f, 0.25f, -1.0f}),
              std::vector<float>(block.begin(), block.begin() + 4));

    // The node fill copies its nodes: they may change once the job is scheduled.
    InstancedNode nodes[3];
    nodes[1].sheet = source = VELMO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    source->SetFloat(Name("_Fade"), 7.0f);
    nodes[1].propertyBlockKey = nodes[2].propertyBlockKey = 5;
    nodes[2].sheet = source;
    JobFence nodeFence;
    ScheduleNodeFill(layout, nodeFence, data, 1, 2, nodes);
    nodes[1].sheet = nullptr;
    SyncFence(nodeFence);
    EXPECT_EQ((std::vector<float>{7.0f, 7.0f, 0.25f}), std::vector<float>(block.begin(), block.begin() + 3));
    source->Release();
    ShutdownJobSystem();
    CleanupJobSystem();
}
} // namespace

namespace
{
class ConstantBufferRecordingDevice : public GfxDevice
{
  public:
    ConstantBufferRecordingDevice() : GfxDevice(kMemGfxDevice) {}
    void UpdateConstantBuffer(uint64_t id, const void* data, uint64_t size) override
    {
        ids.push_back(id);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        uploads.emplace_back(bytes, bytes + size);
    }
    std::vector<uint64_t> ids;
    std::vector<std::vector<uint8_t>> uploads;
};

TEST_F(InstancingTest, DefaultsFillInstanceZeroOfDynamicLayouts)
{
    UseDevice(16, 1024);
    ProgramParameterSet set;
    set.constantBuffers.push_back(
        StructBuffer(2, 80, {{"velmo_ObjectToWorldArray", 0, 4, 4, 0, 0}, {"_Tint", 0, 1, 4, 64, 0}}));
    const InstancingLayout layout = Build({&set});
    ASSERT_EQ(1, layout.dynamicSize);
    ASSERT_EQ(12u, layout.maxInstances); // (1024 - 64) / 80
    ConstantBufferRecordingDevice device;
    ASSERT_TRUE(FillInstancedDefaults(layout, device));
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(11u * 80 + 64 + 16, device.uploads[0].size());
    EXPECT_EQ(static_cast<uint32_t>(layout.constantBuffers[0]), static_cast<uint32_t>(device.ids[0]));
    EXPECT_EQ(0, std::memcmp(device.uploads[0].data(), kShaderPropIdentityMatrix, 64));
    const std::vector<uint8_t> zeros(16, 0);
    EXPECT_EQ(zeros, std::vector<uint8_t>(device.uploads[0].begin() + 64, device.uploads[0].begin() + 80));

    ProgramParameterSet fixed;
    fixed.constantBuffers.push_back(
        InstancingBuffer("VelmoInstancing_Props", 1024, {{"_Fade", 0, 1, 1, 0, 64}}));
    EXPECT_FALSE(FillInstancedDefaults(Build({&fixed}), device));
    EXPECT_EQ(1u, device.uploads.size());
}
} // namespace

namespace
{
TEST_F(InstancingTest, NodeFillWritesBuiltinsAndRunsOfPropertyBlocks)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    ProgramParameterSet set;
    set.constantBuffers.push_back(StructBuffer(
        64, 128,
        {{"velmo_ObjectToWorldArray", 0, 4, 4, 0, 0}, {"velmo_WorldToObjectArray", 0, 4, 4, 64, 0}}));
    set.constantBuffers.push_back(InstancingBuffer("VelmoInstancing_More", 2048,
                                                   {{"velmo_LODFadeArray", 0, 1, 1, 0, 64},
                                                    {"_Tint", 0, 1, 4, 256, 64},
                                                    {"velmo_SpriteFlipArray", 0, 1, 2, 1280, 64}}));
    InstancingLayout layout = Build({&set});
    ASSERT_EQ(2u, layout.constantBuffers.size());

    const Matrix4x4f world(2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    ShaderPropertySheet blockA(kMemShader), blockB(kMemShader), fallback(kMemShader);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    blockA.SetVector(Name("_Tint"), red);
    blockB.SetVector(Name("_Tint"), green);
    fallback.SetVector(Name("_Tint"), grey);
    InstancedNode nodes[4];
    const float fades[4] = {-0.3f, 0.5f, 0.99f, 0.0f};
    const ShaderPropertySheet* sheets[4] = {&blockA, &blockB, nullptr, nullptr};
    const uint64_t keys[4] = {1, 1, 0, 0}; // blockB shares blockA's key: one look-up for both
    for (int i = 0; i < 4; ++i)
    {
        nodes[i].worldMatrix = &world;
        nodes[i].lodFade = fades[i];
        nodes[i].sheet = sheets[i];
        nodes[i].propertyBlockKey = keys[i];
        nodes[i].instanceID = 40 + i;
    }
    std::vector<float> matrices(64 * 32, -1.0f), more(512, -1.0f);
    void* data[2] = {matrices.data(), more.data()};
    FillInstancesFromNodes(layout.entries.data(), static_cast<int>(layout.entries.size()), data, 0, 4,
                           &fallback, nodes);

    // Combined matrices: world then inverse, 128 bytes a node.
    EXPECT_EQ(2.0f, matrices[32 * 1 + 0]);
    EXPECT_EQ(1.0f, matrices[32 * 1 + 12]);
    EXPECT_EQ(0.5f, matrices[32 * 1 + 16]);
    EXPECT_EQ(-0.5f, matrices[32 * 1 + 16 + 12]);
    // Fades: -f at or below 0, else floor(16 f) / 16 at most 15 / 16.
    EXPECT_EQ((std::vector<float>{0.3f, 0.5f, 15.0f / 16, 0.0f}),
              std::vector<float>(more.begin(), more.begin() + 4));
    // Tints: the run of key 1 reads each node's own sheet; nodes without a sheet take the fallback.
    EXPECT_EQ(1.0f, more[64 + 0]);
    EXPECT_EQ(1.0f, more[64 + 4 + 1]);
    EXPECT_EQ(0.5f, more[64 + 8]);
    EXPECT_EQ(0.5f, more[64 + 12]);
    // The flip is a sprite value: not taken from mesh renderers (it reads as zeros), with the warning naming
    // the first node.
    EXPECT_EQ(0.0f, more[320]);
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_NE(std::string::npos, records[0].message.find("Use SpriteColor or SpriteFlip"));
    EXPECT_EQ(40, records[0].instanceID);

    for (InstancedNode& node : nodes)
    {
        node.isSpriteRenderer = true;
        node.spriteFlipX = 1;
    }
    FillInstancesFromNodes(layout.entries.data(), static_cast<int>(layout.entries.size()), data, 0, 2,
                           &fallback, nodes);
    EXPECT_EQ((std::vector<float>{-1.0f, 1.0f, -1.0f, 1.0f}),
              std::vector<float>(more.begin() + 320, more.begin() + 324));
}

TEST_F(InstancingTest, NodeFillRefusesHalfMatricesAndUnknownCounts)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    ProgramParameterSet set;
    set.constantBuffers.push_back(
        InstancingBuffer("VelmoInstancing_Props", 4096,
                         {{"velmo_ObjectToWorldArray", 3, 4, 4, 0, 8}, {"_Odd", 0, 1, 5, 512, 8}}));
    const InstancingLayout layout = Build({&set});
    InstancedNode node;
    std::vector<uint8_t> block(4096, 0xCD);
    void* data[1] = {block.data()};
    FillInstancesFromNodes(layout.entries.data(), static_cast<int>(layout.entries.size()), data, 0, 1,
                           nullptr, &node);
    EXPECT_TRUE(
        capture.Has("Instancing: Unhandled property 'velmo_ObjectToWorldArray'. Values are undefined."));
    EXPECT_TRUE(capture.Has("Instancing: Ignore property '_Odd' because the data type is not supported."));
    // Neither is written, and neither keeps what the buffer held before: both read as zeros.
    EXPECT_EQ(std::vector<uint8_t>(32, 0), std::vector<uint8_t>(block.begin(), block.begin() + 32));
    EXPECT_EQ(std::vector<uint8_t>(20, 0), std::vector<uint8_t>(block.begin() + 512, block.begin() + 532));
    EXPECT_EQ(0xCD, block[532]);
}
} // namespace

namespace
{
TEST(InstancedBatches, CutByMeshAndChunk)
{
    struct Case
    {
        const char* what;
        std::vector<InstancedBatchNode> nodes;
        uint32_t maxInstances;
        std::vector<std::vector<uint32_t>> batches; // first, count, chunk offset, needs draw data
    } cases[] = {
        {"one mesh over full chunks",
         {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}},
         2,
         {{0, 2, 0, 1}, {2, 2, 0, 0}, {4, 1, 0, 0}}},
        {"a new mesh every node, one chunk",
         {{1, 0}, {2, 0}, {3, 0}},
         8,
         {{0, 1, 0, 1}, {1, 1, 1, 1}, {2, 1, 2, 1}}},
        {"sub-meshes count as meshes", {{1, 0}, {1, 1}, {1, 1}}, 8, {{0, 1, 0, 1}, {1, 2, 1, 1}}},
        {"a new mesh exactly at a full chunk",
         {{1, 0}, {1, 0}, {2, 0}, {2, 0}},
         2,
         {{0, 2, 0, 1}, {2, 2, 0, 1}}},
        {"a chunk spans two meshes",
         {{1, 0}, {2, 0}, {2, 0}, {2, 0}},
         3,
         {{0, 1, 0, 1}, {1, 2, 1, 1}, {3, 1, 0, 0}}},
        {"nothing", {}, 4, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<InstancedBatch> batches;
        CutInstancedBatches(c.nodes.data(), static_cast<uint32_t>(c.nodes.size()), c.maxInstances, batches);
        std::vector<std::vector<uint32_t>> got;
        for (const InstancedBatch& b : batches)
            got.push_back({b.firstNode, b.nodeCount, b.chunkOffset, b.needsDrawData});
        EXPECT_EQ(c.batches, got) << c.what;
    }
    EXPECT_EQ(0.5f, InstancedBaseInstanceValue(0)); // the first batch of every chunk
    EXPECT_EQ(2.5f, InstancedBaseInstanceValue(2));
}
} // namespace

namespace
{
TEST_F(InstancingTest, EntriesStayOrderedByBufferThenOffset)
{
    ProgramParameterSet vertex, fragment;
    vertex.constantBuffers.push_back(InstancingBuffer("VelmoInstancing_A", 1024, {{"_A1", 0, 1, 1, 100, 8}}));
    vertex.constantBuffers.push_back(InstancingBuffer("VelmoInstancing_B", 1024, {{"_B0", 0, 1, 1, 0, 8}}));
    fragment.constantBuffers.push_back(
        InstancingBuffer("VelmoInstancing_A", 1024, {{"_A2", 0, 1, 1, 200, 8}}));
    fragment.constantBuffers.push_back(
        InstancingBuffer("VelmoInstancing_A2", 1024, {{"_A2Again", 0, 1, 1, 200, 8}}));
    const InstancingLayout layout = Build({&vertex, &fragment});
    std::vector<std::vector<int>> got;
    for (const InstancedPropEntry& e : layout.entries)
        got.push_back({e.constantBuffer, e.offset});
    // A later entry of buffer 0 goes before every entry of buffer 1, whatever their offsets.
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 100}, {0, 200}, {1, 0}, {2, 200}}), got);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}),
              std::vector<uint32_t>(layout.lastEntry.begin(), layout.lastEntry.end()));
}
} // namespace

namespace
{
// Instanced draws on the recording device: which blocks are uploaded and which instance ranges drawn.
class InstancedDrawTest : public InstancingTest
{
  protected:
    InstancingLayout MatrixLayout(int instances)
    {
        m_Set.constantBuffers.push_back(
            InstancingBuffer("VelmoInstancing_Props", 4096, {{"velmo_ObjectToWorldArray", 0, 4, 4, 0, instances}}));
        return Build({&m_Set});
    }
    static Matrix4x4f Numbered(int i) { return Matrix4x4f(1, 0, 0, float(i), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }
    static GfxMeshDrawBuffers Buffers(uint32_t indexCount)
    {
        GfxMeshDrawBuffers buffers;
        buffers.range.indexCount = indexCount;
        return buffers;
    }
    // The log's form of the one range a draw carries.
    static std::string RangeText(GfxDrawRange range, uint32_t instances, uint32_t first)
    {
        range.instanceCount = instances;
        range.firstInstance = first;
        char text[64];
        snprintf(text, sizeof(text), "ranges=32:%016llx",
                 static_cast<unsigned long long>(GfxHashBytes(&range, sizeof(range))));
        return text;
    }
    static std::string BlockText(const void* data, uint64_t size)
    {
        char text[64];
        snprintf(text, sizeof(text), "size=%llu data=%llu:%016llx", static_cast<unsigned long long>(size),
                 static_cast<unsigned long long>(size), static_cast<unsigned long long>(GfxHashBytes(data, size)));
        return text;
    }
    std::vector<std::string> Lines(const char* prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Recording.GetLines())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    ProgramParameterSet m_Set;
    GfxDeviceRecording m_Recording;
};

TEST_F(InstancedDrawTest, SheetDrawUploadsAndDrawsEveryChunk)
{
    const InstancingLayout layout = MatrixLayout(8);
    ASSERT_EQ(8u, layout.maxInstances);
    Matrix4x4f matrices[10];
    for (int i = 0; i < 10; ++i)
        matrices[i] = Numbered(i);
    ShaderPropertySheet source(kMemShader);
    source.SetArrayProperty(Name(kInstancedBuiltinNames[kInstancedObjectToWorld]), kShaderPropMatrix, matrices, 10);
    const GfxMeshDrawBuffers buffers = Buffers(36);
    DrawInstancedFromSheet(m_Recording, layout, source, buffers, 1);

    // Chunks of 8 and 2 instances, each block holding its matrices in order.
    const std::vector<std::string> uploads = Lines("10039 UpdateConstantBuffer");
    ASSERT_EQ(2u, uploads.size());
    EXPECT_NE(std::string::npos, uploads[0].find(BlockText(matrices, 8 * 64))) << uploads[0];
    EXPECT_NE(std::string::npos, uploads[1].find(BlockText(matrices + 8, 2 * 64))) << uploads[1];
    const std::vector<std::string> draws = Lines("10123 DrawBuffers");
    ASSERT_EQ(2u, draws.size());
    EXPECT_NE(std::string::npos, draws[0].find(RangeText(buffers.range, 8, 0)));
    EXPECT_NE(std::string::npos, draws[1].find(RangeText(buffers.range, 2, 0)));

    // Without matrices the values are applied and nothing is drawn.
    ShaderPropertySheet empty(kMemShader);
    DrawInstancedFromSheet(m_Recording, layout, empty, buffers, 1);
    EXPECT_EQ(2u, Lines("10123 DrawBuffers").size());
    EXPECT_EQ(2u, Lines("10035 SetShaderProperties").size());
}

struct NodeDrawLog
{
    std::vector<uint32_t> drawDataAsked;
    int fences = 0;
};

TEST_F(InstancedDrawTest, NodeDrawFillsEachChunkOnceAndDrawsBatchesFromTheirBaseInstance)
{
    const InstancingLayout layout = MatrixLayout(4);
    // Meshes A, B, B, B | B, C: the second chunk starts inside B's run without new draw data; C cannot be
    // drawn.
    const uint64_t meshes[6] = {1, 2, 2, 2, 2, 3};
    Matrix4x4f matrices[6];
    InstancedDrawNode nodes[6];
    for (int i = 0; i < 6; ++i)
    {
        matrices[i] = Numbered(i);
        nodes[i].fill.worldMatrix = &matrices[i];
        nodes[i].meshKey = meshes[i];
    }
    NodeDrawLog log;
    InstancedDrawCallbacks callbacks;
    callbacks.user = &log;
    callbacks.getDrawData = [](void* user, uint32_t node, int32_t, GfxMeshDrawBuffers& out)
    {
        static_cast<NodeDrawLog*>(user)->drawDataAsked.push_back(node);
        out.range.indexCount = 3 * (node + 1);
        return node != 5;
    };
    callbacks.addFence = [](void* user, JobFence&) { ++static_cast<NodeDrawLog*>(user)->fences; };
    DrawInstancedRenderNodes(m_Recording, layout, nodes, 6, 1, callbacks);

    EXPECT_EQ((std::vector<uint32_t>{0, 1, 5}), log.drawDataAsked);
    EXPECT_EQ(2, log.fences);
    const std::vector<std::string> uploads = Lines("10039 UpdateConstantBuffer");
    ASSERT_EQ(2u, uploads.size());
    EXPECT_NE(std::string::npos, uploads[0].find(BlockText(matrices, 4 * 64)));
    EXPECT_NE(std::string::npos, uploads[1].find(BlockText(matrices + 4, 2 * 64)));
    const std::vector<std::string> draws = Lines("10123 DrawBuffers");
    ASSERT_EQ(3u, draws.size());
    GfxDrawRange a, b;
    a.indexCount = 3;
    b.indexCount = 6;
    EXPECT_NE(std::string::npos, draws[0].find(RangeText(a, 1, 0)));
    EXPECT_NE(std::string::npos, draws[1].find(RangeText(b, 3, 1)));
    EXPECT_NE(std::string::npos, draws[2].find(RangeText(b, 1, 0)));
}

// A mesh with one sub-mesh of 6 indices.
class QuadMesh : public RenderableMesh
{
  public:
    ~QuadMesh() override { NotifyUsersOfDeletion(); }
    uint64_t GetMeshKey() const override { return 1; }
    AABB GetLocalBounds() const override { return AABB(); }
    bool GetDrawBuffers(uint32_t, int32_t, GfxMeshDrawBuffers& out) const override
    {
        out.range.indexCount = 6;
        return true;
    }
};

TEST_F(InstancedDrawTest, InstancedRendererNodesDrawTheirMatricesThroughThePassLayout)
{
    const InstancingLayout layout = MatrixLayout(8);
    QuadMesh mesh;
    const Matrix4x4f matrices[3] = {Numbered(0), Numbered(1), Numbered(2)};
    InstancedMeshIntermediateRenderer* renderer = DrawMeshInstancedNow(mesh, 0, matrices, 3, nullptr, {});
    ASSERT_NE(nullptr, renderer);
    {
        RenderNodeQueue queue(m_Recording);
        ASSERT_EQ(0, renderer->AddAsRenderNode(queue));
        const BatchItem item{0, 0};
        BatchDrawRecord batch;
        batch.items = &item;
        batch.count = 1;
        batch.instancing = &layout;
        queue.Get(0).drawBatch(queue, batch, 1);
    }
    GetIntermediateRendererList().Clear();
    const std::vector<std::string> uploads = Lines("10039 UpdateConstantBuffer");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_NE(std::string::npos, uploads[0].find(BlockText(matrices, 3 * 64)));
    GfxDrawRange range;
    range.indexCount = 6;
    const std::vector<std::string> draws = Lines("10123 DrawBuffers");
    ASSERT_EQ(1u, draws.size());
    EXPECT_NE(std::string::npos, draws[0].find(RangeText(range, 3, 0)));
}
} // namespace
