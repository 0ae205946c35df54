#include "Runtime/Graphics/Mesh/BlendShapeData.h"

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
