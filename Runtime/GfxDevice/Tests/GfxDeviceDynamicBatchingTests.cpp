// Dynamic batching of the base device: meshes transformed into one chunk and drawn once.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"

namespace
{
// The device buffer with the given stride and target that the dynamic vertex buffer uploaded into.
const GfxRecordingBuffer* FindBuffer(GfxDeviceRecording& device, uint32_t target, uint32_t stride)
{
    for (GfxBuffer* buffer = device.GetBufferList().First(); buffer != nullptr;
         buffer = device.GetBufferList().Next(buffer))
        if (buffer->GetDesc().target == target && buffer->GetDesc().stride == stride)
            return static_cast<const GfxRecordingBuffer*>(buffer);
    return nullptr;
}

TEST(GfxDynamicBatching, QuadMeshesBecomeOneTriangleDraw)
{
    GfxDeviceRecording device;
    // Position and normal (24 bytes): a unit quad facing +z.
    const float vertices[4][6] = {
        {0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 1}};
    const uint16_t quad[4] = {0, 1, 3, 2};
    GfxVertexDataDescription mesh;
    mesh.vertices = vertices;
    mesh.dataSize = sizeof(vertices);
    mesh.stride = 24;
    mesh.normalOffset = 12;
    Matrix4x4f moved;
    moved.SetIdentity();
    moved[12] = 5.0f;
    Matrix4x4f turned; // 90 degrees about y: +z normals become +x
    turned.SetIdentity();
    turned[0] = 0.0f;
    turned[2] = -1.0f;
    turned[8] = 1.0f;
    turned[10] = 0.0f;
    device.BeginDynamicBatching(3, 0, 24, nullptr, 8, 8, kGfxPrimitiveQuads);
    device.DynamicBatchMesh(moved, mesh, 0, 4, quad, 4, 3, 0);
    device.DynamicBatchMesh(turned, mesh, 0, 4, quad, 4, 3, 0);
    // A mesh of another stride does not fit the batch.
    GfxVertexDataDescription other = mesh;
    other.stride = 12;
    device.DynamicBatchMesh(moved, other, 0, 4, quad, 4, 3, 0);
    device.EndDynamicBatching(0);

    EXPECT_EQ(1u, device.GetFrameStats().dynamicBatches);
    EXPECT_EQ(2u, device.GetFrameStats().dynamicBatchedMeshes);
    EXPECT_EQ(4u, device.GetFrameStats().triangles);
    EXPECT_TRUE(device.GetWorldMatrix().IsIdentity());

    const GfxRecordingBuffer* indices = FindBuffer(device, kGfxBufferTargetIndex, 2);
    ASSERT_NE(nullptr, indices);
    const uint16_t expected[12] = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};
    EXPECT_EQ(0, memcmp(expected, indices->bytes.data(), sizeof(expected)));
    const GfxRecordingBuffer* batched = FindBuffer(device, kGfxBufferTargetVertex, 24);
    ASSERT_NE(nullptr, batched);
    float out[8][6];
    memcpy(out, batched->bytes.data(), sizeof(out));
    EXPECT_FLOAT_EQ(6.0f, out[3][0]);  // (1, 1, 0) moved by 5 in x
    EXPECT_FLOAT_EQ(1.0f, out[3][5]);  // the normal keeps +z
    EXPECT_FLOAT_EQ(-1.0f, out[5][2]); // (1, 0, 0) turned: z = -1
    EXPECT_FLOAT_EQ(1.0f, out[5][3]);  // the normal turned to +x
}

TEST(GfxDynamicBatching, StripsAreJoinedByDegenerateTriangles)
{
    GfxDeviceRecording device;
    const float vertices[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint16_t strip[3] = {0, 1, 2};
    GfxVertexDataDescription mesh;
    mesh.vertices = vertices;
    mesh.dataSize = sizeof(vertices);
    mesh.stride = 12;
    Matrix4x4f identity;
    identity.SetIdentity();
    device.BeginDynamicBatching(1, 0, 12, nullptr, 6, 20, kGfxPrimitiveTriangleStrip);
    device.DynamicBatchMesh(identity, mesh, 0, 3, strip, 3, 1, 0);
    device.DynamicBatchMesh(identity, mesh, 0, 3, strip, 3, 1, 0);
    device.EndDynamicBatching(0);
    const GfxRecordingBuffer* indices = FindBuffer(device, kGfxBufferTargetIndex, 2);
    ASSERT_NE(nullptr, indices);
    // An odd strip repeats its last index; the next strip starts with the previous last and its own first.
    const uint16_t expected[10] = {0, 1, 2, 2, 2, 3, 3, 4, 5, 5};
    ASSERT_LE(sizeof(expected), indices->bytes.size());
    EXPECT_EQ(0, memcmp(expected, indices->bytes.data(), sizeof(expected)));
}
} // namespace
