// The OpenGL ES device on Mesa's software rasteriser, 1,000 draws a frame into a 64×64 back buffer.
// GlesFrameMain: the calling thread's time per frame with the device behind the client's rendering thread
// (ours, mode 2) against calling the device directly (reference, mode 0); the rendering thread's catch-up
// at the end of each frame is left out of the timing. GlesDraws: draws through the device directly (ours)
// against a raw GL loop making the same draws with the same program and buffer (reference).
#include <benchmark/benchmark.h>
#include <cstdlib>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
MainThreadBenchmarkStartup gGlesBenchmarkStartup;

constexpr int kDrawsPerFrame = 1000;
constexpr int kSize = 64;
const char kShader[] = "#version 300 es\n"
                       "#ifdef VERTEX\n"
                       "in highp vec4 in_POSITION0;\n"
                       "void main() { gl_Position = in_POSITION0; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "layout(location = 0) out mediump vec4 SV_Target0;\n"
                       "void main() { SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0); }\n"
                       "#endif\n";

// The process's one device, program and small triangle, made on first use on the main thread.
struct Scene
{
    GfxDeviceGLES* device = nullptr;
    GlslProgramGLES* program = nullptr;
    GfxBuffer* triangle = nullptr;
    GLuint triangleName = 0;
    GlesVertexDeclaration declaration;
};

Scene& GetScene()
{
    static Scene scene = []
    {
        setenv("LP_NUM_THREADS", "2", 0);
        Scene made;
        made.device = static_cast<GfxDeviceGLES*>(
            CreateGfxDeviceGLES(kGLLevelES30, MakeHostGlesContextServices(kSize, kSize)));
        if (made.device == nullptr)
            std::abort();
        made.program = new GlslProgramGLES(made.device->GetApi());
        if (!made.program->Create(kShader, "Bench"))
            std::abort();
        const float corners[] = {-1.0f, -1.0f, -0.5f, -1.0f, -1.0f, -0.5f};
        GfxBufferDesc desc;
        desc.size = sizeof(corners);
        desc.target = kGfxBufferTargetVertex;
        made.triangle = made.device->CreateBuffer(desc, corners, 0);
        made.triangleName = static_cast<BufferGLES*>(made.triangle)->GetGLName();
        made.declaration.channels[0].dimension = 2;
        return made;
    }();
    return scene;
}

void BindProgram(int32_t, void* data)
{
    Scene& scene = *static_cast<Scene*>(data);
    scene.device->SetProgram(scene.program);
}

// A frame through `device` drawing `triangle` (a buffer that device made).
void SendFrame(GfxDevice& device, Scene& scene, GfxBuffer* triangle)
{
    GfxVertexStream stream;
    stream.buffer = triangle;
    stream.stride = 8;
    GfxDrawRange range;
    range.vertexCount = 3;
    device.BeginFrame();
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    device.IssuePluginEventAndData(&BindProgram, 0, &scene, 0);
    for (int i = 0; i < kDrawsPerFrame; ++i)
        device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, &scene.declaration, 1);
    device.EndFrame();
    device.PresentFrame();
}

void GlesFrameMain_Ours(benchmark::State& state)
{
    Scene& scene = GetScene();
    GfxDeviceClient client(kMemGfxDevice, 0, true);
    client.InitFromRealDevice(scene.device);
    const float corners[] = {-1.0f, -1.0f, -0.5f, -1.0f, -1.0f, -0.5f};
    GfxBufferDesc desc;
    desc.size = sizeof(corners);
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* triangle = client.CreateBuffer(desc, corners, 0);
    for (auto _ : state)
    {
        SendFrame(client, scene, triangle);
        state.PauseTiming();
        client.FinishRendering();
        state.ResumeTiming();
    }
    client.DeleteBuffer(triangle);
    client.FinishRendering();
    client.AcquireThreadOwnership();
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

void GlesFrameMain_Ref(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        SendFrame(*scene.device, scene, scene.triangle);
        state.PauseTiming();
        scene.device->FinishRendering();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

void GlesDraws_Ours(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        SendFrame(*scene.device, scene, scene.triangle);
        scene.device->FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

// The same frame with GL calls only.
void GlesDraws_Ref(benchmark::State& state)
{
    Scene& scene = GetScene();
    GlesApi& gl = scene.device->GetApi();
    for (auto _ : state)
    {
        scene.device->BeginFrame();
        gl.glClearColor(0, 0, 1, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glUseProgram(scene.program->GetGLProgram());
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            gl.glBindBuffer(GL_ARRAY_BUFFER, scene.triangleName);
            gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
            gl.glEnableVertexAttribArray(0);
            gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        gl.glFinish();
    }
    scene.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

BENCHMARK(GlesFrameMain_Ours)->UseRealTime();
BENCHMARK(GlesFrameMain_Ref)->UseRealTime();
BENCHMARK(GlesDraws_Ours)->UseRealTime();
BENCHMARK(GlesDraws_Ref)->UseRealTime();

VELMO_BENCHMARK_GOAL("GlesFrameMain", 0.25);
} // namespace
