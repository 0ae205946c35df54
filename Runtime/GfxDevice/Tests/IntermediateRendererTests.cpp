// Intermediate mesh renderers: bounds of instanced draws, renderers whose mesh was deleted, indirect draws
// through their render nodes, the render-node queue's clean-up and the per-camera lists.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/InstancedDraw.h"
#include "Runtime/GfxDevice/IntermediateMeshRenderers.h"
#include "Runtime/GfxDevice/Tests/GfxTestMatrices.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
class TestMesh : public RenderableMesh
{
  public:
    ~TestMesh() override { NotifyUsersOfDeletion(); }
    uint64_t GetMeshKey() const override { return 77; }
    AABB GetLocalBounds() const override { return AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)); }
    bool HasPendingGPUChanges() const override { return pending; }
    void UploadPendingChanges() override { pending = false; ++uploads; }
    bool GetDrawBuffers(uint32_t, int32_t subMesh, GfxMeshDrawBuffers& out) const override
    {
        out.range.indexCount = 6 * (subMesh + 1);
        out.range.topology = kGfxPrimitiveTriangles;
        return true;
    }
    bool pending = true;
    int uploads = 0;
};

class IntermediateRendererTest : public shader_test::PropertyNameTest
{
  protected:
    void TearDown() override
    {
        GetIntermediateRendererList().Clear();
        PropertyNameTest::TearDown();
    }
    int CountLines(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : m_Recording.GetLines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    GfxDeviceRecording m_Recording;
};

void ExpectBox(const AABB& expected, const AABB& actual)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_FLOAT_EQ(expected.GetCenter()[axis], actual.GetCenter()[axis]) << axis;
        EXPECT_FLOAT_EQ(expected.GetExtent()[axis], actual.GetExtent()[axis]) << axis;
    }
}

TEST_F(IntermediateRendererTest, InstancedBoundsCoverEveryInstance)
{
    TestMesh mesh;
    const Matrix4x4f identity = Matrix4x4f::identity;
    const InstancedMeshIntermediateRenderer* one = DrawMeshInstancedNow(mesh, 0, &identity, 1, nullptr, {});
    ASSERT_NE(nullptr, one);
    ExpectBox(mesh.GetLocalBounds(), one->GetWorldBounds());

    // Mesh x from 0 to 2; moved by 10 and by -4: x from -4 to 12; y and z as the mesh's.
    const Matrix4x4f matrices[2] = {gfx_test::Translation(10, 0, 0), gfx_test::Translation(-4, 0, 0)};
    const InstancedMeshIntermediateRenderer* two = DrawMeshInstancedNow(mesh, 0, matrices, 2, nullptr, {});
    ASSERT_NE(nullptr, two);
    ExpectBox(AABB(Vector3f(4, 0, 0), Vector3f(8, 2, 3)), two->GetWorldBounds());
    EXPECT_EQ(2, two->GetInstanceSheet()->GetElementCount(
                     two->GetInstanceSheet()->FindProperty(Name("velmo_ObjectToWorldArray"), kShaderPropMatrix)));
    EXPECT_EQ(nullptr, DrawMeshInstancedNow(mesh, 0, matrices, 0, nullptr, {}));
    EXPECT_EQ(2u, GetIntermediateRendererList().GetCount());
}

TEST_F(IntermediateRendererTest, ARendererWhoseMeshWasDeletedAddsNoNode)
{
    auto mesh = std::make_unique<TestMesh>();
    const Matrix4x4f identity = Matrix4x4f::identity;
    InstancedMeshIntermediateRenderer* instanced = DrawMeshInstancedNow(*mesh, 0, &identity, 1, nullptr, {});
    IndirectMeshIntermediateRenderer* indirect =
        DrawMeshInstancedIndirectNow(*mesh, 0, mesh->GetLocalBounds(), 5, 0, nullptr, {});
    ASSERT_NE(nullptr, indirect);
    mesh.reset();
    EXPECT_EQ(nullptr, instanced->GetMesh());
    EXPECT_EQ(nullptr, indirect->GetMesh());
    RenderNodeQueue queue(m_Recording);
    EXPECT_EQ(-1, instanced->AddAsRenderNode(queue));
    EXPECT_EQ(-1, indirect->AddAsRenderNode(queue));
    EXPECT_EQ(0u, queue.GetCount());
}

TEST_F(IntermediateRendererTest, IndirectNodesDrawWithTheirArgumentBuffer)
{
    TestMesh mesh;
    EXPECT_EQ(nullptr, DrawMeshInstancedIndirectNow(mesh, 0, mesh.GetLocalBounds(), 0, 0, nullptr, {}));
    IntermediateDrawSettings settings;
    settings.target.cameraInstanceID = 42;
    IndirectMeshIntermediateRenderer* renderer =
        DrawMeshInstancedIndirectNow(mesh, 1, mesh.GetLocalBounds(), 9, 48, nullptr, settings);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(0u, GetIntermediateRendererList().GetForCamera(7).size());
    EXPECT_EQ(1u, GetIntermediateRendererList().GetForCamera(42).size());

    RenderNodeQueue queue(m_Recording);
    const int index = renderer->AddAsRenderNode(queue);
    ASSERT_EQ(0, index);
    EXPECT_EQ(1, mesh.uploads); // pending changes go up before the node is made
    const RenderNode& node = queue.Get(0);
    EXPECT_EQ(kRenderNodeIndirect, node.kind);
    EXPECT_EQ(77u, node.meshKey);
    node.drawOne(queue, 0, 1, 1);
    const BatchItem items[2] = {{0, 1}, {0, 0}};
    BatchDrawRecord batch;
    batch.items = items;
    batch.count = 2;
    node.drawBatch(queue, batch, 1);
    EXPECT_EQ(3, CountLines("10124 DrawBuffersIndirect"));
    EXPECT_EQ(3, CountLines("argumentBuffer=9 argumentOffset=48"));
    // Base instance 0 is applied once per single draw and once per batch.
    EXPECT_EQ(2, CountLines("10035 SetShaderProperties"));
}

TEST_F(IntermediateRendererTest, InstancedNodesHoldTheirSheetUntilCleanUp)
{
    TestMesh mesh;
    const Matrix4x4f identity = Matrix4x4f::identity;
    InstancedMeshIntermediateRenderer* renderer = DrawMeshInstancedNow(mesh, 0, &identity, 1, nullptr, {});
    const ShaderPropertySheet* sheet = renderer->GetInstanceSheet();
    sheet->Retain(); // to watch it
    {
        RenderNodeQueue queue(m_Recording);
        ASSERT_EQ(0, renderer->AddAsRenderNode(queue));
        EXPECT_EQ(3, sheet->GetRefCount());
        // Alone, or in a batch of a pass without an instancing layout, an instanced node draws nothing.
        const RenderNode& node = queue.Get(0);
        node.drawOne(queue, 0, 1, 0);
        const BatchItem item{0, 0};
        BatchDrawRecord batch;
        batch.items = &item;
        batch.count = 1;
        node.drawBatch(queue, batch, 1);
        EXPECT_EQ(0, CountLines("DrawBuffers"));
    }
    EXPECT_EQ(2, sheet->GetRefCount());
    GetIntermediateRendererList().Clear();
    EXPECT_EQ(1, sheet->GetRefCount());
    sheet->Release();
}
} // namespace
