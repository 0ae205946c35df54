#include <gtest/gtest.h>
#include <cmath>
#include <atomic>
#include <limits>
#include <thread>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageDescriptor.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// Records the messages a mesh sends to its users and the intermediate notifications, in order.
struct MessageLog : MeshIntermediateUser
{
    struct Node : MeshUserNode
    {
        MessageLog* log = nullptr;
    } node;
    std::vector<std::string> messages;
    explicit MessageLog(Mesh& mesh)
    {
        node.log = this;
        node.deliver = [](MeshUserNode& n, const MessageDescriptor& message, Mesh&)
        { static_cast<Node&>(n).log->messages.push_back(message.name); };
        mesh.AddObjectUser(node);
        mesh.AddIntermediateUser(*this);
    }
    void OnMeshDeleted(Mesh&) override { messages.push_back("deleted"); }
    void OnMeshBoundsChanged(Mesh&) override { messages.push_back("bounds"); }
};

class MeshTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroyTestMesh(mesh);
    }
    Mesh& Make()
    {
        m_Meshes.push_back(CreateTestMesh());
        return *m_Meshes.back();
    }
    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshTest, NewMeshState)
{
    Mesh& mesh = Make();
    EXPECT_EQ(0u, mesh.GetVertexCount());
    ASSERT_EQ(1u, mesh.GetSubMeshCount());
    EXPECT_EQ(0u, mesh.GetSubMesh(0).indexCount);
    EXPECT_EQ(kMeshTopologyTriangles, mesh.GetSubMesh(0).topology);
    EXPECT_EQ(kMeshIndexFormat16, mesh.GetIndexFormat());
    EXPECT_TRUE(mesh.IsReadable());
    EXPECT_EQ(Vector3f(0, 0, 0), mesh.GetBounds().GetExtent());
    EXPECT_EQ(Mesh::kVerticesDirty | Mesh::kIndicesDirty, mesh.GetStateFlags());
}

TEST_F(MeshTest, SetVerticesBoundsAndNotifications)
{
    Mesh& mesh = Make();
    MessageLog log(mesh);
    SetQuad(mesh);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh", "OnDidModifyMeshBounds", "bounds",
                                        "OnDidModifyMeshBounds", "bounds", "OnDidModifyMesh"}),
              log.messages);
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0), mesh.GetBounds().GetCenter());

    // The same count keeps the bounds.
    log.messages.clear();
    const Vector3f moved[4] = {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}};
    mesh.SetVertices(moved, 4);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), log.messages);
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0), mesh.GetBounds().GetCenter());

    // Shrinking below an index in use is refused.
    LogCapture capture;
    mesh.SetVertices(moved, 2);
    EXPECT_TRUE(capture.Has("Mesh.vertices is too small"));
    EXPECT_EQ(4u, mesh.GetVertexCount());

    // NaN components never enter the bounds; infinities do.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3f odd[4] = {{nan, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.SetVertices(odd, 4);
    mesh.RecalculateBounds();
    EXPECT_EQ(0.5f, mesh.GetBounds().GetCenter().x);
    mesh.RemoveObjectUser(log.node);
    mesh.RemoveIntermediateUser(log);
}

TEST_F(MeshTest, ChannelSettersAndGetters)
{
    Mesh& mesh = Make();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 3);
    const ColorRGBA32 colors[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    mesh.SetColors32(colors, 3);
    const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.SetNormals(normals, 3);

    // Growing: new vertices get colour 0xFF and zero normals.
    const Vector3f five[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}};
    mesh.SetVertices(five, 5);
    ColorRGBA32 got[5];
    mesh.ExtractColors32(got);
    EXPECT_EQ(5, got[1].r);
    EXPECT_EQ(255, got[4].a);
    float n[15];
    ASSERT_TRUE(mesh.GetChannel(1, VertexChannelFormat::Float, 3, n));
    EXPECT_EQ(1.0f, n[2]);
    EXPECT_EQ(0.0f, n[14]);

    // Wrong size: message with the channel's name, nothing changed.
    {
        LogCapture capture;
        const Vector3f six[6] = {};
        mesh.SetNormals(six, 6);
        EXPECT_TRUE(capture.Has("Mesh.normals is out of bounds."));
        EXPECT_TRUE(mesh.GetVertexData().HasChannel(1));
    }
    mesh.SetNormals(nullptr, 0);
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(1));

    // Texture coordinates: ignored without a message out of range; dimension 3 makes three floats.
    {
        LogCapture capture;
        const float uv[15] = {};
        mesh.SetUVs(4, uv, 2, 5);
        mesh.SetUVs(0, uv, 0, 5);
        mesh.SetUVs(0, uv, 5, 5);
        EXPECT_EQ(0u, capture.Size());
        EXPECT_FALSE(mesh.GetVertexData().HasChannel(3));
        mesh.SetUVs(0, uv, 2, 5);
        mesh.SetUVs(0, uv, 3, 5);
        EXPECT_EQ(3, mesh.GetVertexData().GetChannel(3).dimension);
    }
    // Float colours switch the channel to Float x 4; byte colours switch it back.
    const ColorRGBAf floats[5] = {};
    mesh.SetColors(floats, 5);
    EXPECT_EQ(static_cast<uint8_t>(VertexChannelFormat::Float), mesh.GetVertexData().GetChannel(2).format);
    const ColorRGBA32 bytes[5] = {};
    mesh.SetColors32(bytes, 5);
    EXPECT_EQ(static_cast<uint8_t>(VertexChannelFormat::Color), mesh.GetVertexData().GetChannel(2).format);
}

TEST_F(MeshTest, CopyOnWriteKeepsTheHoldersBlock)
{
    Mesh& mesh = Make();
    SetQuad(mesh);
    SharedMeshData* held = mesh.AcquireSharedMeshData();
    const Vector3f tri[3] = {{7, 7, 7}, {1, 0, 0}, {0, 1, 0}};
    mesh.SetIndices(nullptr, 0, 0, kMeshTopologyTriangles, 0);
    mesh.SetVertices(tri, 3);
    EXPECT_NE(held, &mesh.GetSharedMeshData());
    EXPECT_EQ(4u, held->m_VertexData.GetVertexCount());
    EXPECT_EQ(0.0f, reinterpret_cast<const float*>(held->m_VertexData.GetDataPtr())[0]);
    EXPECT_EQ(1, held->GetRefCount());
    held->Release();
}

TEST_F(MeshTest, ClearMarkDynamicAndUpload)
{
    Mesh& mesh = Make();
    SetQuad(mesh);
    Matrix4x4f pose;
    pose.SetIdentity();
    mesh.SetBindposes(&pose, 1);
    mesh.Clear(true);
    EXPECT_EQ(0u, mesh.GetVertexCount());
    EXPECT_EQ(0x01u, mesh.GetAvailableChannels());
    EXPECT_EQ(1u, mesh.GetSubMeshCount());
    EXPECT_EQ(1u, mesh.GetBindposeCount());
    SetQuad(mesh);
    mesh.Clear(false);
    EXPECT_EQ(0u, mesh.GetAvailableChannels());

    Mesh& dynamicMesh = Make();
    MessageLog log(dynamicMesh);
    dynamicMesh.MarkDynamic();
    dynamicMesh.MarkDynamic();
    EXPECT_EQ(1u, log.messages.size());
    EXPECT_TRUE(dynamicMesh.IsDynamic());
    dynamicMesh.RemoveObjectUser(log.node);
    dynamicMesh.RemoveIntermediateUser(log);

    Mesh& uploaded = Make();
    SetQuad(uploaded);
    uploaded.UploadMeshData(true);
    EXPECT_FALSE(uploaded.IsReadable());
    EXPECT_EQ(nullptr, uploaded.GetVertexData().GetDataPtr());
    EXPECT_EQ(4u, uploaded.GetVertexCount());
    EXPECT_EQ(0u, uploaded.GetTotalIndexCount());
    EXPECT_EQ(1u, uploaded.GetSubMeshCount());

    Mesh& skinned = Make();
    SetQuad(skinned);
    BoneWeights4 weights[4];
    skinned.SetBoneWeights(weights, 4);
    skinned.UploadMeshData(true);
    EXPECT_NE(nullptr, skinned.GetVertexData().GetDataPtr());
}

TEST_F(MeshTest, SkinInfluencesBoneIndicesAndBounds)
{
    Mesh& mesh = Make();
    SetQuad(mesh);
    BoneWeights4 weights[4] = {};
    weights[0] = {{0.25f, 0.75f, 0, 0}, {1, 0, 0, 0}};
    weights[1] = {{0, 0, 0.5f, 0.5f}, {0, 1, 1, 0}}; // the first two weights sum to 0
    weights[2] = {{1, 0, 0, 0}, {1, 0, 0, 0}};
    weights[3] = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    {
        LogCapture capture;
        EXPECT_FALSE(mesh.SetBoneWeights(weights, 3));
        EXPECT_TRUE(capture.Has("Mesh.boneWeights is out of bounds."));
    }
    ASSERT_TRUE(mesh.SetBoneWeights(weights, 4));
    // Skinned meshes keep positions, normals and tangents in a stream of their own.
    EXPECT_EQ(0x83u & mesh.GetAvailableChannels(), mesh.GetVertexData().GetStream(0).channelMask);
    const BoneWeights2* two = static_cast<const BoneWeights2*>(mesh.GetSkinInfluence(2));
    ASSERT_NE(nullptr, two);
    EXPECT_FLOAT_EQ(0.25f, two[0].weight[0]);
    EXPECT_EQ(1.0f, two[1].weight[0]); // not NaN
    EXPECT_EQ(0.0f, two[1].weight[1]);
    EXPECT_EQ(1, static_cast<const int32_t*>(mesh.GetSkinInfluence(1))[2]);
    EXPECT_EQ(nullptr, mesh.GetSkinInfluence(3));

    EXPECT_TRUE(mesh.GetMaxBoneIndex(2));
    EXPECT_FALSE(mesh.GetMaxBoneIndex(1));
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    poses[1].Get(0, 3) = 10.0f;
    mesh.SetBindposes(poses, 2);
    const dynamic_array<MinMaxAABB>& bounds = mesh.GetCachedBonesBounds();
    ASSERT_EQ(2u, bounds.size());
    // Bone 1 moves vertex 0 (0.75) and vertex 2 (1.0), shifted by 10 in x; bone 0 vertices 0, 1 and 3.
    EXPECT_EQ(Vector3f(10, 0, 0), bounds[1].GetMin());
    EXPECT_EQ(Vector3f(11, 1, 0), bounds[1].GetMax());
    EXPECT_EQ(Vector3f(0, 0, 0), bounds[0].GetMin());
    EXPECT_EQ(Vector3f(1, 1, 0), bounds[0].GetMax());

    weights[3].boneIndex[0] = -1;
    mesh.SetBoneWeights(weights, 4);
    LogCapture capture;
    EXPECT_TRUE(mesh.GetCachedBonesBounds().empty());
    EXPECT_TRUE(capture.Has("Bone index is not within the number of bones."));
}

TEST_F(MeshTest, RecalculateNormalsAndTangents)
{
    Mesh& mesh = Make();
    SetQuad(mesh);
    mesh.RecalculateTangents(); // no normals or texture coordinates: (1, 0, 0, 1)
    float tangents[16];
    ASSERT_TRUE(mesh.GetChannel(7, VertexChannelFormat::Float, 4, tangents));
    EXPECT_EQ(1.0f, tangents[3]);
    mesh.RecalculateNormals();
    Vector3f normals[4];
    ASSERT_TRUE(mesh.GetChannel(1, VertexChannelFormat::Float, 3, normals));
    for (const Vector3f& n : normals)
        EXPECT_EQ(Vector3f(0, 0, 1), n);
    const float uv[8] = {1, 0, 0, 0, 0, 1, 1, 1}; // mirrored in u
    mesh.SetUVs(0, uv, 2, 4);
    mesh.RecalculateTangents();
    ASSERT_TRUE(mesh.GetChannel(7, VertexChannelFormat::Float, 4, tangents));
    EXPECT_NEAR(-1.0f, tangents[0], 1e-6f);
    EXPECT_EQ(-1.0f, tangents[3]);
}

TEST_F(MeshTest, CopyTransformed)
{
    Mesh& source = Make();
    SetQuad(source);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    source.SetNormals(normals, 4);
    const float tangents[16] = {1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1};
    source.SetTangents(tangents, 4);
    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    source.SetColors32(colors, 4);
    // Scale x by 2, z by 4, move by (10, 0, 0).
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2;
    m.Get(2, 2) = 4;
    m.Get(0, 3) = 10;
    Mesh& copy = Make();
    copy.CopyTransformed(source, m);
    ASSERT_EQ(4u, copy.GetVertexCount());
    Vector3f p[4], n[4];
    float t[16];
    ColorRGBA32 c[4];
    copy.ExtractPositions(p);
    ASSERT_TRUE(copy.GetChannel(1, VertexChannelFormat::Float, 3, n));
    ASSERT_TRUE(copy.GetChannel(7, VertexChannelFormat::Float, 4, t));
    copy.ExtractColors32(c);
    EXPECT_EQ(Vector3f(12, 1, 0), p[2]);
    EXPECT_EQ(Vector3f(0, 0, 1), n[0]); // renormalised after the inverse transpose
    EXPECT_EQ(1.0f, t[0]);
    EXPECT_EQ(-1.0f, t[3]);
    EXPECT_EQ(9, c[2].r);
    EXPECT_EQ(6u, copy.GetTotalIndexCount());
}

TEST_F(MeshTest, AJobThreadKeepsReadingItsBlockWhileTheMeshChanges)
{
    Mesh& mesh = Make();
    SetQuad(mesh);
    // The job holds the block and its device record from the main thread; it releases them last.
    MeshRenderingData rendering;
    rendering.Init(mesh, 1, nullptr);
    std::atomic<bool> go{false};
    float sum = 0;
    std::thread job(
        [&]
        {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            const VertexData& data = rendering.sharedData->m_VertexData;
            const float* p = reinterpret_cast<const float*>(data.GetDataPtr());
            for (uint32_t i = 0; i < data.GetVertexCount() * 3; ++i)
                sum += p[i];
            rendering.Release();
        });
    go.store(true, std::memory_order_release);
    const Vector3f moved[4] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    mesh.SetVertices(moved, 4); // copy-on-write: the job's block is not touched
    job.join();
    EXPECT_EQ(4.0f, sum); // the quad's coordinates: 0+0, 1+0, 1+1, 0+1
}

TEST_F(MeshTest, InstancesForOwners)
{
    Mesh& shared = Make();
    shared.SetName("Rock");
    SetQuad(shared);
    shared.SetMeshCompression(3);
    Mesh& owner = Make(); // any object can own
    owner.SetName("Filter");
    Mesh* instance = Mesh::GetInstanceForOwner(&shared, owner);
    m_Meshes.push_back(instance);
    ASSERT_NE(&shared, instance);
    EXPECT_STREQ("Rock Instance", instance->GetName());
    EXPECT_EQ(owner.GetInstanceID(), instance->GetOwnerInstanceID());
    Vector3f positions[4];
    instance->ExtractPositions(positions);
    EXPECT_EQ(Vector3f(1, 1, 0), positions[2]); // copied plain, not through the compressed form
    EXPECT_EQ(instance, Mesh::GetInstanceForOwner(instance, owner));

    // No mesh: a new one named after the owner; outside play mode the leak is reported.
    Mesh::SetWorldPlayingQuery([] { return false; });
    LogCapture capture;
    Mesh* fresh = Mesh::GetInstanceForOwner(nullptr, owner);
    m_Meshes.push_back(fresh);
    Mesh::SetWorldPlayingQuery(nullptr);
    EXPECT_TRUE(capture.Has("Instantiating mesh due to calling MeshFilter.mesh during edit mode."));
    EXPECT_STREQ("Filter", fresh->GetName());
    EXPECT_EQ(0u, fresh->GetVertexCount());
}

TEST_F(MeshTest, OddStridesLeaveFloatsUnalignedAndStillWork)
{
    Mesh& mesh = Make();
    SetQuad(mesh);
    mesh.AddChannel(2, VertexChannelFormat::UNorm8, 3); // 12 + 3 bytes a vertex
    ASSERT_EQ(15u, mesh.GetVertexData().GetStream(0).stride);
    mesh.RecalculateBounds();
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0), mesh.GetBounds().GetCenter());
    mesh.RecalculateNormals();
    Vector3f normals[4];
    ASSERT_TRUE(mesh.GetChannel(1, VertexChannelFormat::Float, 3, normals));
    EXPECT_EQ(Vector3f(0, 0, 1), normals[3]);
}
} // namespace
