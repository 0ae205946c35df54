// Meshes through the data writer and back through the real persistent manager: plain, compressed,
// big-endian and legacy layouts, and stored data that does not hold up.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <zlib.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/CommandOutput.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"
#include "Tools/DataWriter/Mesh/MeshDataWriter.h"

namespace
{
class MeshStoredFormTest : public StoredObjectTest
{
  protected:
    MeshStoredFormTest() : StoredObjectTest("mesh") {}

    // A mesh with every kind of data: 5 vertices with positions, normals, colours, two texture
    // coordinate channels (the second 3-dimensional) and tangents, two submeshes, bone weights and
    // bind poses.
    Mesh* MakeFullMesh()
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetName("full");
        const Vector3f positions[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 2, -1}};
        mesh->SetVertices(positions, 5);
        Vector3f normals[5];
        float tangents[20], uv0[10], uv1[15];
        ColorRGBA32 colors[5];
        for (int v = 0; v < 5; ++v)
        {
            const float a = 0.4f * v;
            normals[v] = Vector3f(std::sin(a) * 0.6f, std::cos(a) * 0.6f, v % 2 ? 0.8f : -0.8f);
            const float t[4] = {std::cos(a) * 0.8f, -std::sin(a) * 0.8f, v % 2 ? -0.6f : 0.6f,
                                v % 2 ? 1.0f : -1.0f};
            std::copy(t, t + 4, tangents + v * 4);
            uv0[v * 2] = 0.25f * v;
            uv0[v * 2 + 1] = 1 - 0.25f * v;
            for (int i = 0; i < 3; ++i)
                uv1[v * 3 + i] = float(v + i);
            colors[v] = ColorRGBA32(uint8_t(50 * v), 10, 200, 255);
        }
        mesh->SetNormals(normals, 5);
        mesh->SetTangents(tangents, 5);
        mesh->SetUVs(0, uv0, 2, 5);
        mesh->SetUVs(1, uv1, 3, 5);
        mesh->SetColors32(colors, 5);
        mesh->SetSubMeshCount(2, false);
        const uint32_t first[6] = {0, 1, 2, 0, 2, 3};
        const uint32_t second[3] = {2, 3, 4};
        mesh->SetIndices(first, 6, 0, kMeshTopologyTriangles, 0);
        mesh->SetIndices(second, 3, 1, kMeshTopologyTriangles, 0);
        BoneWeights4 weights[5];
        const float table[5][4] = {
            {0.5f, 0.5f, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0.7f, 0.3f, 0, 0}};
        for (int v = 0; v < 5; ++v)
            for (int i = 0; i < 4; ++i)
            {
                weights[v].weight[i] = table[v][i];
                weights[v].boneIndex[i] = (v + i) % 3;
            }
        mesh->SetBoneWeights(weights, 5);
        Matrix4x4f poses[3];
        for (Matrix4x4f& pose : poses)
            pose.SetIdentity();
        poses[1].Get(0, 3) = 2.0f;
        mesh->SetBindposes(poses, 3);
        mesh->RecalculateBounds();
        return mesh;
    }

    // Writes the mesh into a file of the folder in the byte order asked (letting alter edit its stored
    // tree and data), deletes it and loads it back through the persistent manager.
    Mesh* RoundTripMesh(Mesh* mesh, bool bigEndian,
                        const std::function<void(TypeTreeDocument&)>& alter = nullptr, bool typeTrees = true)
    {
        const std::string path =
            m_Folder + "/mesh" + std::to_string(++m_Files) + (bigEndian ? "-be" : "") + ".assets";
        SerializedFileWriteOptions options;
        options.bigEndian = bigEndian;
        options.typeTrees = typeTrees;
        if (alter)
            options.alterObject = [&alter](Object&, TypeTreeDocument& document) { alter(document); };
        SerializedFileWriter writer(m_Session, path.c_str(), options);
        writer.AddObject(*mesh, 1);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        Object::DeleteObject(mesh);
        return ObjectDynamicCast<Mesh>(
            Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), 1)));
    }

    static std::vector<uint8_t> VertexBytes(const Mesh& mesh)
    {
        const VertexData& data = mesh.GetVertexData();
        return std::vector<uint8_t>(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    }
    static std::vector<uint32_t> AllIndices(const Mesh& mesh)
    {
        std::vector<uint32_t> all;
        for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
        {
            dynamic_array<uint32_t> out(kMemTempAlloc);
            mesh.GetIndices(out, s, true);
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    }
    int m_Files = 0;
};

TEST_F(MeshStoredFormTest, PlainRoundTripKeepsEveryByte)
{
    for (bool bigEndian : {false, true})
    {
        Mesh* mesh = MakeFullMesh();
        const std::vector<uint8_t> bytes = VertexBytes(*mesh);
        const std::vector<uint32_t> indices = AllIndices(*mesh);
        const AABB bounds = mesh->GetBounds();
        Mesh* loaded = RoundTripMesh(mesh, bigEndian);
        ASSERT_NE(nullptr, loaded) << bigEndian;
        EXPECT_STREQ("full", loaded->GetName());
        EXPECT_EQ(bytes, VertexBytes(*loaded)) << bigEndian;
        EXPECT_EQ(indices, AllIndices(*loaded));
        EXPECT_EQ(2u, loaded->GetSubMeshCount());
        EXPECT_EQ(5u, loaded->GetBoneWeightCount());
        EXPECT_EQ(2.0f, loaded->GetSharedMeshData().m_BindPose[1].Get(0, 3));
        EXPECT_EQ(bounds.GetCenter(), loaded->GetBounds().GetCenter());
        EXPECT_EQ(bounds.GetExtent(), loaded->GetBounds().GetExtent());
    }
}

TEST_F(MeshStoredFormTest, StreamedReadOfFilesWithoutTypeTrees)
{
    for (int level : {0, 2})
    {
        Mesh* mesh = MakeFullMesh();
        mesh->SetMeshCompression(static_cast<uint8_t>(level));
        const std::vector<uint8_t> bytes = VertexBytes(*mesh);
        const std::vector<uint32_t> indices = AllIndices(*mesh);
        Mesh* loaded = RoundTripMesh(mesh, false, nullptr, false);
        ASSERT_NE(nullptr, loaded) << level;
        EXPECT_EQ(indices, AllIndices(*loaded)) << level;
        EXPECT_EQ(5u, loaded->GetVertexCount()) << level;
        if (level == 0)
        {
            EXPECT_EQ(bytes, VertexBytes(*loaded));
        }
    }
}

TEST_F(MeshStoredFormTest, CompressedRoundTripWithinItsBitSizes)
{
    for (bool bigEndian : {false, true})
    {
        Mesh* mesh = MakeFullMesh();
        mesh->SetMeshCompression(2);
        std::vector<Vector3f> positions(5), normals(5);
        std::vector<float> tangents(20), uv1(15);
        mesh->ExtractPositions(positions.data());
        mesh->GetChannel(1, VertexChannelFormat::Float, 3, normals.data());
        mesh->GetChannel(7, VertexChannelFormat::Float, 4, tangents.data());
        mesh->GetChannel(4, VertexChannelFormat::Float, 3, uv1.data());
        const std::vector<uint32_t> indices = AllIndices(*mesh);
        Mesh* loaded = RoundTripMesh(mesh, bigEndian);
        ASSERT_NE(nullptr, loaded);
        ASSERT_EQ(5u, loaded->GetVertexCount());
        EXPECT_EQ(indices, AllIndices(*loaded));
        EXPECT_EQ(2, loaded->GetMeshCompression());
        std::vector<Vector3f> gotPositions(5), gotNormals(5);
        std::vector<float> gotTangents(20), gotUV1(15);
        loaded->ExtractPositions(gotPositions.data());
        ASSERT_TRUE(loaded->GetChannel(1, VertexChannelFormat::Float, 3, gotNormals.data()));
        ASSERT_TRUE(loaded->GetChannel(7, VertexChannelFormat::Float, 4, gotTangents.data()));
        ASSERT_TRUE(loaded->GetChannel(4, VertexChannelFormat::Float, 3, gotUV1.data()));
        EXPECT_EQ(3, loaded->GetVertexData().GetChannel(4).dimension);
        for (int v = 0; v < 5; ++v)
        {
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(positions[v][i], gotPositions[v][i],
                            3.0f / 65535 + 1e-6f); // 16 bits over a range of 3
                EXPECT_NEAR(normals[v][i], gotNormals[v][i], 0.02f);
                EXPECT_NEAR(uv1[v * 3 + i], gotUV1[v * 3 + i], 1e-3f);
            }
            EXPECT_EQ(tangents[v * 4 + 3], gotTangents[v * 4 + 3]);
        }
        // Weights in 31sts: 0.5/0.5 -> 15, 16; quarters -> 7, 7, 7 and an implied 10; all zero -> 31 on
        // the first bone; 1, 0, 0, 0 -> 31.
        const dynamic_array<BoneWeights4>& skin = loaded->GetSharedMeshData().m_Skin;
        ASSERT_EQ(5u, skin.size());
        EXPECT_FLOAT_EQ(15 / 31.0f, skin[0].weight[0]);
        EXPECT_FLOAT_EQ(16 / 31.0f, skin[0].weight[1]);
        EXPECT_EQ(0.0f, skin[0].weight[2]);
        EXPECT_FLOAT_EQ(10 / 31.0f, skin[1].weight[3]);
        EXPECT_EQ(1, skin[1].boneIndex[3]); // bone indices (v + i) % 3
        EXPECT_EQ(1.0f, skin[2].weight[0]);
        EXPECT_EQ(1.0f, skin[3].weight[0]);
        EXPECT_EQ(0.0f, skin[3].weight[1]);
        EXPECT_EQ(static_cast<uint8_t>(VertexChannelFormat::Color),
                  loaded->GetVertexData().GetChannel(2).format);
    }
}

TEST_F(MeshStoredFormTest, StoredDataThatDoesNotHoldUpLoadsEmpty)
{
    struct Case
    {
        const char* what;
        std::function<void(TypeTreeDocument&)> alter;
        const char* message;
    };
    const auto setU32 = [](TypeTreeDocument::Value* value, uint32_t v)
    {
        ASSERT_NE(nullptr, value);
        value->bytes.assign(reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    };
    const Case cases[] = {
        {"format beyond the table",
         [](TypeTreeDocument& d)
         {
             TypeTreeDocument::Value* channels = d.FindValue("m_VertexData/m_Channels/Array");
             ASSERT_NE(nullptr, channels);
             channels->children[0].children[2].bytes[0] = 13;
         },
         "vertex channel 0 has an invalid stream, format or dimension"},
        {"dimension 5",
         [](TypeTreeDocument& d)
         { d.FindValue("m_VertexData/m_Channels/Array")->children[1].children[3].bytes[0] = 5; },
         "vertex channel 1 has an invalid"},
        {"more vertices than bytes",
         [&](TypeTreeDocument& d) { setU32(d.FindValue("m_VertexData/m_VertexCount"), 1000); },
         "does not cover its layout"},
        {"indices past the vertices",
         [&](TypeTreeDocument& d) { setU32(d.FindValue("m_VertexData/m_VertexCount"), 4); },
         "submesh 1 references vertex 4 of 4"},
        {"submesh past the index buffer",
         [&](TypeTreeDocument& d)
         { setU32(&d.FindValue("m_SubMeshes/Array")->children[1].children[1], 100); },
         "submesh 1 lies outside the index buffer"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        Mesh* loaded = RoundTripMesh(MakeFullMesh(), false, c.alter);
        ASSERT_NE(nullptr, loaded) << c.what;
        EXPECT_TRUE(capture.Has(c.message, kLogModeError)) << c.what << ": " << capture.Messages();
        EXPECT_TRUE(capture.Has("Mesh 'full'")) << c.what;
        EXPECT_EQ(0u, loaded->GetVertexCount()) << c.what;
        EXPECT_EQ(0u, loaded->GetTotalIndexCount()) << c.what;
        EXPECT_EQ(0u, loaded->GetBoneWeightCount()) << c.what;
    }
}

TEST_F(MeshStoredFormTest, OlderSubMeshTopologyFromIsTriStrip)
{
    for (int isTriStrip : {5, 0})
    {
        Mesh* loaded =
            RoundTripMesh(MakeFullMesh(), false,
                          [&](TypeTreeDocument& d)
                          {
                              EXPECT_TRUE(d.SetVersion("m_SubMeshes/Array/data", 1));
                              EXPECT_TRUE(d.RemoveField("m_SubMeshes/Array/data/topology"));
                              EXPECT_TRUE(d.AddPrimitiveField("m_SubMeshes/Array/data", 2, "isTriStrip",
                                                              "unsigned int", isTriStrip));
                          });
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(isTriStrip ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles,
                  loaded->GetSubMesh(0).topology);
    }
}

// Writes the seed corpus of the mesh fuzz entry (run with --gtest_also_run_disabled_tests and
// VELMO_MESH_CORPUS set to the corpus folder).
TEST(MeshFuzzCorpus, DISABLED_Write)
{
    const char* folder = std::getenv("VELMO_MESH_CORPUS");
    ASSERT_NE(folder, nullptr);
    std::vector<std::string> paths;
    EXPECT_TRUE(WriteMeshFuzzCorpus(folder, paths));
}

std::string ReferenceScript()
{
    std::string script = __FILE__;
    return script.substr(0, script.find_last_of('/')) + "/Reference/mesh_record.py";
}

// The Python reference's summary of a record: "key value" lines.
std::map<std::string, std::string> ReadWithReference(const std::string& file)
{
    bool ok = false;
    std::istringstream lines(CommandOutput("python3 " + ReferenceScript() + " read " + file, &ok));
    EXPECT_TRUE(ok);
    std::map<std::string, std::string> out;
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            out[line.substr(0, space)] = line.substr(space + 1);
    }
    return out;
}

std::string Crc(const void* data, size_t size)
{
    return std::to_string(crc32(0, static_cast<const Bytef*>(data), uInt(size)));
}

TEST_F(MeshStoredFormTest, WrittenRecordsMatchTheFieldTables)
{
    for (int level : {0, 2})
    {
        Mesh* mesh = MakeFullMesh();
        mesh->SetMeshCompression(static_cast<uint8_t>(level));
        TypeTreeDocument document;
        ReadStoredDocument(*mesh, document);
        TypeTree tree;
        dynamic_array<uint8_t> record(kMemTempAlloc);
        ASSERT_TRUE(document.Save(tree, record, false));
        const std::string file = m_Folder + "/record" + std::to_string(level) + ".bin";
        FILE* out = fopen(file.c_str(), "wb");
        ASSERT_NE(nullptr, out);
        fwrite(record.data(), 1, record.size(), out);
        fclose(out);

        std::map<std::string, std::string> r = ReadWithReference(file);
        SCOPED_TRACE(level);
        EXPECT_EQ(r["readEnd"], r["size"]);
        EXPECT_EQ("full", r["name"]);
        EXPECT_EQ("2", r["submeshes"]);
        EXPECT_EQ("12 3 0 0 2 3", r["submesh1"]);
        EXPECT_EQ("3", r["bindposes"]);
        EXPECT_EQ("2.0", r["bindpose1_e03"]);
        EXPECT_EQ("0", r["indexFormat"]);
        const VertexData& data = mesh->GetVertexData();
        std::string channels;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& info = data.GetChannel(c);
            channels += (c ? " " : "") + std::to_string(info.stream) + "," + std::to_string(info.offset) +
                        "," + std::to_string(info.format) + "," + std::to_string(info.dimension);
        }
        if (level == 0)
        {
            const dynamic_array<uint8_t>& indices = mesh->GetSharedMeshData().m_IndexBuffer;
            EXPECT_EQ("18", r["indexBytes"]);
            EXPECT_EQ(Crc(indices.data(), indices.size()), r["indexCrc"]);
            EXPECT_EQ("5", r["skin"]);
            EXPECT_EQ(std::to_string(data.GetChannelMask()), r["channelMask"]);
            EXPECT_EQ("5", r["vertexCount"]);
            EXPECT_EQ(channels, r["channels"]);
            EXPECT_EQ(std::to_string(data.GetDataSize()), r["dataBytes"]);
            EXPECT_EQ(Crc(data.GetDataPtr(), data.GetDataSize()), r["dataCrc"]);
            EXPECT_EQ("0", r["compressedVertices"]);
        }
        else
        {
            EXPECT_EQ("0", r["indexBytes"]);
            EXPECT_EQ("0", r["skin"]);
            EXPECT_EQ("0", r["dataBytes"]);
            EXPECT_EQ("15", r["compressedVertices"]);
            EXPECT_EQ("9", r["compressedTriangles"]);
            EXPECT_EQ(std::to_string(0x65), r["uvInfo"]);
        }
        Object::DeleteObject(mesh);
    }
}

TEST_F(MeshStoredFormTest, RecordsWrittenByTheReferenceLoad)
{
    const std::string file = m_Folder + "/python-triangle.bin";
    bool ok = false;
    CommandOutput("python3 " + ReferenceScript() + " write " + file, &ok);
    ASSERT_TRUE(ok);
    std::vector<uint8_t> bytes;
    {
        FILE* in = fopen(file.c_str(), "rb");
        ASSERT_NE(nullptr, in);
        uint8_t buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), in)) != 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        fclose(in);
    }
    // The stored tree is the writer's; the data are the reference's bytes.
    Mesh* loaded = RoundTripMesh(NewObject<Mesh>(), false,
                                 [&](TypeTreeDocument& document)
                                 {
                                     TypeTree tree;
                                     dynamic_array<uint8_t> current(kMemTempAlloc);
                                     ASSERT_TRUE(document.Save(tree, current, false));
                                     ASSERT_TRUE(document.Load(tree, bytes.data(), bytes.size(), false));
                                 });
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("pyTriangle", loaded->GetName());
    ASSERT_EQ(3u, loaded->GetVertexCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), AllIndices(*loaded));
    Vector3f positions[3];
    loaded->ExtractPositions(positions);
    EXPECT_EQ(Vector3f(0, 1, 0), positions[2]);
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0), loaded->GetBounds().GetCenter());
}
} // namespace
