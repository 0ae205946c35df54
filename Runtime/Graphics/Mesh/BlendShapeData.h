#pragma once
// A mesh's blend shapes: per-vertex deltas (vertices), frames that each own a run of them (shapes),
// named channels that each own a run of frames (channels), and one full weight per frame. Belongs to
// the mesh, not to its shared geometry.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/TransferFlags.h"

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = 40;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};
static_assert(sizeof(BlendShapeVertex) == 40);

// One frame of a channel.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = 12;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

// One named blend shape; nameHash is the CRC-32 of the name's bytes.
struct MeshBlendShapeChannel
{
    core::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = 16;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    dynamic_array<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;

    static const char* GetTypeString() { return "BlendShapeData"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Align();
        transfer.Transfer(shapes, "shapes");
        transfer.Align();
        transfer.Transfer(channels, "channels");
        transfer.Align();
        transfer.Transfer(fullWeights, "fullWeights");
        transfer.Align();
    }
    void Clear()
    {
        vertices.clear_dealloc();
        shapes.clear_dealloc();
        channels.clear_dealloc();
        fullWeights.clear_dealloc();
    }
};

// Empty when the blend-shape data holds together: frames inside the vertices, channels' frame runs inside
// the frames, one full weight per frame, vertex indices below vertexCount. Otherwise a description of
// the first problem.
const char* FindBlendShapeDataProblem(const BlendShapeData& data, uint32_t vertexCount);

// Appends one frame's sparse entries (vertices whose position, normal or tangent delta is longer than
// 1e-5) to data.vertices and fills the frame record. Normals and tangents may be null.
void BuildBlendShapeFrame(BlendShapeData& data, MeshBlendShape& frame, const Vector3f* deltaVertices,
                          const Vector3f* deltaNormals, const Vector3f* deltaTangents, uint32_t vertexCount);
// Dense arrays (vertexCount entries each) of a frame: zeroed, then its entries scattered by index (normals
// and tangents only when asked for and the frame has them). Entries with an index past the arrays are
// skipped.
void ExpandBlendShapeFrame(Vector3f* vertices, Vector3f* normals, Vector3f* tangents,
                           const dynamic_array<BlendShapeVertex>& entries, const MeshBlendShape& frame, uint32_t vertexCount);
// Name, its CRC-32 and the frame run.
void InitBlendShapeChannel(const char* name, int32_t frameIndex, int32_t frameCount, MeshBlendShapeChannel& channel);
// The channel's name; empty for an index out of range.
const char* GetBlendShapeChannelName(const dynamic_array<MeshBlendShapeChannel>& channels, int index);
// The first channel of that name (byte for byte) or hash; -1 when none.
int FindBlendShapeChannelByName(const dynamic_array<MeshBlendShapeChannel>& channels, const char* name);
int FindBlendShapeChannelByHash(const BlendShapeData& data, uint32_t hash);
