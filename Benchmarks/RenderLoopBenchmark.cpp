// A frame of 1,000 quad mesh renderers with 10 materials of one unlit shader, rendered by one orthographic
// camera at 128×128 on Mesa's OpenGL ES: RenderLoop_Ours runs the render manager (the renderers' update,
// the cull, the render objects and their sort, the material passes and the draws) and glFinish;
// RenderLoop_Ref draws the same mesh with the same program, colours and per-draw matrices by raw GL calls
// (one glUniform4fv per material change, four-vector matrix upload and glDrawElements per draw). The stage
// benchmarks time the update and cull and the render-object build and sort alone, for their share.
//
// Mesa's software rasterizer takes several megabytes of command memory from the C heap for each frame of
// 1,000 draws and frees it when the frame is done. With glibc's default trim threshold that memory goes
// back to the system whenever the top of the heap happens to be free, and the next frame faults every page
// in again (a memcpy into fresh pages under each draw): which arm pays for it depends only on where the
// other allocations of the process lie. The process therefore keeps its heap (one trim threshold, top pad
// and mapping threshold for both arms), as a program that renders every frame would.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/GlesBenchmarkDevice.h"
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshGPUData.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererCullingScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/Mesh/PrimitiveMeshes.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

namespace
{
constexpr int kRenderers = 1000;
constexpr int kMaterials = 10;
constexpr int kSize = 128;

template <class T> T* Make()
{
    return static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

struct Scene
{
    GfxDeviceGLES* device = nullptr;
    Camera* camera = nullptr;
    Mesh* quad = nullptr;
    std::vector<MeshRenderer*> renderers;
    std::vector<Material*> materials;
    GLuint program = 0;
    GLint colorLocation = -1, objectToWorldLocation = -1, viewProjectionLocation = -1;
};

struct RenderLoopBenchmarkStartup
{
    RenderLoopBenchmarkStartup()
    {
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TOP_PAD, 16 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    }
};
RenderLoopBenchmarkStartup gRenderLoopBenchmarkStartup;

Scene& GetScene()
{
    static Scene scene = []
    {
        Scene made;
        made.device = StartGlesBenchmarkDevice(kSize);
        static CompiledShaderSource source;
        std::string error;
        if (!CompileShaderSource(std::string(VELMO_BUILTIN_SHADERS) + "/Tests/Test-Unlit.shader", source,
                                 &error))
            std::abort();
        Shader* shader = Make<Shader>();
        shader->CreateFromParsedForm(source.parsed, source.blob);
        if (!shader->IsSupported())
            std::abort();
        for (int i = 0; i < kMaterials; ++i)
        {
            Material* material = Material::CreateMaterial(shader, 0);
            const float rgba[4] = {float(i) / kMaterials, 0.5f, 1.0f - float(i) / kMaterials, 1.0f};
            material->SetColor(FastPropertyName("_Color"), rgba);
            made.materials.push_back(material);
        }
        made.quad = Make<Mesh>();
        BuildPrimitiveMesh(*made.quad, "Quad.fbx");

        GameObject* cameraObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        made.camera = cameraObject->QueryComponent<Camera>();
        static_cast<Transform*>(cameraObject->GetTransformComponent())->SetPosition(Vector3f(0, 0, -10));
        made.camera->SetOrthographic(true);
        made.camera->SetOrthographicSize(64.0f);
        made.camera->SetFar(100.0f);
        made.camera->SetClearFlags(Camera::kClearSolidColor);
        // A 40 x 25 grid of 2 x 2 quads over the view, each at its own depth.
        for (int i = 0; i < kRenderers; ++i)
        {
            GameObject* object =
                CreateGameObjectWithComponents("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            object->QueryComponent<MeshFilter>()->SetSharedMesh(made.quad);
            MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
            renderer->SetMaterials({made.materials[i % kMaterials]});
            Transform* transform = static_cast<Transform*>(object->GetTransformComponent());
            transform->SetPosition(
                Vector3f(-62.0f + 3.0f * (i % 40), -60.0f + 5.0f * (i / 40), float(i % 7)));
            transform->SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
            made.renderers.push_back(renderer);
        }
        // The pass's linked program, as the material's first application makes it.
        ShaderLabSubProgram* variants[kShaderStageCount] = {};
        shader->GetShaderLabShader()->subShaders[0]->passes[0]->ApplyPass(
            *made.device, nullptr, *gSharedPassContext, nullptr, variants);
        GpuProgramGLES* program = static_cast<GpuProgramGLES*>(variants[kShaderStageVertex]->gpuProgram);
        made.program = program->GetGlsl().GetGLProgram();
        GlesApi& gl = made.device->GetApi();
        made.colorLocation = gl.glGetUniformLocation(made.program, "_Color");
        made.objectToWorldLocation =
            gl.glGetUniformLocation(made.program, "hlslcc_mtx4x4velmo_ObjectToWorld");
        made.viewProjectionLocation = gl.glGetUniformLocation(made.program, "hlslcc_mtx4x4velmo_MatrixVP");
        return made;
    }();
    return scene;
}

void RenderLoop_Ours(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        scene.device->BeginFrame();
        GetRenderManager().RenderCameras();
        scene.device->EndFrame();
        scene.device->GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

void RenderLoop_Ref(benchmark::State& state)
{
    Scene& scene = GetScene();
    GlesApi& gl = scene.device->GetApi();
    MeshBuffers buffers;
    if (!scene.quad->GetMeshBuffers(*scene.device, 1, buffers))
        std::abort();
    const GLuint vertices = static_cast<BufferGLES*>(buffers.streams[0].buffer)->GetGLName();
    const GLuint indices = static_cast<BufferGLES*>(buffers.indexBuffer)->GetGLName();
    const GLsizei stride = static_cast<GLsizei>(buffers.streams[0].stride);
    const GLenum indexType = scene.quad->GetIndexFormat() == 1 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // The draws in material order, as a renderer-side sort would give them.
    std::vector<const MeshRenderer*> ordered(scene.renderers.begin(), scene.renderers.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MeshRenderer* a, const MeshRenderer* b)
                     { return a->GetMaterialID(0) < b->GetMaterialID(0); });
    // Each object's world matrix from its transform (the renderers' cached copies are only current after a
    // render through the engine, and identical matrices would let the driver skip the uploads).
    std::vector<Matrix4x4f> worldMatrices;
    for (const MeshRenderer* renderer : ordered)
        worldMatrices.push_back(static_cast<Transform*>(renderer->GetGameObject().GetTransformComponent())
                                    ->GetLocalToWorldMatrix());
    const Matrix4x4f viewProjection = scene.camera->GetWorldToClipMatrix();
    for (auto _ : state)
    {
        scene.device->BeginFrame();
        scene.camera->SetupRender(*scene.device);
        scene.camera->Clear(*scene.device);
        // The same program and render state as the material's pass, set once.
        scene.materials[0]->SetPass(0, *scene.device);
        gl.glUseProgram(scene.program);
        gl.glUniform4fv(scene.viewProjectionLocation, 4, viewProjection.GetPtr());
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertices);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        gl.glEnableVertexAttribArray(0);
        int32_t lastMaterial = 0;
        for (size_t i = 0; i < ordered.size(); ++i)
        {
            const MeshRenderer* renderer = ordered[i];
            if (renderer->GetMaterialID(0) != lastMaterial)
            {
                lastMaterial = renderer->GetMaterialID(0);
                float rgba[4];
                renderer->GetMaterial(0)->GetColor(FastPropertyName("_Color"), rgba);
                gl.glUniform4fv(scene.colorLocation, 1, rgba);
            }
            gl.glUniform4fv(scene.objectToWorldLocation, 4, worldMatrices[i].GetPtr());
            gl.glDrawElements(GL_TRIANGLES, 6, indexType, nullptr);
        }
        scene.device->EndFrame();
        gl.glFinish();
    }
    scene.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

// The stages alone: the renderers' update and the cull; the render objects' build and sort.
void RenderLoopCull(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        GetRenderManager().UpdateAllRenderers();
        CullResults results;
        scene.camera->Cull(results);
        benchmark::DoNotOptimize(results.visibleRenderers.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

void RenderLoopSort(benchmark::State& state)
{
    Scene& scene = GetScene();
    GetRenderManager().UpdateAllRenderers();
    CullResults results;
    scene.camera->Cull(results);
    std::vector<RenderObjectData> opaque, transparent;
    for (auto _ : state)
    {
        BuildRenderObjects(results, true, 0, Vector3f(0, 0, 1), opaque, transparent);
        benchmark::DoNotOptimize(opaque.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

BENCHMARK(RenderLoop_Ours)->UseRealTime();
BENCHMARK(RenderLoop_Ref)->UseRealTime();
BENCHMARK(RenderLoopCull)->UseRealTime();
BENCHMARK(RenderLoopSort)->UseRealTime();

VELMO_BENCHMARK_GOAL("RenderLoop", 1.5);
} // namespace
