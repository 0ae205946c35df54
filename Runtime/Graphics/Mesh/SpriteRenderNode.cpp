#include "Runtime/Graphics/Mesh/SpriteRenderNode.h"
#include <cstring>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Sprites/Sprite.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kPosition = static_cast<int>(ShaderChannel::Vertex);
constexpr int kNormal = static_cast<int>(ShaderChannel::Normal);
constexpr int kColor = static_cast<int>(ShaderChannel::Color);
constexpr int kUV = static_cast<int>(ShaderChannel::TexCoord0);
constexpr int kTangent = static_cast<int>(ShaderChannel::Tangent);
} // namespace

bool IsSpriteMeshDrawable(const SharedMeshData& mesh)
{
    const VertexData& vertices = mesh.m_VertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    const size_t indexCount = mesh.m_IndexBuffer.size() / 2;
    bool drawable = mesh.m_SubMeshes.size() == 1 && vertexCount > 0 && indexCount > 0 &&
                    vertices.GetDataPtr() != nullptr && mesh.m_IndexFormat == kMeshIndexFormat16;
    if (drawable)
    {
        const ChannelInfo& position = vertices.GetChannel(kPosition);
        drawable =
            position.format == static_cast<uint8_t>(VertexChannelFormat::Float) && position.dimension >= 2;
    }
    for (size_t i = 0; drawable && i < indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, mesh.m_IndexBuffer.data() + i * 2, 2);
        drawable = index < vertexCount;
    }
    if (!drawable)
        WarningString("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.");
    return drawable;
}

bool DrawSpriteMesh(GfxDevice& device, const SharedMeshData& mesh, uint32_t channels,
                    const SpriteDrawParameters& parameters)
{
    if (!IsSpriteMeshDrawable(mesh))
        return false;
    const VertexData& source = mesh.m_VertexData;
    const uint32_t vertexCount = source.GetVertexCount();
    const uint32_t indexCount = static_cast<uint32_t>(mesh.m_IndexBuffer.size() / 2);
    const ShaderChannelMask mask =
        ChannelBit(ShaderChannel::Vertex) | ChannelBit(ShaderChannel::Color) |
        ChannelBit(ShaderChannel::TexCoord0) |
        (channels & (ChannelBit(ShaderChannel::Normal) | ChannelBit(ShaderChannel::Tangent)));
    ChannelInfo layout[kShaderChannelCount] = {};
    const uint32_t stride = BuildSingleStreamChannelLayout(mask, kDefaultChannelFormats, layout);

    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(stride, vertexCount, 2, indexCount, kGfxPrimitiveTriangles, &chunk))
        return false;
    std::memcpy(chunk.indices, mesh.m_IndexBuffer.data(), size_t(indexCount) * 2);

    const ColorRGBA32 color = GetSpriteVertexColor32(parameters.color);
    const float sx = parameters.flipX ? -1.0f : 1.0f, sy = parameters.flipY ? -1.0f : 1.0f;
    const ChannelInfo& position = source.GetChannel(kPosition);
    const bool hasUV = source.HasChannel(kUV) &&
                       source.GetChannel(kUV).format == static_cast<uint8_t>(VertexChannelFormat::Float) &&
                       source.GetChannel(kUV).dimension >= 2;
    const Vector3f normal(0.0f, 0.0f, -1.0f);
    const Vector4f tangent(1.0f, 0.0f, 0.0f, -1.0f);
    uint8_t* out = static_cast<uint8_t*>(chunk.vertices);
    for (uint32_t i = 0; i < vertexCount; ++i, out += stride)
    {
        float p[3] = {0.0f, 0.0f, 0.0f};
        std::memcpy(p, source.GetChannelPointer(kPosition) + size_t(i) * source.GetChannelStride(kPosition),
                    position.dimension >= 3 ? 12 : 8);
        const Vector3f written(p[0] * sx, p[1] * sy, p[2]);
        std::memcpy(out + layout[kPosition].offset, &written, 12);
        std::memcpy(out + layout[kColor].offset, &color, 4);
        float uv[2] = {0.0f, 0.0f};
        if (hasUV)
            std::memcpy(uv, source.GetChannelPointer(kUV) + size_t(i) * source.GetChannelStride(kUV), 8);
        std::memcpy(out + layout[kUV].offset, uv, 8);
        if (layout[kNormal].IsValid())
            std::memcpy(out + layout[kNormal].offset, &normal, 12);
        if (layout[kTangent].IsValid())
            std::memcpy(out + layout[kTangent].offset, &tangent, 16);
    }
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);

    if (parameters.properties != nullptr)
        device.SetShaderProperties(*parameters.properties);
    // The state is set for every interaction: a pass reused from the previous sprite keeps the stencil that
    // sprite set, so an unmasked sprite turns the test off again.
    if (const GfxStencilState* state = GetSpriteMaskStencilState(device, parameters.maskInteraction))
        ApplySpriteMaskStencilState(device, state);
    VertexDeclaration* declaration =
        GetMeshVertexFormatManager().GetMeshVertexFormat(layout)->GetVertexDeclaration(
            device, static_cast<ShaderChannelMask>(channels), nullptr, false);
    vbo.DrawChunk(chunk, channels, declaration, nullptr, 0);
    return true;
}
