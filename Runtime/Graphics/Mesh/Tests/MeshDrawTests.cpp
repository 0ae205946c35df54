// Meshes drawn on Mesa's OpenGL ES with a hand-written program; the read-back pixel counts are compared
// with the analytic coverage of the shapes on the 64 x 64 back buffer (pixel centres inside).
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <vector>
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesSkinning.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include "Runtime/Graphics/Mesh/MeshGPUData.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Testing/StoredObjectTest.h"

namespace
{
constexpr int kSize = 64;

const char* const kRedProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main() { gl_Position = vec4(in_POSITION0.xyz, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)";

// One device for the draws of a test, deleted at its end (before the engine the tests share shuts down).
GfxDeviceGLES* gDevice = nullptr;

void DeleteDevice()
{
    if (gDevice != nullptr)
        VELMO_DELETE(gDevice, kMemGfxDevice);
    gDevice = nullptr;
}

GfxDeviceGLES& Device()
{
    if (gDevice == nullptr)
    {
        setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        gDevice = static_cast<GfxDeviceGLES*>(
            CreateGfxDeviceGLES(kGLLevelES30, MakeHostGlesContextServices(kSize, kSize)));
    }
    return *gDevice;
}

struct BindEvent
{
    GfxDeviceGLES* device;
    GlslProgramGLES* program;
};
void Bind(int32_t, void* data)
{
    const BindEvent& event = *static_cast<const BindEvent*>(data);
    event.device->SetProgram(event.program);
}

// Records one frame on target (the device or a client of it): a blue clear and the submesh in red; with
// changeBeforePresent, the mesh is changed (and its buffers updated through target) after the draw was
// recorded and before the frame is presented.
void RecordFrame(GfxDevice& target, GlslProgramGLES& program, Mesh& mesh, uint32_t submesh,
                 void (*changeBeforePresent)(Mesh&) = nullptr)
{
    // The buffers and the declaration of the channels the program reads, as the renderers ask for them.
    MeshBuffers buffers;
    EXPECT_TRUE(mesh.GetMeshBuffers(target, program.GetChannelMask(), buffers));
    const GfxDrawRange range = mesh.GetSubMeshDrawRange(submesh, false);
    static BindEvent bind, unbind;
    bind = {&Device(), &program};
    unbind = {&Device(), nullptr};
    target.BeginFrame();
    target.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    target.IssuePluginEventAndData(&Bind, 0, &bind, 0);
    target.DrawBuffers(buffers.indexBuffer, mesh.GetIndexFormat(), buffers.streams,
                       int32_t(buffers.streamCount), &range, 1, buffers.declaration,
                       program.GetChannelMask());
    target.IssuePluginEventAndData(&Bind, 0, &unbind, 0);
    if (changeBeforePresent != nullptr)
    {
        changeBeforePresent(mesh);
        MeshBuffers changed;
        EXPECT_TRUE(mesh.GetMeshBuffers(target, 0x01, changed));
    }
    target.EndFrame();
    target.PresentFrame();
    target.FinishRendering();
}

std::vector<uint8_t> ReadBack(GfxDevice& target)
{
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    GfxImage image;
    image.data = pixels.data();
    image.width = image.height = kSize;
    image.rowBytes = kSize * 4;
    EXPECT_TRUE(target.ReadbackImage(image, 0, 0, kSize, kSize, 0, 0));
    return pixels;
}

int CountRed(const std::vector<uint8_t>& pixels)
{
    int red = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        red += pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
    return red;
}

// Draws one submesh red over a blue clear and counts the red pixels.
int DrawAndCount(Mesh& mesh, uint32_t submesh)
{
    GfxDeviceGLES& device = Device();
    GlslProgramGLES program(device.GetApi());
    EXPECT_TRUE(program.Create(kRedProgram, "MeshRed"));
    RecordFrame(device, program, mesh, submesh);
    const int red = CountRed(ReadBack(device));
    mesh.UnloadGPUBuffers(); // the buffers belong to this device
    return red;
}
} // namespace

TEST(MeshDraw, SubmeshTopologiesAndIndexSizesCoverTheirPixels)
{
    struct Case
    {
        const char* what;
        uint32_t indexFormat;
        int32_t topology;
        std::vector<uint32_t> indices;
        uint32_t baseVertex;
        int expected;
    };
    // Vertices: 0 (-1,-1) 1 (1,-1) 2 (-1,1) 3 (1,1) 4 (0,-1) 5 (0,1) 6 (-1,0) 7 (0,0), then 8-11 repeat 0-3
    const std::vector<Case> cases = {
        {"lower-left triangle, 16-bit", 0, kMeshTopologyTriangles, {0, 1, 2}, 0, 2016},
        {"lower-left triangle, 32-bit", 1, kMeshTopologyTriangles, {0, 1, 2}, 0, 2016},
        {"right half as a quad", 0, kMeshTopologyQuads, {4, 1, 3, 5}, 0, 32 * 64},
        {"top-left quarter as a strip", 1, kMeshTopologyTriangleStrip, {6, 7, 2, 5}, 0, 32 * 32},
        {"whole target through a base vertex", 0, kMeshTopologyTriangles, {0, 1, 3, 0, 3, 2}, 8, 64 * 64},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = CreateTestMesh();
        const Vector3f positions[12] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                                        {0, -1, 0},  {0, 1, 0},  {-1, 0, 0}, {0, 0, 0},
                                        {-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
        mesh->SetIndexFormat(c.indexFormat);
        mesh->SetVertices(positions, 12);
        ASSERT_TRUE(
            mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, 0, c.baseVertex))
            << c.what;
        EXPECT_EQ(c.expected, DrawAndCount(*mesh, 0)) << c.what;
        DestroyTestMesh(mesh);
    }
    DeleteDevice();
}

// The mesh's 4-bone skin buffer feeds the OpenGL ES transform-feedback skinning, whose output matches the
// CPU skinning of the same vertices and poses.
TEST(MeshDraw, TransformFeedbackSkinningFromTheSkinBufferMatchesCpuSkinning)
{
    GfxDeviceGLES& device = Device();
    constexpr int kVertices = 6;
    Mesh* mesh = CreateTestMesh();
    Vector3f positions[kVertices], normals[kVertices];
    BoneWeights4 weights[kVertices];
    for (int v = 0; v < kVertices; ++v)
    {
        const float f = float(v);
        positions[v] = Vector3f(f, 1.0f - f, 0.5f * f);
        normals[v] = Normalize(Vector3f(0.2f * f, 1.0f, -0.1f * f));
        weights[v] = {{0.4f, 0.3f, 0.2f, 0.1f}, {v % 3, (v + 1) % 3, (v + 2) % 3, 0}};
    }
    mesh->SetVertices(positions, kVertices);
    mesh->SetNormals(normals, kVertices);
    ASSERT_TRUE(mesh->SetBoneWeights(weights, kVertices));
    GfxBuffer* skin = mesh->GetSkinBuffer(device, 4);
    ASSERT_NE(nullptr, skin);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(device, 0x3, buffers));
    const VertexData& data = mesh->GetVertexData();
    ASSERT_EQ(0x3u, data.GetStream(0).channelMask) << "positions and normals share the skinned stream";

    SkinMeshInfo* info = SkinMeshInfo::Allocate(3, 0);
    for (int b = 0; b < 3; ++b)
    {
        Matrix4x4f& m = info->cachedPose[b];
        m.SetIdentity();
        m.Get(0, 3) = float(b + 1);
        m.Get(1, 1) = std::cos(0.5f * float(b));
        m.Get(1, 2) = -std::sin(0.5f * float(b));
        m.Get(2, 1) = std::sin(0.5f * float(b));
        m.Get(2, 2) = std::cos(0.5f * float(b));
    }
    auto pose = std::make_unique<GlesSkinPoseBuffer>(device.GetApi());
    ASSERT_TRUE(pose->Update(info->cachedPose[0].m_Data, 3));
    GfxBufferDesc desc;
    desc.size = kVertices * 24;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* destination = device.CreateBuffer(desc, nullptr, 0);
    if (!device.SkinOnGPU(buffers.streams[0].buffer, buffers.streams[0].stride, skin, *pose, destination,
                          kVertices, 4, kGlesSkinPosition | kGlesSkinNormal, true))
    {
        device.DeleteBuffer(destination);
        SkinMeshInfo::Release(info);
        mesh->UnloadGPUBuffers();
        DestroyTestMesh(mesh);
        pose.reset();
        DeleteDevice();
        GTEST_SKIP() << "no transform feedback on this context";
    }
    std::vector<float> gpu(kVertices * 6);
    GlesApi& api = device.GetApi();
    api.BindBuffer(GL_ARRAY_BUFFER, static_cast<BufferGLES*>(destination)->GetGLName());
    const void* mapped =
        api.glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(gpu.size() * 4), GL_MAP_READ_BIT);
    ASSERT_NE(nullptr, mapped);
    std::memcpy(gpu.data(), mapped, gpu.size() * 4);
    api.glUnmapBuffer(GL_ARRAY_BUFFER);

    std::vector<float> cpu(kVertices * 6);
    info->bonesPerVertex = 4;
    info->influences = mesh->GetSkinInfluence(4);
    info->input = data.GetDataPtr() + data.GetStream(0).offset;
    info->output = cpu.data();
    info->inStride = data.GetStream(0).stride;
    info->outStride = 24;
    info->normalOffset = 12;
    info->skinNormals = true;
    info->vertexCount = kVertices;
    DeformSkinnedMesh(*info);
    for (size_t i = 0; i < cpu.size(); ++i)
        EXPECT_NEAR(cpu[i], gpu[i], 1e-5f) << "vertex " << i / 6 << " component " << i % 6;

    device.DeleteBuffer(destination);
    SkinMeshInfo::Release(info);
    mesh->UnloadGPUBuffers(); // the buffers belong to this device
    DestroyTestMesh(mesh);
    pose.reset(); // before the device it was made on
    DeleteDevice();
}

// A mesh drawn through the client on its rendering thread gives the direct device's bytes, and a mesh
// changed after its draw was recorded but before the rendering thread ran draws its old geometry in that
// frame and its new geometry in the next: a static mesh whose index buffer is made anew, and a dynamic one
// whose index buffer is updated in place.
TEST(MeshDraw, ThroughTheThreadedClientPixelsMatchAndAChangedMeshDrawsItsOldBlockOnce)
{
    GfxDeviceGLES& device = Device();
    auto program = std::make_unique<GlslProgramGLES>(device.GetApi());
    ASSERT_TRUE(program->Create(kRedProgram, "MeshRed"));
    for (const bool dynamic : {false, true})
    {
        Mesh* mesh = CreateTestMesh();
        if (dynamic)
            mesh->MarkDynamic();
        const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
        mesh->SetVertices(corners, 4);
        const uint32_t lowerLeft[3] = {0, 1, 2};
        ASSERT_TRUE(mesh->SetIndices(lowerLeft, 3, 0, kMeshTopologyTriangles, 0));
        RecordFrame(device, *program, *mesh, 0);
        const std::vector<uint8_t> direct = ReadBack(device);
        EXPECT_EQ(2016, CountRed(direct));
        mesh->UnloadGPUBuffers();
        {
            GfxDeviceClient client(kMemGfxDevice, 0, true);
            client.InitFromRealDevice(&device);
            RecordFrame(client, *program, *mesh, 0);
            EXPECT_TRUE(direct == ReadBack(client)) << "dynamic " << dynamic;

            // The static mesh gets the whole target (a larger index buffer); the dynamic one the upper-right
            // triangle (same size, updated in place).
            RecordFrame(client, *program, *mesh, 0,
                        dynamic ? +[](Mesh& changed) {
                            const uint32_t upperRight[3] = {1, 3, 2};
                            EXPECT_TRUE(changed.SetIndices(upperRight, 3, 0, kMeshTopologyTriangles, 0));
                        }
                                : +[](Mesh& changed) {
                                      const uint32_t whole[6] = {0, 1, 3, 0, 3, 2};
                                      EXPECT_TRUE(changed.SetIndices(whole, 6, 0, kMeshTopologyTriangles, 0));
                                  });
            EXPECT_TRUE(direct == ReadBack(client))
                << "the recorded draw keeps the old indices, dynamic " << dynamic;
            RecordFrame(client, *program, *mesh, 0);
            const std::vector<uint8_t> next = ReadBack(client);
            EXPECT_FALSE(direct == next) << "the next frame draws the new ones, dynamic " << dynamic;
            if (dynamic)
                EXPECT_NEAR(2016, CountRed(next), 64);
            else
                EXPECT_EQ(kSize * kSize, CountRed(next));
            mesh->UnloadGPUBuffers(); // through the client, before it goes
            client.FinishRendering();
            client.AcquireThreadOwnership();
        }
        DestroyTestMesh(mesh);
    }
    program.reset(); // before the device it was made on
    DeleteDevice();
}

// Meshes written by the data writer (plain and compressed) and loaded through the persistent manager draw
// their submeshes with the analytic coverage; a program reading colours the mesh lacks gets them from the
// device's default stream (white).
class StoredMeshDrawTest : public StoredObjectTest
{
  protected:
    StoredMeshDrawTest() : StoredObjectTest("meshdraw") {}
};

TEST_F(StoredMeshDrawTest, WriterMadeMeshesDrawTheirSubmeshesAndDefaultChannels)
{
    const char* const kColorProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
out mediump vec4 color;
void main() { color = in_COLOR0; gl_Position = vec4(in_POSITION0.xyz, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
in mediump vec4 color;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = color; }
#endif
)";
    GfxDeviceGLES& device = Device();
    auto red = std::make_unique<GlslProgramGLES>(device.GetApi());
    auto colored = std::make_unique<GlslProgramGLES>(device.GetApi());
    ASSERT_TRUE(red->Create(kRedProgram, "MeshRed"));
    ASSERT_TRUE(colored->Create(kColorProgram, "MeshColor"));
    ASSERT_EQ(0x5u, colored->GetChannelMask());
    for (const uint8_t compression : {uint8_t(0), uint8_t(2)})
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetName("stored");
        const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
        mesh->SetVertices(corners, 4);
        mesh->SetSubMeshCount(2, false);
        const uint32_t lowerLeft[3] = {0, 1, 2};
        const uint32_t wholeQuad[4] = {0, 1, 3, 2};
        ASSERT_TRUE(mesh->SetIndices(lowerLeft, 3, 0, kMeshTopologyTriangles, 0));
        ASSERT_TRUE(mesh->SetIndices(wholeQuad, 4, 1, kMeshTopologyQuads, 0));
        mesh->SetMeshCompression(compression);
        Mesh* loaded = RoundTripAs(mesh);
        ASSERT_NE(nullptr, loaded) << int(compression);
        RecordFrame(device, *red, *loaded, 0);
        EXPECT_EQ(2016, CountRed(ReadBack(device))) << int(compression);
        RecordFrame(device, *red, *loaded, 1);
        EXPECT_EQ(kSize * kSize, CountRed(ReadBack(device))) << int(compression);
        RecordFrame(device, *colored, *loaded, 0);
        const std::vector<uint8_t> pixels = ReadBack(device);
        int white = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            white += pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255;
        EXPECT_EQ(2016, white) << int(compression);
        loaded->UnloadGPUBuffers(); // the buffers belong to this device
    }
    red.reset();
    colored.reset();
    DeleteDevice();
}
