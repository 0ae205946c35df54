// 1,000 draws a frame on the OpenGL ES device (Mesa, 64×64), each with a new colour: MaterialDraws_Ours sets
// the colour on a material of the writer-made "Unlit/Color" and applies its pass (Material::SetPass: variant
// choice, value buffer, uniform cache, state objects) before the device draws; MaterialDraws_Ref makes the
// same draws with raw GL calls after one application of the same pass, one glUniform4fv per draw. Time per
// frame; divide by 1,000 for a SetPass.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/GlesBenchmarkDevice.h"
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

namespace
{
constexpr int kDrawsPerFrame = 1000;
constexpr int kSize = 64;

struct Scene
{
    GfxDeviceGLES* device = nullptr;
    Material* material = nullptr;
    GfxBuffer* triangle = nullptr;
    GlesVertexDeclaration declaration;
    // The reference's program: the same linked GLSL program the material's pass binds.
    GLuint program = 0;
    GLint colorLocation = -1;
};

Scene& GetScene()
{
    static Scene scene = []
    {
        Scene made;
        made.device = StartGlesBenchmarkDevice(kSize);
        static CompiledShaderSource source;
        std::string error;
        if (!CompileShaderSource(std::string(VELMO_BUILTIN_SHADERS) + "/Unlit-Color.shader", source, &error))
            std::abort();
        Shader* shader = static_cast<Shader*>(Object::CreateObjectOfType(
            TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        shader->CreateFromParsedForm(source.parsed, source.blob);
        if (!shader->IsSupported())
            std::abort();
        made.material = Material::CreateMaterial(shader, 0);
        const float corners[] = {-1.0f, -1.0f, -1.0f, -0.5f, -0.5f, -1.0f};
        GfxBufferDesc desc;
        desc.size = sizeof(corners);
        desc.target = kGfxBufferTargetVertex;
        made.triangle = made.device->CreateBuffer(desc, corners, 0);
        made.declaration.channels[0].dimension = 2;
        // The pass's program, made by its first application.
        ShaderLabSubProgram* variants[kShaderStageCount] = {};
        shader->GetShaderLabShader()->subShaders[0]->passes[0]->ApplyPass(
            *made.device, nullptr, *gSharedPassContext, nullptr, variants);
        GpuProgramGLES* program = static_cast<GpuProgramGLES*>(variants[kShaderStageVertex]->gpuProgram);
        made.program = program->GetGlsl().GetGLProgram();
        made.colorLocation = made.device->GetApi().glGetUniformLocation(made.program, "_Color");
        return made;
    }();
    return scene;
}

void MaterialDraws_Ours(benchmark::State& state)
{
    Scene& scene = GetScene();
    const FastPropertyName color("_Color");
    GfxVertexStream stream;
    stream.buffer = scene.triangle;
    stream.stride = 8;
    GfxDrawRange range;
    range.vertexCount = 3;
    Matrix4x4f identity;
    identity.SetIdentity();
    for (auto _ : state)
    {
        scene.device->BeginFrame();
        scene.device->SetWorldMatrix(identity);
        scene.device->SetViewMatrix(identity);
        scene.device->SetProjectionMatrix(identity);
        scene.device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            const float rgba[4] = {static_cast<float>(i & 255) / 255.0f, 0.5f, 0.25f, 1.0f};
            scene.material->SetColor(color, rgba);
            scene.material->SetPass(0, *scene.device);
            scene.device->DrawBuffers(nullptr, 0, &stream, 1, &range, 1, &scene.declaration, 1);
        }
        scene.device->EndFrame();
        scene.device->FinishRendering();
        scene.device->GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

void MaterialDraws_Ref(benchmark::State& state)
{
    Scene& scene = GetScene();
    GlesApi& gl = scene.device->GetApi();
    const GLuint buffer = static_cast<BufferGLES*>(scene.triangle)->GetGLName();
    Matrix4x4f identity;
    identity.SetIdentity();
    for (auto _ : state)
    {
        scene.device->BeginFrame();
        scene.device->SetWorldMatrix(identity);
        scene.device->SetViewMatrix(identity);
        scene.device->SetProjectionMatrix(identity);
        scene.device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // The same program and render state as the material's pass, set once.
        scene.material->SetPass(0, *scene.device);
        gl.glUseProgram(scene.program);
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            const float rgba[4] = {static_cast<float>(i & 255) / 255.0f, 0.5f, 0.25f, 1.0f};
            gl.glUniform4fv(scene.colorLocation, 1, rgba);
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
            gl.glEnableVertexAttribArray(0);
            gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        scene.device->EndFrame();
        gl.glFinish();
    }
    scene.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

// The same 1,000 colour changes without the draws: Material::SetPass with its colour set (the device keeps
// the value until a draw) against one glUniform4fv each, so the time per SetPass shows apart from Mesa's
// draws.
void MaterialSetPass_Ours(benchmark::State& state)
{
    Scene& scene = GetScene();
    const FastPropertyName color("_Color");
    for (auto _ : state)
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            const float rgba[4] = {static_cast<float>(i & 255) / 255.0f, 0.5f, 0.25f, 1.0f};
            scene.material->SetColor(color, rgba);
            benchmark::DoNotOptimize(scene.material->SetPass(0, *scene.device));
        }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

void MaterialSetPass_Ref(benchmark::State& state)
{
    Scene& scene = GetScene();
    GlesApi& gl = scene.device->GetApi();
    gl.glUseProgram(scene.program);
    for (auto _ : state)
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            const float rgba[4] = {static_cast<float>(i & 255) / 255.0f, 0.5f, 0.25f, 1.0f};
            gl.glUniform4fv(scene.colorLocation, 1, rgba);
        }
    scene.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

BENCHMARK(MaterialDraws_Ours)->UseRealTime();
BENCHMARK(MaterialDraws_Ref)->UseRealTime();
BENCHMARK(MaterialSetPass_Ours)->UseRealTime();
BENCHMARK(MaterialSetPass_Ref)->UseRealTime();

VELMO_BENCHMARK_GOAL("MaterialDraws", 1.3);
} // namespace
