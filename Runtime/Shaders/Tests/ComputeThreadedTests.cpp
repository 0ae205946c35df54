// Compute kernels built, given values and buffers, dispatched and read back on OpenGL ES, directly and
// through the device client with its rendering thread (identical results, compared with the arithmetic done
// by hand).
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tests/ShaderGlesTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
using namespace shader_test;

int32_t Id(const char* name)
{
    return FastPropertyName::InitId(name);
}

// out[i] = in[i] * scale + bias.y + offset: scale and bias in a constant buffer, offset a loose uniform.
std::string KernelSource()
{
    return std::string(GetShadersTestLevel() == 12 ? "#version 430\n" : "#version 310 es\n") +
           "layout(local_size_x = 8) in;\n"
           "layout(std140, binding = 0) uniform Params { highp float scale; highp vec4 bias; };\n"
           "uniform highp float offset;\n"
           "layout(std430, binding = 1) buffer Output { highp float values[]; };\n"
           "layout(std430, binding = 2) readonly buffer Input { highp float inputs[]; };\n"
           "void main() { uint i = gl_GlobalInvocationID.x; values[i] = inputs[i] * scale + bias.y + offset; "
           "}\n";
}

class ComputeThroughClientTest : public ::testing::TestWithParam<int>
{
  protected:
    // OpenGL ES devices always start in direct mode: the threaded case puts a client with its rendering
    // thread in front of the real device as the current device.
    void SetUp() override
    {
        m_Device = StartGlesDevice(kGfxThreadingModeDirect);
        if (m_Device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device";
        if ((GetGraphicsCaps().shaderCaps & kShaderCapsCompute) == 0)
            GTEST_SKIP() << "no compute at this level";
        if (GetParam() == kGfxThreadingModeThreaded)
        {
            m_Client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, 0, true);
            m_Client->InitFromRealDevice(m_Device);
            m_Previous = ExchangeCurrentGfxDevice(m_Client.get());
        }
    }
    void TearDown() override
    {
        for (ComputeBuffer* buffer : m_Buffers)
            buffer->Release();
        if (m_Shader != nullptr)
            Object::DeleteObject(m_Shader);
        if (m_Client != nullptr)
        {
            // The rendering thread gives the context back before the client goes.
            m_Client->AcquireThreadOwnership();
            ExchangeCurrentGfxDevice(m_Previous);
            m_Client.reset();
        }
        if (m_Device != nullptr)
            StopGlesDevice();
    }
    ComputeBuffer* Buffer(uint64_t count, uint64_t stride, uint32_t type = kComputeBufferDefault)
    {
        m_Buffers.push_back(ComputeBuffer::Create(count, stride, type));
        return m_Buffers.back();
    }
    ComputeShader* MakeShader()
    {
        m_Shader = static_cast<ComputeShader*>(Object::CreateObjectOfType(
            TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Shader->SetName("ThreadedCompute");
        ComputeShaderVariant variant;
        variant.targetRenderer = GetRealGfxDevice().GetRenderer();
        variant.targetLevel = GetGraphicsCaps().gles.level;
        ComputeShaderKernel kernel;
        kernel.name = Id("ScaleAndBias");
        const std::string source = KernelSource();
        kernel.code.assign(source.begin(), source.end());
        kernel.threadGroupSize[0] = 8;
        kernel.threadGroupSize[1] = kernel.threadGroupSize[2] = 1;
        variant.kernels.push_back(kernel);
        m_Shader->GetVariants().push_back(variant);
        m_Shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        return m_Shader;
    }
    GfxDevice* m_Device = nullptr;
    std::unique_ptr<GfxDeviceClient> m_Client;
    GfxDevice* m_Previous = nullptr;
    ComputeShader* m_Shader = nullptr;
    std::vector<ComputeBuffer*> m_Buffers;
};

TEST_P(ComputeThroughClientTest, AKernelDispatchesAndReadsBackTheSame)
{
    EXPECT_EQ(GetParam() == kGfxThreadingModeThreaded, dynamic_cast<GfxDeviceClient*>(&GetGfxDevice()) != nullptr);
    LogCapture capture;
    ComputeShader* shader = MakeShader();
    ASSERT_EQ(0, shader->FindKernel(Id("ScaleAndBias")));
    ASSERT_NE(nullptr, shader->GetKernelState(0).program);
    // The reflection made on the rendering thread reached the kernel's tables.
    ASSERT_EQ(1u, shader->GetCompatibleVariant().constantBuffers.size());
    EXPECT_EQ(1u, shader->GetKernelState(0).uniforms.size());
    EXPECT_EQ(2, shader->GetKernelState(0).outCount);

    constexpr int kElements = 64;
    ComputeBuffer* input = Buffer(kElements, 4);
    ComputeBuffer* output = Buffer(kElements, 4);
    std::vector<float> inputs(kElements);
    for (int i = 0; i < kElements; ++i)
        inputs[i] = 0.25f * static_cast<float>(i) - 3.0f;
    input->SetData(inputs.data(), kElements * 4, 0);
    for (const float scale : {2.0f, -0.5f})
    {
        const float bias[4] = {100.0f, 7.0f, 100.0f, 100.0f}, offset = 0.125f;
        EXPECT_TRUE(shader->SetValueParam(Id("scale"), 4, &scale));
        EXPECT_TRUE(shader->SetValueParam(Id("bias"), 16, bias));
        EXPECT_TRUE(shader->SetValueParam(Id("offset"), 4, &offset));
        EXPECT_TRUE(shader->SetBufferParam(0, Id("Input"), input->GetBufferID()));
        EXPECT_TRUE(shader->SetBufferParam(0, Id("Output"), output->GetBufferID()));
        ASSERT_TRUE(shader->DispatchComputeShader(0, kElements / 8, 1, 1));
        std::vector<float> values(kElements, -1.0f);
        output->GetData(values.data(), kElements * 4, 0);
        for (int i = 0; i < kElements; ++i)
            EXPECT_EQ(inputs[i] * scale + bias[1] + offset, values[i]) << scale << " " << i;
    }
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
}

INSTANTIATE_TEST_SUITE_P(Modes, ComputeThroughClientTest,
                         ::testing::Values(kGfxThreadingModeDirect, kGfxThreadingModeThreaded),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == kGfxThreadingModeDirect ? "Direct" : "Threaded"; });
} // namespace
