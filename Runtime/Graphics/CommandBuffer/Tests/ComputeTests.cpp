// Compute shaders and compute buffers on the OpenGL ES device: a kernel built from GLSL text, its
// resources found by reflection, values and buffers set by name, dispatched directly and from a command
// buffer, the results read back and compared with the same arithmetic done by hand; buffer ranges and
// counters; variant choice; the stored form. At OpenGL ES 3.0 every dispatch is refused cleanly.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/Tests/CommandBufferTestSupport.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
using namespace cmdbuf_test;

int32_t Id(const char* name)
{
    return FastPropertyName::InitId(name);
}

// out[i] = in[i] * scale + bias.y + offset: scale and bias in the constant buffer "Params", offset a loose
// uniform.
std::string KernelSource()
{
    const bool desktop = GetTestLevel() == 12;
    return std::string(desktop ? "#version 430\n" : "#version 310 es\n") +
           "layout(local_size_x = 8) in;\n"
           "layout(std140, binding = 0) uniform Params { highp float scale; highp vec4 bias; };\n"
           "uniform highp float offset;\n"
           "layout(std430, binding = 1) buffer Output { highp float values[]; };\n"
           "layout(std430, binding = 2) readonly buffer Input { highp float inputs[]; };\n"
           "void main() { uint i = gl_GlobalInvocationID.x; values[i] = inputs[i] * scale + bias.y + offset; "
           "}\n";
}

ComputeShader* MakeShader(const std::string& source)
{
    ComputeShader* shader = static_cast<ComputeShader*>(Object::CreateObjectOfType(
        TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName("TestCompute");
    ComputeShaderVariant variant;
    variant.targetRenderer = GetRealGfxDevice().GetRenderer();
    variant.targetLevel = GetGraphicsCaps().gles.level;
    ComputeShaderKernel kernel;
    kernel.name = Id("ScaleAndBias");
    kernel.code.assign(source.begin(), source.end());
    kernel.threadGroupSize[0] = 8;
    kernel.threadGroupSize[1] = kernel.threadGroupSize[2] = 1;
    variant.kernels.push_back(kernel);
    shader->GetVariants().push_back(variant);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return shader;
}

class ComputeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (GetDevice() == nullptr)
            GTEST_SKIP() << "no OpenGL ES device";
    }
    void TearDown() override
    {
        for (ComputeBuffer* buffer : buffers)
            buffer->Release();
        for (ComputeShader* shader : shaders)
            Object::DeleteObject(shader);
    }
    ComputeBuffer* Buffer(uint64_t count, uint64_t stride, uint32_t type = kComputeBufferDefault)
    {
        buffers.push_back(ComputeBuffer::Create(count, stride, type));
        return buffers.back();
    }
    ComputeShader* Shader()
    {
        shaders.push_back(MakeShader(KernelSource()));
        return shaders.back();
    }
    std::vector<float> Read(ComputeBuffer* buffer, size_t count)
    {
        std::vector<float> values(count, -1.0f);
        buffer->GetData(values.data(), count * 4, 0);
        return values;
    }
    std::vector<ComputeBuffer*> buffers;
    std::vector<ComputeShader*> shaders;
};

constexpr int kElements = 32;

TEST_F(ComputeTest, BufferRangesAreWholeElementsInsideTheBuffer)
{
    ComputeBuffer* buffer = Buffer(10, 16);
    if (!HasCompute())
    {
        // Without compute the buffer is a shell: counted, and every data operation does nothing.
        EXPECT_EQ(nullptr, buffer->GetGpuBuffer());
        EXPECT_EQ(10u, buffer->GetCount());
        const uint8_t bytes[160] = {};
        buffer->SetData(bytes, 160, 0);
        return;
    }
    // A size past 64 bits makes no device buffer (every operation is then a no-op).
    EXPECT_EQ(nullptr, Buffer(~uint64_t(0) / 8, 16)->GetGpuBuffer());
    struct Case
    {
        uint64_t bytes, offset;
        uint64_t writtenFrom, writtenTo; // the range that changes (empty: nothing)
    };
    const Case cases[] = {
        {200, 32, 32, 160}, // cut at the end: 128 bytes, 8 elements
        {200, 24, 0, 0},    // not a multiple of the stride
        {15, 0, 0, 0},      // less than one element
        {40, 16, 16, 48},   // cut to whole elements: 32 bytes
        {16, 160, 0, 0},    // at the end
        {16, ~uint64_t(0) - 15, 0, 0},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> fill(160, 0xEE), data(256, 0x11);
        buffer->SetData(fill.data(), 160, 0);
        buffer->SetData(data.data(), c.bytes, c.offset);
        std::vector<uint8_t> read(160, 0);
        buffer->GetData(read.data(), 160, 0);
        for (uint64_t i = 0; i < 160; ++i)
            ASSERT_EQ(i >= c.writtenFrom && i < c.writtenTo ? 0x11 : 0xEE, read[i])
                << c.bytes << "@" << c.offset << " byte " << i;
    }
}

TEST_F(ComputeTest, OnlyAppendAndCounterBuffersHaveCounters)
{
    if (!HasCompute())
        GTEST_SKIP() << "no compute at this level";
    ComputeBuffer* destination = Buffer(4, 4, kComputeBufferRaw);
    struct Case
    {
        uint32_t type;
        bool counted;
    };
    const Case cases[] = {{kComputeBufferDefault, false},
                          {kComputeBufferRaw, false},
                          {kComputeBufferAppend, true},
                          {kComputeBufferCounter, true}};
    for (const Case& c : cases)
    {
        const uint32_t marker[4] = {99, 99, 99, 99};
        destination->SetData(marker, 16, 0);
        ComputeBuffer* source = Buffer(4, 4, c.type);
        source->SetCounterValue(7);
        ComputeBuffer::CopyCount(source, destination, 4);
        uint32_t read[4] = {};
        destination->GetData(read, 16, 0);
        EXPECT_EQ(c.counted ? 7u : 99u, read[1]) << c.type;
        EXPECT_EQ(99u, read[0]);
    }
    LogCapture capture;
    ComputeBuffer::CopyCount(buffers.back(), destination, 6);
    EXPECT_EQ(1, capture.Count("dstOffsetBytes must be a multiple of 4"));
    ComputeBuffer::CopyCount(nullptr, destination, 6);
    EXPECT_EQ(1, capture.Count("dstOffsetBytes must be a multiple of 4"));
}

TEST_F(ComputeTest, AKernelReadsItsValuesAndBuffersByName)
{
    ComputeShader* shader = Shader();
    LogCapture capture;
    if (!HasCompute())
    {
        EXPECT_EQ(0, shader->FindKernel(Id("ScaleAndBias")));
        EXPECT_FALSE(shader->DispatchComputeShader(0, 1, 1, 1));
        EXPECT_EQ(1, capture.Count("Platform does not support compute shaders"));
        return;
    }
    ASSERT_EQ(0, shader->FindKernel(Id("ScaleAndBias")));
    EXPECT_TRUE(shader->HasKernel(Id("ScaleAndBias")));
    uint32_t x = 0, y = 0, z = 0;
    EXPECT_TRUE(shader->GetKernelThreadGroupSizes(0, x, y, z));
    EXPECT_EQ(8u, x);
    EXPECT_FALSE(shader->GetKernelThreadGroupSizes(1, x, y, z));
    // Reflection found the constant buffer, the loose uniform and both storage buffers.
    const ComputeShaderVariant& variant = shader->GetCompatibleVariant();
    ASSERT_EQ(1u, variant.constantBuffers.size());
    EXPECT_EQ(Id("Params"), variant.constantBuffers[0].name);
    EXPECT_EQ(32, variant.constantBuffers[0].byteSize);
    EXPECT_EQ(1u, shader->GetKernelState(0).uniforms.size());
    EXPECT_EQ(2, shader->GetKernelState(0).outCount);

    ComputeBuffer* input = Buffer(kElements, 4);
    ComputeBuffer* output = Buffer(kElements, 4);
    std::vector<float> inputs(kElements);
    for (int i = 0; i < kElements; ++i)
        inputs[i] = 0.5f * static_cast<float>(i);
    input->SetData(inputs.data(), kElements * 4, 0);
    const float scale = 2.0f, bias[4] = {100.0f, 3.0f, 100.0f, 100.0f}, offset = 0.25f;
    EXPECT_TRUE(shader->SetValueParam(Id("scale"), 4, &scale));
    EXPECT_TRUE(shader->SetValueParam(Id("bias"), 16, bias));
    EXPECT_TRUE(shader->SetValueParam(Id("offset"), 4, &offset));
    EXPECT_EQ(1u, shader->GetDirtyMask());
    EXPECT_TRUE(shader->SetBufferParam(0, Id("Input"), input->GetBufferID()));
    EXPECT_TRUE(shader->SetBufferParam(0, Id("Output"), output->GetBufferID()));
    ASSERT_TRUE(shader->DispatchComputeShader(0, kElements / 8, 1, 1));
    EXPECT_EQ(0u, shader->GetDirtyMask());
    const std::vector<float> values = Read(output, kElements);
    for (int i = 0; i < kElements; ++i)
        EXPECT_EQ(inputs[i] * scale + bias[1] + offset, values[i]) << i;
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();

    // Misuse is refused with its message.
    EXPECT_EQ(-1, shader->FindKernel(Id("NoSuchKernel")));
    EXPECT_EQ(1, capture.Count("Kernel 'NoSuchKernel' not found"));
    EXPECT_FALSE(shader->DispatchComputeShader(static_cast<uint32_t>(-1), 1, 1, 1));
    EXPECT_EQ(1, capture.Count("Kernel index (-1) out of range"));
    EXPECT_FALSE(shader->SetBufferParam(3, Id("Input"), input->GetBufferID()));
    EXPECT_EQ(1, capture.Count("Kernel index (3) out of range"));
    EXPECT_FALSE(shader->SetTextureParam(3, Id("Input"), 0, 2));
}

TEST_F(ComputeTest, ValuesAreCutToTheirParameter)
{
    if (!HasCompute())
        GTEST_SKIP() << "no compute at this level";
    ComputeShader* shader = Shader();
    const int32_t biasOffset = 16; // std140: the vec4 after one float
    std::vector<float> sixteen(16);
    for (int i = 0; i < 16; ++i)
        sixteen[i] = static_cast<float>(i + 1);
    shader->SetValueParam(Id("bias"), 64, sixteen.data());
    const float* data = reinterpret_cast<const float*>(shader->GetConstantBufferData().data() + biasOffset);
    EXPECT_EQ(4.0f, data[3]);
    EXPECT_EQ(8u * 4u, shader->GetConstantBufferData().size());
    const float four = 40.0f;
    shader->SetValueParam(Id("bias"), 4, &four);
    EXPECT_EQ(40.0f, data[0]);
    EXPECT_EQ(2.0f, data[1]); // the other 12 bytes stay
    EXPECT_EQ(0.0f, reinterpret_cast<const float*>(shader->GetConstantBufferData().data())[0]);

    struct Case
    {
        ComputeShaderParam param;
        uint32_t bytes;
    };
    const Case cases[] = {
        {{-1, 0, 0, 3, 1, 1}, 48}, // float[3]: a register per element
        {{-1, 0, 0, 0, 4, 4}, 64}, // float4x4
        {{-1, 0, 0, 0, 1, 3}, 12}, // float3
        {{-1, 0, 0, 2, 4, 4}, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, c.param.GetByteSize());
}

TEST_F(ComputeTest, ACommandBufferSetsAndDispatches)
{
    if (!HasCompute())
        GTEST_SKIP() << "no compute at this level";
    ComputeShader* shader = Shader();
    ComputeBuffer* input = Buffer(kElements, 4);
    ComputeBuffer* output = Buffer(kElements, 4);
    std::vector<float> inputs(kElements);
    for (int i = 0; i < kElements; ++i)
        inputs[i] = static_cast<float>(i * i);
    input->SetData(inputs.data(), kElements * 4, 0);
    RenderingCommandBuffer* commands = VELMO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    const float scale = 0.5f, bias[4] = {0.0f, -1.0f, 0.0f, 0.0f}, offset = 8.0f;
    commands->SetComputeValueParam(shader, Id("scale"), &scale, 4);
    commands->SetComputeValueParam(shader, Id("bias"), bias, 16);
    commands->SetComputeValueParam(shader, Id("offset"), &offset, 4);
    commands->SetComputeBufferParam(shader, 0, Id("Input"), input);
    commands->SetComputeBufferParam(shader, 0, Id("Output"), output);
    commands->DispatchCompute(shader, 0, kElements / 8, 1, 1);
    ShaderPassContext context;
    RenderNodeQueue queue(*GetDevice());
    LogCapture capture;
    commands->Execute(context, queue, false, nullptr, 0); // compute commands suit an asynchronous queue
    commands->ReleaseExecutionState();
    commands->Release();
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
    const std::vector<float> values = Read(output, kElements);
    for (int i = 0; i < kElements; ++i)
        EXPECT_EQ(inputs[i] * scale + bias[1] + offset, values[i]) << i;
}

TEST_F(ComputeTest, VariantsFallBackToTheHighestLowerLevelOfTheDeviceFamily)
{
    const int32_t renderer = GetRealGfxDevice().GetRenderer();
    const int32_t level = GetGraphicsCaps().gles.level;
    const bool es = level >= 1 && level <= 4;
    struct Case
    {
        std::vector<int32_t> levels;
        int chosen; // index into levels; -1: none fits, an empty variant is appended
    };
    // Levels relative to the device's: one below, one above, other family.
    const int32_t below = level - 1, above = level + 1, other = es ? 12 : 3;
    const Case cases[] = {
        {{below, above}, 0}, {{below, below, level}, 2}, {{below - 1, below, below}, 1}, {{other}, -1},
        {{above}, -1},
    };
    for (const Case& c : cases)
    {
        ComputeShader* shader = static_cast<ComputeShader*>(Object::CreateObjectOfType(
            TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (int32_t variantLevel : c.levels)
        {
            ComputeShaderVariant variant;
            variant.targetRenderer = renderer;
            variant.targetLevel = variantLevel;
            shader->GetVariants().push_back(variant);
        }
        ComputeShaderVariant& chosen = shader->GetCompatibleVariant();
        if (c.chosen >= 0)
            EXPECT_EQ(&shader->GetVariants()[c.chosen], &chosen);
        else
        {
            EXPECT_EQ(c.levels.size() + 1, shader->GetVariants().size());
            EXPECT_EQ(level, chosen.targetLevel);
            EXPECT_TRUE(chosen.kernels.empty());
        }
        // An explicit renderer and level never falls back.
        const size_t before = shader->GetVariants().size();
        shader->GetCompatibleVariant(renderer, level + 5);
        EXPECT_EQ(before + 1, shader->GetVariants().size());
        Object::DeleteObject(shader);
    }
}

TEST_F(ComputeTest, TheStoredFormRoundTrips)
{
    ComputeShader* written = static_cast<ComputeShader*>(Object::CreateObjectOfType(
        TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    written->SetName("Stored");
    ComputeShaderVariant variant;
    variant.targetRenderer = 11;
    variant.targetLevel = 3;
    variant.resourcesResolved = true;
    ComputeShaderKernel kernel;
    kernel.name = Id("CSMain");
    ComputeShaderResource resource;
    resource.name = Id("Result");
    resource.generatedName = Id("Result_gen");
    resource.bindPoint = 4;
    resource.counter = {1, 8};
    kernel.outBuffers.push_back(resource);
    kernel.textures.push_back(resource);
    kernel.builtinSamplers.push_back({0x55u, 2});
    kernel.code = {1, 2, 3, 4, 5};
    kernel.threadGroupSize[0] = 64;
    kernel.threadGroupSize[1] = 2;
    kernel.threadGroupSize[2] = 1;
    variant.kernels.push_back(kernel);
    ComputeShaderCB cb;
    cb.name = Id("Globals");
    cb.byteSize = 48;
    cb.params.push_back({Id("tint"), 0, 16, 0, 1, 4});
    variant.constantBuffers.push_back(cb);
    written->GetVariants().push_back(variant);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*written);
    ComputeShader* read = static_cast<ComputeShader*>(Object::CreateObjectOfType(
        TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(ReadObjectBytes(*read, bytes));
    EXPECT_STREQ("Stored", read->GetName());
    ASSERT_EQ(1u, read->GetVariants().size());
    EXPECT_TRUE(read->GetVariants()[0] == variant);
    // Truncated bytes fail cleanly.
    ComputeShader* truncated = static_cast<ComputeShader*>(Object::CreateObjectOfType(
        TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_FALSE(ReadObjectBytes(*truncated, std::vector<uint8_t>(bytes.begin(), bytes.end() - 9)));
    Object::DeleteObject(written);
    Object::DeleteObject(read);
    Object::DeleteObject(truncated);
}
} // namespace

namespace
{
TEST_F(ComputeTest, AKernelWritesARandomWriteTextureGivenByACommandBuffer)
{
    if (!HasCompute())
        GTEST_SKIP() << "no compute at this level";
    const bool desktop = GetTestLevel() == 12;
    const std::string source =
        std::string(desktop ? "#version 430\n" : "#version 310 es\n") +
        "layout(local_size_x = 8, local_size_y = 8) in;\n"
        "layout(rgba8, binding = 0) writeonly uniform highp image2D Result;\n"
        "void main() { ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
        "  imageStore(Result, p, vec4(float(p.x) / 255.0, float(p.y) / 255.0, 1.0, 1.0)); }\n";
    shaders.push_back(MakeShader(source));
    ComputeShader* shader = shaders.back();
    ASSERT_EQ(1, shader->GetKernelState(0).outCount);
    RenderTexture* target = static_cast<RenderTexture*>(Object::CreateObjectOfType(
        TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    target->SetWidth(16);
    target->SetHeight(16);
    target->SetDepthFormat(0);
    target->SetEnableRandomWrite(true);
    target->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(target->Create());
    RenderingCommandBuffer* commands = VELMO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    commands->SetComputeTextureParam(shader, 0, Id("Result"),
                                     RenderTargetIdentifier::Object(target->GetInstanceID()));
    commands->DispatchCompute(shader, 0, 2, 2, 1);
    ShaderPassContext context;
    RenderNodeQueue queue(*GetDevice());
    commands->Execute(context, queue);
    commands->ReleaseExecutionState();
    commands->Release();
    EXPECT_NE(0u, static_cast<uint32_t>(shader->GetKernelState(0).outBindPoints[0]) & kComputeOutTextureBit);
    RenderTexture::SetActive(target);
    const std::vector<uint8_t> pixels = ReadActiveTarget(16, 16);
    RenderTexture::SetActive(nullptr);
    int exact = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const uint8_t* p = &pixels[(y * 16 + x) * 4];
            exact += p[0] == x && p[1] == y && p[2] == 255 && p[3] == 255;
        }
    EXPECT_EQ(256, exact);
    Object::DeleteObject(target);
}
} // namespace

namespace
{
TEST_F(ComputeTest, AKernelWithMoreBindingsThanItsTablesHoldGetsNoProgram)
{
    if (!HasCompute())
        GTEST_SKIP() << "no compute at this level";
    ComputeShader* shader = static_cast<ComputeShader*>(Object::CreateObjectOfType(
        TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    shaders.push_back(shader);
    shader->SetName("Wide");
    ComputeShaderVariant variant;
    variant.targetRenderer = GetRealGfxDevice().GetRenderer();
    variant.targetLevel = GetGraphicsCaps().gles.level;
    variant.resourcesResolved = true; // the stored lists stand; the device only updates bind points
    ComputeShaderKernel kernel;
    kernel.name = Id("Wide");
    const std::string source = KernelSource();
    kernel.code.assign(source.begin(), source.end());
    kernel.outBuffers.resize(kMaxComputeKernelResources + 1);
    variant.kernels.push_back(kernel);
    shader->GetVariants().push_back(variant);
    LogCapture capture;
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1, capture.Count("Kernel 'Wide' uses more resources than a kernel can bind"));
    EXPECT_EQ(nullptr, shader->GetKernelState(0).program);
    EXPECT_EQ(0, shader->GetKernelState(0).outCount);
    EXPECT_FALSE(shader->DispatchComputeShader(0, 1, 1, 1));
    EXPECT_EQ(1, capture.Count("Kernel at index (0) is invalid"));
}
} // namespace
