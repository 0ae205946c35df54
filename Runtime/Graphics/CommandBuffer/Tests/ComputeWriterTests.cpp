// Writer-made compute shaders: kernel declarations, texts the reference GLSL compiler accepts, and an asset
// written, read back and dispatched (directly and indirectly) on Mesa.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/CommandBuffer/Tests/CommandBufferTestSupport.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/DataWriter/Shaders/ComputeShaderWriter.h"

namespace
{
using namespace cmdbuf_test;

const char kSource[] = R"(#pragma kernel Fill 16 1 1
#pragma kernel Square 16 1 1
layout(std430, binding = 0) buffer Data { highp uint values[]; };
#ifdef KERNEL_Fill
layout(local_size_x = 16) in;
uniform highp uint start;
void main() { uint i = gl_GlobalInvocationID.x; values[i] = start + i; }
#endif
#ifdef KERNEL_Square
layout(local_size_x = 16) in;
void main() { uint i = gl_GlobalInvocationID.x; values[i] = values[i] * values[i]; }
#endif
)";

TEST(ComputeWriter, KernelDeclarationsAreChecked)
{
    struct Case
    {
        const char* source;
        bool valid;
        const char* error;
    };
    const Case cases[] = {
        {"#pragma kernel Main 8 8 1\n", true, ""},
        {"void main() {}\n", false, "no \"#pragma kernel\" line"},
        {"\n#pragma kernel Main 8 8\n", false, "line 2"},
        {"#pragma kernel Main 0 1 1\n", false, "line 1"},
        {"#pragma kernel Main 2000 1 1\n", false, "line 1"},
        {"#pragma kernel Ma-in 1 1 1\n", false, "line 1"},
    };
    for (const Case& c : cases)
    {
        std::vector<ComputeKernelDeclaration> kernels;
        std::string error;
        EXPECT_EQ(c.valid, ParseComputeKernels(c.source, kernels, &error)) << c.source;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.source << ": " << error;
    }
}

TEST(ComputeWriter, EveryTextCompilesWithTheReferenceCompiler)
{
    std::vector<ComputeShaderVariant> variants;
    std::string error;
    ASSERT_TRUE(BuildComputeVariants(kSource, variants, &error)) << error;
    ASSERT_EQ(2u, variants.size());
    EXPECT_EQ(11, variants[0].targetRenderer);
    EXPECT_EQ(3, variants[0].targetLevel);
    EXPECT_EQ(17, variants[1].targetRenderer);
    EXPECT_EQ(10, variants[1].targetLevel);
    for (const ComputeShaderVariant& variant : variants)
    {
        ASSERT_EQ(2u, variant.kernels.size());
        EXPECT_EQ(16u, variant.kernels[1].threadGroupSize[0]);
        for (const ComputeShaderKernel& kernel : variant.kernels)
        {
            // One file per process: test shards and context levels run side by side.
            const std::string path = std::string(::testing::TempDir()) + "/velmo_cmdbuf_kernel_" +
                                     std::to_string(getpid()) + ".comp";
            std::ofstream(path) << std::string(kernel.code.begin(), kernel.code.end());
            const std::string command =
                std::string(VELMO_GLSLANG_VALIDATOR) + " -S comp " + path + " > /dev/null";
            EXPECT_EQ(0, std::system(command.c_str())) << FastPropertyName::GetName(kernel.name);
            std::remove(path.c_str());
        }
    }
}

TEST(ComputeWriter, AWrittenAssetLoadsAndDispatches)
{
    if (GetDevice() == nullptr)
        GTEST_SKIP() << "no OpenGL ES device";
    ComputeShader* written = static_cast<ComputeShader*>(Object::CreateObjectOfType(
        TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    written->SetName("Squares");
    ASSERT_TRUE(BuildComputeVariants(kSource, written->GetVariants(), nullptr));
    const std::vector<uint8_t> bytes = WriteObjectBytes(*written);
    ComputeShader* shader = static_cast<ComputeShader*>(Object::CreateObjectOfType(
        TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(ReadObjectBytes(*shader, bytes));
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    Object::DeleteObject(written);
    if (!HasCompute())
    {
        // No variant fits a device without compute: the asset has no kernels and dispatches are refused.
        EXPECT_EQ(0, shader->GetKernelCount());
        EXPECT_FALSE(shader->DispatchComputeShader(0, 1, 1, 1));
        Object::DeleteObject(shader);
        return;
    }
    const int fill = shader->FindKernel(FastPropertyName::InitId("Fill"));
    const int square = shader->FindKernel(FastPropertyName::InitId("Square"));
    ASSERT_EQ(0, fill);
    ASSERT_EQ(1, square);
    ComputeBuffer* data = ComputeBuffer::Create(64, 4, kComputeBufferDefault);
    ComputeBuffer* arguments = ComputeBuffer::Create(4, 4, kComputeBufferIndirectArguments);
    const uint32_t groups[4] = {0, 2, 1, 1}; // read at byte offset 4: two groups of 16
    arguments->SetData(groups, 16, 0);
    const uint32_t start = 3;
    shader->SetValueParam(FastPropertyName::InitId("start"), 4, &start);
    const int32_t dataName = FastPropertyName::InitId("Data");
    ASSERT_TRUE(shader->SetBufferParam(fill, dataName, data->GetBufferID()));
    ASSERT_TRUE(shader->SetBufferParam(square, dataName, data->GetBufferID()));
    ASSERT_TRUE(shader->DispatchComputeShader(fill, 4, 1, 1));
    ASSERT_TRUE(shader->DispatchComputeShaderIndirect(square, arguments->GetBufferID(), 4));
    std::vector<uint32_t> values(64, 0);
    data->GetData(values.data(), 256, 0);
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(i < 32 ? (start + i) * (start + i) : start + i, values[i]) << i;
    data->Release();
    arguments->Release();
    Object::DeleteObject(shader);
}
} // namespace
