#include <gtest/gtest.h>
#include <zlib.h>
#include "Runtime/Graphics/Mesh/BlendShapeData.h"

TEST(BlendShapeData, FramesBuildSparseAndExpandDense)
{
    BlendShapeData data;
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0.000001f}, {0, 0, 0}};
    const Vector3f normals[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0.5f, 0}};
    MeshBlendShape frame;
    BuildBlendShapeFrame(data, frame, positions, normals, nullptr, 4);
    EXPECT_EQ(0u, frame.firstVertex);
    EXPECT_EQ(2u, frame.vertexCount); // vertex 1 moves, vertex 3's normal moves
    EXPECT_TRUE(frame.hasNormals);
    EXPECT_FALSE(frame.hasTangents);
    EXPECT_EQ(3u, data.vertices[1].index);

    MeshBlendShape quiet;
    const Vector3f tiny[4] = {{0.00001f, 0, 0}, {}, {}, {}};
    BuildBlendShapeFrame(data, quiet, tiny, nullptr, nullptr, 4);
    EXPECT_EQ(0u, quiet.vertexCount);
    EXPECT_FALSE(quiet.hasNormals);

    Vector3f outPositions[4], outNormals[4], outTangents[4];
    outTangents[3] = Vector3f(9, 9, 9);
    ExpandBlendShapeFrame(outPositions, outNormals, outTangents, data.vertices, frame, 4);
    EXPECT_EQ(Vector3f(1, 0, 0), outPositions[1]);
    EXPECT_EQ(Vector3f(0, 0.5f, 0), outNormals[3]);
    EXPECT_EQ(Vector3f(0, 0, 0), outTangents[3]); // zeroed; the frame has no tangents
}

TEST(BlendShapeData, ChannelsByNameAndHash)
{
    BlendShapeData data;
    data.channels.resize_initialized(2);
    InitBlendShapeChannel("Smile", 0, 1, data.channels[0]);
    InitBlendShapeChannel("Frown", 1, 2, data.channels[1]);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>("Frown"), 5), data.channels[1].nameHash);
    EXPECT_EQ(1, FindBlendShapeChannelByName(data.channels, "Frown"));
    EXPECT_EQ(-1, FindBlendShapeChannelByName(data.channels, "frown"));
    EXPECT_EQ(0, FindBlendShapeChannelByHash(data, data.channels[0].nameHash));
    EXPECT_EQ(-1, FindBlendShapeChannelByHash(data, 1234));
    EXPECT_STREQ("Smile", GetBlendShapeChannelName(data.channels, 0));
    EXPECT_STREQ("", GetBlendShapeChannelName(data.channels, -1));
    EXPECT_STREQ("", GetBlendShapeChannelName(data.channels, 2));
    data.Clear();
    EXPECT_TRUE(data.channels.empty());
}
