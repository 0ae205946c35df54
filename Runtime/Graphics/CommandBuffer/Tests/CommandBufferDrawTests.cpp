// Draw commands on Mesa: a procedural draw through a material's pass covers the target in the material's
// colour; renderer draws go through the node hooks with the requested sub-mesh, and a pass index the
// shader does not have is reported once however often the buffer runs.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecutionContext.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/Tests/CommandBufferTestSupport.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

namespace
{
using namespace cmdbuf_test;

const char kDescription[] = R"(shader "Tests/CommandBufferProcedural"
property _Color color 1 0 0 1
subshader
pass
program Procedural.glsl
)";

// A clockwise triangle over the whole target from the vertex ids alone.
const char kProgram[] = R"(#version 300 es
#ifdef VERTEX
void main()
{
    gl_Position = vec4(float((gl_VertexID >> 1) * 4 - 1), float((gl_VertexID & 1) * 4 - 1), 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color;
}
#endif
)";

bool ReadProgram(const std::string&, std::string& text, void*)
{
    text = kProgram;
    return true;
}

// Renderer nodes that record what they were asked to draw.
struct DrawCall
{
    uint32_t node;
    int32_t subMesh;
};
std::vector<DrawCall> gDraws;
void DrawNode(RenderNodeQueue&, uint32_t node, uint32_t, int32_t subMesh)
{
    gDraws.push_back({node, subMesh});
}
int AddRendererNode(int32_t rendererInstanceID, RenderNodeQueue& queue)
{
    if (rendererInstanceID == 404)
        return -1; // a renderer that is gone
    RenderNode node;
    node.instanceID = rendererInstanceID;
    node.worldMatrix = Matrix4x4f::identity;
    node.drawOne = &DrawNode;
    return static_cast<int>(queue.Add(node));
}
const CommandBufferRenderHooks kHooks = []
{
    CommandBufferRenderHooks hooks;
    hooks.addRendererNode = &AddRendererNode;
    return hooks;
}();

class CommandBufferDraw : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (GetDevice() == nullptr)
            GTEST_SKIP() << "no OpenGL ES device";
        ClearLogMessageOnce();
        CompiledShaderSource compiled;
        std::string error;
        ASSERT_TRUE(CompileShaderSourceText(kDescription, &ReadProgram, nullptr, compiled, &error)) << error;
        shader = static_cast<Shader*>(Object::CreateObjectOfType(TypeOf<Shader>(), TypeOf<Shader>(), 0,
                                                                 kMemBaseObject, kCreateObjectDefault));
        shader->CreateFromParsedForm(compiled.parsed, compiled.blob);
        ASSERT_TRUE(shader->IsSupported());
        material = Material::CreateMaterial(shader, 0);
        buffer = VELMO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
        buffer->SetName("Draws");
        SetCommandBufferRenderHooks(&kHooks);
        RenderTexture::SetActive(nullptr);
        GetDevice()->SetViewport(GfxRect{0, 0, kBackBufferSize, kBackBufferSize});
        gDraws.clear();
    }
    void TearDown() override
    {
        SetCommandBufferRenderHooks(nullptr);
        if (buffer != nullptr)
        {
            buffer->ReleaseExecutionState();
            buffer->Release();
        }
        if (material != nullptr)
            Object::DeleteObject(material);
        if (shader != nullptr)
            Object::DeleteObject(shader);
    }
    void Run()
    {
        RenderNodeQueue queue(*GetDevice());
        buffer->Execute(context, queue);
    }
    Shader* shader = nullptr;
    Material* material = nullptr;
    RenderingCommandBuffer* buffer = nullptr;
    ShaderPassContext context;
};

TEST_F(CommandBufferDraw, AProceduralDrawCoversTheTargetInTheMaterialsColour)
{
    GfxDeviceGLES& device = *GetDevice();
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    const float green[4] = {0, 1, 0, 1};
    material->SetColor(FastPropertyName("_Color"), green);
    buffer->DrawProcedural(Matrix4x4f::identity, material, -1, kGfxPrimitiveTriangles, 3, 1, nullptr);
    Run();
    EXPECT_EQ(kBackBufferSize * kBackBufferSize,
              CountPixels(ReadActiveTarget(kBackBufferSize, kBackBufferSize), {0, 255, 0, 255}));

    // A material destroyed since recording: the command is skipped silently.
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Object::DeleteObject(material);
    material = nullptr;
    LogCapture capture;
    buffer->ReleaseExecutionState();
    Run();
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
    EXPECT_EQ(kBackBufferSize * kBackBufferSize,
              CountPixels(ReadActiveTarget(kBackBufferSize, kBackBufferSize), {0, 0, 255, 255}));
}

TEST_F(CommandBufferDraw, RendererDrawsUseTheirNodeAndCheckThePassIndex)
{
    buffer->DrawRenderer(17, material, 3, -1);
    buffer->DrawRenderer(18, material, 0, 5); // the shader has one pass
    buffer->DrawRenderer(404, material, 0, 0);
    buffer->DrawRenderer(19, nullptr, 0, 0); // no material: no node
    LogCapture capture;
    Run();
    buffer->ReleaseExecutionState();
    Run();
    ASSERT_EQ(2u, gDraws.size());
    EXPECT_EQ(3, gDraws[0].subMesh);
    EXPECT_EQ(3, gDraws[1].subMesh);
    EXPECT_EQ(1, capture.Count("RenderingCommandBuffer: invalid pass index 5 in DrawRenderer"));
}
} // namespace
