// The threaded client against the recording back end: one scripted frame sequence must reach the back end
// with the same calls whether the client calls it directly (mode 1) or through the ring and the rendering
// thread (mode 2), and every draw must see the state it sees when the back end is called without a client
// (mode 0).
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxSkinning.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/GfxTestMatrices.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.gen.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

namespace
{
// More than half of the default ring: streamed in chunks in mode 2.
constexpr uint32_t kTextureWidth = 1100, kTextureHeight = 1000;
constexpr uint32_t kTextureBytes = kTextureWidth * kTextureHeight * 4;
static_assert(kTextureBytes > GfxDeviceClient::kDefaultRingSize / 2);
constexpr int kImmediateVertices = 1000;
constexpr int kFrames = 3;

std::vector<uint32_t> gPluginEvents;
void RecordPluginEvent(int32_t eventID, void* data)
{
    uint32_t first = 0;
    if (data != nullptr)
        memcpy(&first, data, sizeof(first));
    gPluginEvents.push_back(static_cast<uint32_t>(eventID) * 1000003u + first);
}

struct FrameObjects
{
    TextureID texture;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> pluginData;
    // A small mesh for dynamic batching: 4 vertices of position, normal and a colour word (28 bytes).
    std::vector<float> meshVertices;
    std::vector<uint16_t> meshQuad;
};

FrameObjects& GetFrameObjects()
{
    static FrameObjects objects = []
    {
        FrameObjects o;
        o.texture = GfxDeviceRecording().CreateTextureID();
        o.pixels.resize(kTextureBytes);
        for (uint32_t i = 0; i < kTextureBytes; ++i)
            o.pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
        for (int v = 0; v < 4; ++v)
        {
            const float vertex[7] = {
                static_cast<float>(v & 1), static_cast<float>(v >> 1), 0.0f, 0.0f, 0.0f, 1.0f,
                static_cast<float>(v)};
            o.meshVertices.insert(o.meshVertices.end(), vertex, vertex + 7);
        }
        o.meshQuad = {0, 1, 3, 2};
        o.pluginData.resize(20000);
        for (size_t i = 0; i < o.pluginData.size(); ++i)
            o.pluginData[i] = static_cast<uint8_t>(i ^ (i >> 8));
        return o;
    }();
    return objects;
}

SkinningData* MakeSkinningData(uint32_t bones, int seed)
{
    SkinningData* data = VELMO_NEW(SkinningData, kMemGfxDevice)(kMemGfxDevice, bones);
    for (uint32_t b = 0; b < bones; ++b)
        data->bones[b] = gfx_test::Translation(static_cast<float>(b), static_cast<float>(seed), 0.5f);
    return data;
}

// GPU skinning from a pose buffer and into a compute bone buffer; cube, array and sparse uploads.
void RunSkinningAndTextureUploads(GfxDevice& device, GfxBuffer* vertices, int frame)
{
    FrameObjects& objects = GetFrameObjects();
    GPUSkinPoseBuffer* pose = device.CreateGPUSkinPoseBuffer();
    ASSERT_NE(nullptr, pose);
    device.UpdateSkinPoseBuffer(pose, MakeSkinningData(3, frame));
    // Answered by the client on the calling thread.
    EXPECT_EQ(3u, pose->GetBoneCount());
    GfxBufferDesc skinnedDesc;
    skinnedDesc.size = 64 * 12;
    skinnedDesc.target = kGfxBufferTargetVertex;
    skinnedDesc.stride = 12;
    GfxBuffer* skinned = device.CreateBuffer(skinnedDesc, nullptr, 0);
    GfxVertexStream source;
    source.buffer = vertices;
    source.stride = 12;
    device.SkinOnGPUWithPoseBuffer(source, vertices, pose, skinned, 64, 2, 3, true);
    device.DeleteGPUSkinPoseBuffer(pose);
    GfxBufferDesc boneDesc;
    boneDesc.size = 4 * 64;
    boneDesc.target = kGfxBufferTargetStructured;
    boneDesc.stride = 64;
    GfxBuffer* bones = device.CreateBuffer(boneDesc, nullptr, 0);
    device.UpdateSkinBoneBuffer(bones, MakeSkinningData(4, frame + 10));
    device.DeleteBuffer(bones);
    device.DeleteBuffer(skinned);

    const uint8_t* pixels = objects.pixels.data() + frame;
    device.UploadTextureCube(objects.texture + 3, pixels, 6 * 4 * 4 * 4, 4, 4, 1, 0, 0);
    device.UploadTexture2DArray(objects.texture + 4, pixels, 8 * 8 * 4, 8, 8, 3, 4, 1, 0);
    device.UploadTextureCubeArray(objects.texture + 5, pixels, 2 * 2 * 4, 2, 2, 4, 1, 0);
    EXPECT_EQ((GfxTileSize{128, 64}), device.CreateSparseTexture(objects.texture + 6, 1024, 1024, 4, 1));
    device.UploadSparseTextureTile(objects.texture + 6, 1, 2, 0, pixels, 128 * 64 * 4, 0);
    device.UploadSparseTextureTile(objects.texture + 6, 1, 2, 0, nullptr, 128 * 64 * 4, 0);
}

void RunScriptedFrame(GfxDevice& device, int frame)
{
    FrameObjects& objects = GetFrameObjects();
    // Every draw takes its declaration from the device: on a client a proxy that the draw resolves.
    const VertexDeclaration* meshDeclaration = device.GetVertexDeclaration(gfx_test::Layout(0x0c01));
    const VertexDeclaration* chunkDeclaration = device.GetVertexDeclaration(gfx_test::Layout(0x0c01, 1));
    EXPECT_NE(meshDeclaration, chunkDeclaration);
    device.BeginFrame();
    device.SetViewport(GfxRect{0, 0, 640, 480});
    device.SetScissorRect(GfxRect{10, 20, 300, 200});
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 4.0f / 3.0f, 0.3f, 1000.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(gfx_test::Translation(0.0f, -1.0f, -10.0f - frame));
    device.SetWorldMatrix(gfx_test::Translation(1.0f, 2.0f, 3.0f));
    device.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);

    GfxBlendDesc blend;
    blend.targets[0].srcColor = kGfxBlendSrcAlpha;
    blend.targets[0].dstColor = kGfxBlendOneMinusSrcAlpha;
    const GfxBlendState* blendState = device.CreateBlendState(blend);
    EXPECT_EQ(blendState, device.CreateBlendState(blend));
    GfxDepthDesc depth;
    depth.depthWrite = 0;
    GfxStencilDesc stencil;
    stencil.enabled = 1;
    stencil.frontFunc = kGfxCompareEqual;
    GfxRasterDesc raster;
    raster.cullMode = kGfxCullFront;
    device.SetBlendState(blendState);
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetStencilState(device.CreateStencilState(stencil), 3);
    device.SetRasterState(device.CreateRasterState(raster));

    // A vertex buffer filled through a mapped write, an index buffer with initial data.
    GfxBufferDesc vertexDesc;
    vertexDesc.size = 64 * 12;
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.stride = 12;
    GfxBuffer* vertices = device.CreateBuffer(vertexDesc, nullptr, 0);
    float* mapped = static_cast<float*>(device.BeginBufferWrite(vertices, 0, vertexDesc.size));
    EXPECT_NE(nullptr, mapped);
    if (mapped != nullptr)
        for (int i = 0; i < 64 * 3; ++i)
            mapped[i] = static_cast<float>(i + frame);
    device.EndBufferWrite(vertices, vertexDesc.size);
    uint16_t indexData[36];
    for (int i = 0; i < 36; ++i)
        indexData[i] = static_cast<uint16_t>((i * 5) % 64);
    GfxBufferDesc indexDesc;
    indexDesc.size = sizeof(indexData);
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.stride = 2;
    GfxBuffer* indices = device.CreateBuffer(indexDesc, indexData, 0);

    device.UploadTexture2D(objects.texture, 2, objects.pixels.data(), kTextureBytes, kTextureWidth,
                           kTextureHeight, 4, 1, 0, 0);
    GfxTextureBinding binding;
    binding.textureUnit = 0;
    binding.samplerIndex = 0;
    binding.multiSampled = 0;
    binding.textureId = static_cast<int32_t>(objects.texture);
    device.SetTextures(0, 1, &binding);

    GfxVertexStream stream;
    stream.buffer = vertices;
    stream.stride = 12;
    GfxDrawRange range;
    range.indexCount = 36;
    range.vertexCount = 64;
    device.DrawBuffersWithIndexBuffer(indices, &stream, 1, &range, 1, meshDeclaration, 1);
    range.instanceCount = 16;
    range.firstInstance = 2;
    device.DrawBuffersWithIndexBuffer(indices, &stream, 1, &range, 1, meshDeclaration, 1);
    // Draws whose arguments a compute buffer holds.
    device.DrawBuffersIndirect(indices, &stream, 1, meshDeclaration, 1, kGfxPrimitiveTriangles, 31,
                               16 * frame);
    device.DrawIndexedNullGeometryIndirect(kGfxPrimitiveLines, indices, 31, 20);
    RunSkinningAndTextureUploads(device, vertices, frame);

    device.DisableScissor();
    device.ImmediateBegin(kGfxPrimitiveTriangleStrip, -1);
    for (int i = 0; i < kImmediateVertices; ++i)
    {
        device.ImmediateColor(i / 1000.0f, 0.5f, 1.0f - i / 1000.0f, 1.0f);
        device.ImmediateTexCoordAll(i * 0.001f, 0.0f, 0.0f);
        device.ImmediateVertex(static_cast<float>(i / 2), static_cast<float>(i % 2), 0.0f);
    }
    device.ImmediateEnd();

    // A render pass of two subpasses over a colour and a depth surface.
    RenderSurfaceBase* color = device.CreateRenderColorSurface(objects.texture + 1, 256, 128, 1, 1, 2, 0, 0);
    RenderSurfaceBase* depthSurface =
        device.CreateRenderDepthSurface(objects.texture + 2, 256, 128, 1, 1, 2, 0, 0);
    GfxRenderPassDesc pass;
    pass.attachmentCount = 2;
    pass.attachments[0].surface = color;
    pass.attachments[0].loadAction = kGfxLoadClear;
    pass.attachments[0].clearValue[1] = 1.0f;
    pass.attachments[1].surface = depthSurface;
    pass.attachments[1].loadAction = kGfxLoadClear;
    pass.attachments[1].storeAction = kGfxStoreDontCare;
    pass.attachments[1].clearValue[0] = 1.0f;
    pass.depthAttachment = 1;
    pass.subPassCount = 2;
    pass.subPasses[0].colorCount = 1;
    pass.subPasses[1].inputCount = 1;
    pass.subPasses[1].colorCount = 1;
    device.BeginRenderPass(pass);
    device.DrawNullGeometry(kGfxPrimitiveTriangles, 3, 1);
    device.NextSubPass();
    device.DrawNullGeometry(kGfxPrimitiveTriangles, 3, 2);
    uint8_t pixels[8 * 4 * 4] = {};
    GfxImage image;
    image.data = pixels;
    image.width = 8;
    image.height = 4;
    image.rowBytes = 32;
    EXPECT_TRUE(device.ReadbackImage(image, 16, 8, 4, 2, 1, 1));
    EXPECT_EQ(17, pixels[32 + 4 + 4]);
    EXPECT_EQ(128, pixels[2 * 32 + 4 + 2]);
    device.EndRenderPass();
    // Back to the back buffer before the pass's surfaces go.
    GfxRenderTargetSetup backBuffer;
    backBuffer.color[0] = device.GetBackBufferColorSurface();
    backBuffer.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(backBuffer);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depthSurface);

    // Single-pass stereo, one draw per eye: the left eye's viewport while the mode is on.
    device.SetStereoViewports(GfxRect{0, 0, 320, 480}, GfxRect{320, 0, 320, 480});
    device.SetSinglePassStereo(1);
    device.SetStereoMatrix(1, kGfxStereoView, gfx_test::Translation(0.1f * frame, 0, 0));
    device.SetStereoConstantBuffers(3, 4, 5, 1);
    device.DrawNullGeometry(kGfxPrimitiveTriangles, 6, 2);
    EXPECT_EQ((GfxRect{0, 0, 320, 480}), device.GetViewport());
    device.SetSinglePassStereo(0);
    device.SetViewport(GfxRect{0, 0, 640, 480});

    // Per-frame geometry through the device's dynamic vertex buffer: an indexed quad.
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 4, 2, 6, kGfxPrimitiveTriangles, &chunk));
    const float quad[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, static_cast<float>(frame)};
    const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
    memcpy(chunk.vertices, quad, sizeof(quad));
    memcpy(chunk.indices, quadIndices, sizeof(quadIndices));
    vbo.ReleaseChunk(chunk, 4, 6);
    vbo.DrawChunk(chunk, 1, chunkDeclaration, nullptr, 0);

    // Three copies of a quad mesh batched into one draw.
    GfxVertexDataDescription mesh;
    mesh.vertices = objects.meshVertices.data();
    mesh.dataSize = static_cast<uint32_t>(objects.meshVertices.size() * sizeof(float));
    mesh.stride = 28;
    mesh.normalOffset = 12;
    device.BeginDynamicBatching(3, 0, 28, device.GetVertexDeclaration(gfx_test::Layout(0x1c03)), 12, 12,
                                kGfxPrimitiveQuads);
    for (int copy = 0; copy < 3; ++copy)
        device.DynamicBatchMesh(
            gfx_test::Translation(static_cast<float>(copy), 0.0f, static_cast<float>(frame)), mesh, 0, 4,
            objects.meshQuad.data(), 4, 3, 0xffffffffu);
    device.EndDynamicBatching(0);

    // Constant buffers filled by a job: data addresses, ids and sizes reach the back end in step.
    const uint32_t constantSizes[3] = {64, 16, 256};
    void* constantData[3];
    device.AllocateConstantBufferData(constantData, constantSizes, 3);
    uint64_t constantIDs[3], constantSizes64[3];
    for (int i = 0; i < 3; ++i)
    {
        memset(constantData[i], 0x11 * (i + 1) + frame, constantSizes[i]);
        constantIDs[i] = 100 + i * 7;
        constantSizes64[i] = constantSizes[i];
    }
    JobFence constantFence;
    device.UpdateConstantBuffers(constantFence, 3, constantData, constantIDs, constantSizes64);
    device.UpdateConstantBuffer(5, nullptr, 32);

    device.IssuePluginEventAndData(&RecordPluginEvent, 7 + frame, objects.pluginData.data(),
                                   objects.pluginData.size());
    const uint32_t fence = device.InsertCPUFence();
    device.WaitOnCPUFence(fence);
    device.SetTextureName(objects.texture, frame == 0 ? "" : "scripted texture");
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
    device.EndFrame();
    device.PresentFrame();
}

struct ModeRun
{
    std::vector<std::string> lines;
    std::vector<std::string> draws;
    uint32_t presents = 0;
    std::vector<uint32_t> pluginEvents;
};

ModeRun RunFrames(int mode, uint32_t ringSize)
{
    gPluginEvents.clear();
    ModeRun run;
    GfxDeviceRecording recording;
    recording.SetSparseTileSize(GfxTileSize{128, 64});
    if (mode == 0)
    {
        for (int frame = 0; frame < kFrames; ++frame)
            RunScriptedFrame(recording, frame);
    }
    else
    {
        GfxDeviceClient client(kMemGfxDevice, 0, mode == 2, ringSize);
        client.InitFromRealDevice(&recording);
        EXPECT_EQ(kGfxRendererMetal, client.GetRenderer());
        for (int frame = 0; frame < kFrames; ++frame)
            RunScriptedFrame(client, frame);
        client.FinishRendering();
    }
    run.lines = recording.GetLines();
    run.draws = recording.GetDrawLines();
    run.presents = recording.GetPresentCount();
    run.pluginEvents = gPluginEvents;
    return run;
}

void ExpectSameRun(const ModeRun& expected, const ModeRun& actual, bool wholeLog)
{
    EXPECT_EQ(static_cast<uint32_t>(kFrames), actual.presents);
    EXPECT_EQ(expected.pluginEvents, actual.pluginEvents);
    ASSERT_EQ(expected.draws.size(), actual.draws.size());
    for (size_t i = 0; i < expected.draws.size(); ++i)
        EXPECT_EQ(expected.draws[i], actual.draws[i]) << "draw line " << i;
    if (!wholeLog)
        return;
    ASSERT_EQ(expected.lines.size(), actual.lines.size());
    for (size_t i = 0; i < expected.lines.size(); ++i)
        ASSERT_EQ(expected.lines[i], actual.lines[i]) << "log line " << i;
}

TEST(GfxDeviceThreaded, ScriptedFrameLogsTheSameInEveryMode)
{
    const ModeRun direct = RunFrames(0, 0);
    const ModeRun client = RunFrames(1, GfxDeviceClient::kDefaultRingSize);
    const ModeRun threaded = RunFrames(2, GfxDeviceClient::kDefaultRingSize);
    // The clear, 2 buffer draws, 2 indirect draws, the strip in 2 chunks, the pass's clear and 2 subpass
    // draws, the stereo draw, the dynamic chunk, the dynamic batch: 13 draws, each a line and its state
    // line.
    EXPECT_EQ(static_cast<size_t>(kFrames * 13 * 2), direct.draws.size());
    ExpectSameRun(direct, client, false);
    ExpectSameRun(client, threaded, true);
    // The three buffer draws, the strip's two immediate chunks, the chunk and the batch name a declaration
    // of the back end in every mode.
    for (const ModeRun* run : {&direct, &client, &threaded})
    {
        int declared = 0;
        for (const std::string& line : run->draws)
            if (line.find("vertexDeclaration=vd:") != std::string::npos)
                ++declared;
        EXPECT_EQ(kFrames * 7, declared);
    }
    // Each constant buffer with its own size and bytes, in every mode.
    for (const ModeRun* run : {&direct, &client, &threaded})
    {
        int constantLines = 0;
        for (const std::string& line : run->lines)
            if (line.rfind("10039 UpdateConstantBuffer bufferID=107 size=16 data=16:", 0) == 0)
                ++constantLines;
        EXPECT_EQ(kFrames, constantLines);
    }
}

TEST(GfxDeviceThreaded, ScriptedFrameThroughATinyRing)
{
    // 4 KiB: the texture and the plug-in data pass in chunks, the writer and the reader both wait on a
    // full or empty ring many times per frame.
    const ModeRun client = RunFrames(1, 4096);
    const ModeRun threaded = RunFrames(2, 4096);
    ExpectSameRun(client, threaded, true);
}

TEST(GfxDeviceThreaded, ImmediateStripAndTextureReachTheBackEndIntact)
{
    GfxDeviceRecording recording;
    recording.SetSparseTileSize(GfxTileSize{128, 64});
    {
        GfxDeviceClient client(kMemGfxDevice, 0, true, 4096);
        client.InitFromRealDevice(&recording);
        RunScriptedFrame(client, 0);
        client.FinishRendering();
    }
    const GfxRecordingTexture* texture = recording.FindTexture(GetFrameObjects().texture);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(kTextureBytes, texture->size);
    EXPECT_EQ(GfxHashBytes(GetFrameObjects().pixels.data(), kTextureBytes), texture->hash);
    // 1,000 strip vertices: a full chunk of 768, then the strip goes on from its last two vertices.
    EXPECT_EQ(2u, recording.GetFrameStats().immediateDraws);
    int stripUploads = 0;
    for (const std::string& line : recording.GetLines())
        if (line.find("EndBufferWrite") != std::string::npos &&
            (line.find("size=67584 ") != std::string::npos || line.find("size=20592 ") != std::string::npos))
            ++stripUploads;
    EXPECT_EQ(2, stripUploads);
    // The instanced draw counts its 12 triangles 16 times.
    EXPECT_EQ(1u, recording.GetFrameStats().instancedDraws);
}

TEST(GfxDeviceThreaded, ClientAnswersQueriesFromItsCopies)
{
    GfxDeviceRecording recording;
    GfxDeviceClient client(kMemGfxDevice, 0, true, 4096);
    client.InitFromRealDevice(&recording);
    client.SetViewport(GfxRect{1, 2, 3, 4});
    client.SetScissorRect(GfxRect{5, 6, 7, 8});
    client.SetWireframe(1);
    EXPECT_EQ((GfxRect{1, 2, 3, 4}), client.GetViewport());
    EXPECT_EQ((GfxRect{5, 6, 7, 8}), client.GetScissorRect());
    EXPECT_TRUE(client.IsScissorEnabled());
    EXPECT_TRUE(client.GetWireframe());
    EXPECT_EQ(1u, client.GetNextCPUFence());
    EXPECT_EQ(1u, client.InsertCPUFence());
    EXPECT_EQ(2u, client.GetNextCPUFence());
    client.WaitOnCPUFence(1);
    EXPECT_EQ(1u, client.GetWorker()->GetPassedFence());
}

TEST(GfxDeviceThreaded, ThreadOwnershipCallsTheRealDeviceDirectly)
{
    GfxDeviceRecording recording;
    GfxDeviceClient client(kMemGfxDevice, 0, true, 4096);
    client.InitFromRealDevice(&recording);
    client.SetViewport(GfxRect{0, 0, 8, 8});
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    const size_t before = recording.GetLines().size();
    // Under ownership the call reaches the back end before it returns.
    client.SetViewport(GfxRect{0, 0, 16, 16});
    EXPECT_EQ(before + 1, recording.GetLines().size());
    client.ReleaseThreadOwnership();
    client.ReleaseThreadOwnership();
    client.SetViewport(GfxRect{0, 0, 32, 32});
    client.FinishRendering();
    const std::vector<std::string>& lines = recording.GetLines();
    ASSERT_LE(2u, lines.size());
    EXPECT_EQ("10027 SetViewport rect=(0,0,32,32)", lines[lines.size() - 2]);
}

TEST(GfxDeviceThreaded, DisplayListReplaysTheRecordedCalls)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "client without thread");
        GfxDeviceRecording recording;
        GfxDeviceClient client(kMemGfxDevice, 0, threaded, 4096);
        client.InitFromRealDevice(&recording);
        client.BeginRecording();
        client.SetViewport(GfxRect{0, 0, 64, 32});
        client.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        client.DrawNullGeometry(kGfxPrimitivePoints, 5, 1);
        ThreadedDisplayList* list = client.EndRecording();
        ASSERT_NE(nullptr, list);
        client.FinishRendering();
        const size_t before = recording.GetLines().size();
        client.CallDisplayList(list);
        client.CallDisplayList(list);
        client.FinishRendering();
        list->Release();
        const std::vector<std::string>& lines = recording.GetLines();
        // Each replay: viewport, clear + state, draw + state; then the finish.
        ASSERT_EQ(before + 11, lines.size());
        EXPECT_EQ("10027 SetViewport rect=(0,0,64,32)", lines[before]);
        EXPECT_EQ(lines[before + 1], lines[before + 6]);
        EXPECT_EQ(0u, lines[before + 3].find("10174 DrawNullGeometry topology=5 vertexCount=5"));
    }
}

TEST(GfxDeviceThreaded, PresentPacingKeepsTheClientOneFrameAhead)
{
    GfxDeviceRecording recording;
    GfxDeviceClient client(kMemGfxDevice, 0, true, 4096);
    client.InitFromRealDevice(&recording);
    for (int frame = 0; frame < 20; ++frame)
    {
        client.BeginFrame();
        // The previous frame's present has run on the rendering thread before this frame began.
        if (frame > 0)
        {
            EXPECT_GE(client.GetWorker()->GetFrameStats().frames, static_cast<uint32_t>(frame));
        }
        client.Clear(kGfxClearColor, ColorRGBAf(), 1.0f, 0);
        client.EndFrame();
        client.PresentFrame();
    }
    client.FinishRendering();
    EXPECT_EQ(20u, recording.GetPresentCount());
}

// Writes one valid command followed by `id` into a recording channel and runs it through a worker.
void RunStreamEndingWith(uint32_t id)
{
    GfxDeviceRecording recording;
    ThreadedStreamBuffer channel(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
    GfxCommandWriter writer(&channel);
    GfxCmdWrite_Clear(writer, kGfxClearAll, ColorRGBAf(), 1.0f, 0);
    writer.WriteId(id);
    // Bytes after the unknown id that would read as a valid command.
    writer.WriteId(10031);
    writer.WriteId(10129);
    ThreadedStreamBuffer bytes(channel.GetReadBuffer(), channel.GetCurrentSize());
    GfxDeviceWorker worker(nullptr);
    worker.SetRealDevice(&recording);
    worker.Run(bytes);
}

TEST(GfxDeviceWorkerDeathTest, UnknownOrUnassignedCommandIdIsFatal)
{
    const uint32_t ids[] = {10047, 10122, 10130, 10178, 10000, 10201, 0, 0xffffffffu};
    for (uint32_t id : ids)
    {
        SCOPED_TRACE(id);
        const std::string expected =
            "Gfx command not handled: " + std::to_string(static_cast<int>(id)) + " \\(Last command: 10003\\)";
        // The console log goes to standard output; the death test reads standard error.
        EXPECT_DEATH(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                RunStreamEndingWith(id);
            },
            expected);
    }
}
} // namespace

namespace
{
// Calls the plainly forwarded operations once each.
void CallForwardedOperations(GfxDevice& device)
{
    GfxBufferDesc desc;
    desc.size = 64;
    desc.stride = 2;
    desc.target = kGfxBufferTargetIndex;
    GfxBuffer* buffer = device.CreateBuffer(desc, nullptr, 0);
    RenderSurfaceBase* surface = device.CreateRenderColorSurface(40, 8, 8, 1, 1, 2, 0, 0);
    uint8_t pixels[64];
    for (int i = 0; i < 64; ++i)
        pixels[i] = static_cast<uint8_t>(i * 5);
    device.SetStereoActiveEye(1);
    device.SaveStereoConstants();
    device.RestoreStereoConstants();
    device.SetActiveRenderTextureHint(0x1234567890ull);
    device.DiscardContents(surface);
    device.SetRenderSurfaceFlags(surface, 0x8000);
    device.GenerateMips(surface);
    device.UnregisterNativeTexture(41);
    device.UploadTextureSubData2D(40, pixels, 63, 1, 2, 3, 4, 4, 5);
    device.UploadTexture3D(42, pixels, 64, 2, 2, 4, 5, 1, 0);
    device.CopyTexture(40, 42);
    device.CopyTextureElement(40, 1, 2, 42, 3, 4, 0, 0);
    device.InvokePluginDeviceEvent(2);
    device.SetComputeBufferCounterValue(buffer, 77);
    device.SetRandomWriteTargetTexture(1, 40);
    device.SetRandomWriteTargetBuffer(2, 9);
    device.ClearRandomWriteTargets();
    device.DrawNullGeometryIndirect(kGfxPrimitiveLines, 9, 16);
    device.DrawIndexedNullGeometry(kGfxPrimitiveTriangles, buffer, 30, 2, 1);
    GfxTextureSamplerSettings sampler;
    sampler.filter = 2;
    sampler.wrapU = 1;
    sampler.anisotropy = 4;
    sampler.mipBias = 0.5f;
    device.SetTextureParams(40, sampler);
    const uint64_t oldIds[2] = {1, 2}, newIds[2] = {3, 4};
    device.SetConstantBuffers(oldIds, newIds, 2, 1);
    const uint64_t samplers[3] = {(uint64_t(1) << 32) | 0, (uint64_t(2) << 32) | 1, (uint64_t(3) << 32) | 2};
    device.SetSamplers(1, 3, samplers);
    // A program made on the rendering thread, bound with its (empty) values, then released.
    ProgramCreationOutput output;
    GpuProgram* program = device.CreateGpuProgram(kGpuProgramGLES3, "program", 7, output);
    EXPECT_NE(nullptr, program);
    ProgramParameterSet parameters;
    parameters.Finalize();
    GfxShaderStages stages;
    stages.programs[1] = program;
    stages.parameters[1] = &parameters;
    device.SetShadersMainThread(stages, nullptr, nullptr);
    device.ReleaseGpuProgram(program);
    device.SetStereoTargetEye(2);
    device.ResolveStereoTarget(2);
    device.SetSinglePassStereo(2);
    device.IssueVREvent(5, 6);
    device.AsyncResourceUpload(1, 2, 4096);
    device.SetComputeStateHint(3);
    device.DestroyRenderSurface(surface);
    device.DeleteBuffer(buffer);
    device.FinishRendering();
}

TEST(GfxDeviceThreaded, ForwardedOperationsArriveInOrderWithTheirValues)
{
    std::vector<std::string> logs[2];
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        GfxDeviceRecording recording;
        {
            GfxDeviceClient client(kMemGfxDevice, 0, threaded == 1, 4096);
            client.InitFromRealDevice(&recording);
            CallForwardedOperations(client);
            // The engine's reference and the commands' references: the native fence goes with the last
            // one, here the engine's once the rendering thread is done with the commands.
            GPUFence fence;
            client.CreateGPUFence(&fence, 1);
            client.WaitOnGPUFence(&fence, 2);
            client.FinishRendering();
            EXPECT_EQ(1, fence.refCount.load());
            client.ReleaseGPUFenceReference(&fence);
            EXPECT_EQ(nullptr, fence.nativeFence);
            EXPECT_EQ(1, client.GetStereoActiveEye());
            EXPECT_EQ(2u, client.GetSinglePassStereo());
        }
        logs[threaded] = recording.GetLines();
    }
    EXPECT_EQ(logs[0], logs[1]);
    // Every operation reached the back end once with its own id.
    const char* expected[] = {
        "10023 SetStereoActiveEye eye=1",
        "10069 SetActiveRenderTextureHint value=78187493520",
        "10075 SetRenderSurfaceFlags surface=#2 flags=32768",
        "10080 UploadTextureSubData2D texture=40 size=63 mip=1 x=2 y=3 width=4 height=4 format=5",
        "10089 CopyTextureElement source=40 sourceElement=1 sourceMip=2 destination=42",
        "10176 DrawIndexedNullGeometry topology=0 indexBuffer=#1 indexCount=30",
        "10183 IssueVREvent eventCode=5 value=6",
        "10198 SetComputeStateHint value=3",
        "10034 SetTextureParams texture=40 settings=(dim 0 filter 2 wrap 1/0/0 aniso 4 bias 0.5 mips 0 cmp "
        "0)",
        "10040 SetConstantBuffers count=2 oldIds=16:",
        "10033 SetSamplers stage=1 count=3 samplers=24:",
        "10189 CreateGpuProgram type=4 data=7:",
        "10037 SetShadersThreadable stage1=#",
        "10179 ReleaseGpuProgram program=#",
        "10199 CreateGPUFence native=1 stage=1",
        "10200 WaitOnGPUFence native=1 stage=2",
        "ReleaseGPUFence native=1"};
    for (const char* line : expected)
    {
        int found = 0;
        for (const std::string& logged : logs[1])
            found += logged.rfind(line, 0) == 0 ? 1 : 0;
        EXPECT_EQ(1, found) << line;
    }
}
} // namespace

namespace
{
TEST(GfxDeviceThreaded, ComputeBufferDataRoundTripsThroughTheRenderingThread)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "client without thread");
        GfxDeviceRecording recording;
        GfxDeviceClient client(kMemGfxDevice, 0, threaded, 4096);
        client.InitFromRealDevice(&recording);
        GfxBufferDesc desc;
        desc.size = 10000;
        desc.target = kGfxBufferTargetStructured;
        GfxBuffer* buffer = client.CreateBuffer(desc, nullptr, 0);
        // Larger than the tiny ring's pieces: the upload is streamed in chunks.
        std::vector<uint8_t> data(6000);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7 + 3);
        client.SetComputeBufferData(buffer, data.data(), data.size(), 1000);
        std::vector<uint8_t> readBack(6000, 0);
        client.GetComputeBufferData(buffer, readBack.data(), readBack.size(), 1000);
        // The read returns only once the rendering thread has answered.
        EXPECT_EQ(data, readBack);
        client.DeleteBuffer(buffer);
    }
}
} // namespace

namespace
{
// A device that has lost its surfaces until it is recovered on the thread that owns it.
class LosableRecording : public GfxDeviceRecording
{
  public:
    std::atomic<bool> valid{false};
    std::atomic<int> recoveries{0};
    CurrentThread::ThreadID recoveredOn{};
    bool IsValidState() override { return valid.load(); }
    bool HandleInvalidState() override
    {
        recoveredOn = CurrentThread::GetID();
        ++recoveries;
        valid.store(true);
        return true;
    }
};

TEST(GfxDeviceThreaded, InvalidStateIsHandledUnderThreadOwnership)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "client without thread");
        LosableRecording recording;
        GfxDeviceClient client(kMemGfxDevice, 0, threaded, 4096);
        client.InitFromRealDevice(&recording);
        client.BeginFrame();
        EXPECT_FALSE(client.IsValidState());
        EXPECT_TRUE(client.HandleInvalidState());
        EXPECT_TRUE(client.IsInsideFrame());
        EXPECT_EQ(1, recording.recoveries.load());
        EXPECT_TRUE(pthread_equal(recording.recoveredOn, CurrentThread::GetID()) != 0);
        // A valid device is not recovered again.
        EXPECT_TRUE(client.HandleInvalidState());
        EXPECT_EQ(1, recording.recoveries.load());
        client.EndFrame();
        client.FinishRendering();
        // The open frame was closed before the recovery and opened again after it.
        std::vector<std::string> frameLines;
        for (const std::string& line : recording.GetLines())
            if (line.rfind("10091 ", 0) == 0 || line.rfind("10092 ", 0) == 0)
                frameLines.push_back(line.substr(0, 5));
        EXPECT_EQ((std::vector<std::string>{"10091", "10092", "10091", "10092"}), frameLines);
    }
}
} // namespace
