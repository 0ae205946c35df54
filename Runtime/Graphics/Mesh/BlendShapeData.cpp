#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Utilities/CRC32.h"

const char* FindBlendShapeDataProblem(const BlendShapeData& data, uint32_t vertexCount)
{
    for (const BlendShapeVertex& vertex : data.vertices)
        if (vertex.index >= vertexCount)
            return "a blend-shape vertex moves a vertex the mesh does not have";
    for (const MeshBlendShape& frame : data.shapes)
        if (uint64_t(frame.firstVertex) + frame.vertexCount > data.vertices.size())
            return "a blend-shape frame lies outside the blend-shape vertices";
    for (const MeshBlendShapeChannel& channel : data.channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) > data.shapes.size())
            return "a blend-shape channel's frames lie outside the frames";
    if (data.fullWeights.size() != data.shapes.size())
        return "blend-shape full weights do not match the frames";
    return nullptr;
}

namespace
{
bool Significant(const Vector3f* deltas, uint32_t i)
{
    return deltas != nullptr && Magnitude(deltas[i]) > 1e-5f;
}
} // namespace

void BuildBlendShapeFrame(BlendShapeData& data, MeshBlendShape& frame, const Vector3f* deltaVertices,
                          const Vector3f* deltaNormals, const Vector3f* deltaTangents, uint32_t vertexCount)
{
    frame.firstVertex = static_cast<uint32_t>(data.vertices.size());
    frame.hasNormals = frame.hasTangents = false;
    data.vertices.reserve(data.vertices.size() + vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const bool normal = Significant(deltaNormals, i);
        const bool tangent = Significant(deltaTangents, i);
        frame.hasNormals = frame.hasNormals || normal;
        frame.hasTangents = frame.hasTangents || tangent;
        if (!normal && !tangent && !Significant(deltaVertices, i))
            continue;
        BlendShapeVertex entry;
        entry.vertex = deltaVertices ? deltaVertices[i] : Vector3f();
        entry.normal = deltaNormals ? deltaNormals[i] : Vector3f();
        entry.tangent = deltaTangents ? deltaTangents[i] : Vector3f();
        entry.index = i;
        data.vertices.push_back(entry);
    }
    frame.vertexCount = static_cast<uint32_t>(data.vertices.size()) - frame.firstVertex;
}

void ExpandBlendShapeFrame(Vector3f* vertices, Vector3f* normals, Vector3f* tangents,
                           const dynamic_array<BlendShapeVertex>& entries, const MeshBlendShape& frame, uint32_t vertexCount)
{
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        if (vertices)
            vertices[i] = Vector3f();
        if (normals)
            normals[i] = Vector3f();
        if (tangents)
            tangents[i] = Vector3f();
    }
    for (uint32_t k = 0; k < frame.vertexCount && size_t(frame.firstVertex) + k < entries.size(); ++k)
    {
        const BlendShapeVertex& entry = entries[frame.firstVertex + k];
        if (entry.index >= vertexCount)
            continue;
        if (vertices)
            vertices[entry.index] = entry.vertex;
        if (normals && frame.hasNormals)
            normals[entry.index] = entry.normal;
        if (tangents && frame.hasTangents)
            tangents[entry.index] = entry.tangent;
    }
}

void InitBlendShapeChannel(const char* name, int32_t frameIndex, int32_t frameCount, MeshBlendShapeChannel& channel)
{
    channel.name = name != nullptr ? name : "";
    channel.nameHash = CRC32Compute(channel.name.c_str(), channel.name.size());
    channel.frameIndex = frameIndex;
    channel.frameCount = frameCount;
}

const char* GetBlendShapeChannelName(const dynamic_array<MeshBlendShapeChannel>& channels, int index)
{
    return index >= 0 && size_t(index) < channels.size() ? channels[index].name.c_str() : "";
}

int FindBlendShapeChannelByName(const dynamic_array<MeshBlendShapeChannel>& channels, const char* name)
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int FindBlendShapeChannelByHash(const BlendShapeData& data, uint32_t hash)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (data.channels[i].nameHash == hash)
            return static_cast<int>(i);
    return -1;
}
