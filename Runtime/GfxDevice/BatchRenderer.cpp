#include "Runtime/GfxDevice/BatchRenderer.h"
#include <algorithm>
#include <bit>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kHullStage = 2;
constexpr int kDomainStage = 3;
constexpr uint32_t kChannelGapBits = 0x7Cu; // channels 2 to 6

bool IsMeshRenderer(const RenderNode& node)
{
    return node.rendererType == 1 || node.rendererType >= 11;
}

int32_t ClampSubMesh(const RenderableMesh& mesh, int32_t subMesh)
{
    return std::clamp(subMesh, 0, mesh.GetSubMeshCount() - 1);
}

bool SameBuffers(const GfxMeshDrawBuffers& a, const GfxMeshDrawBuffers& b)
{
    if (a.indexBuffer != b.indexBuffer || a.streamCount != b.streamCount ||
        a.vertexDeclaration != b.vertexDeclaration)
        return false;
    for (int32_t i = 0; i < a.streamCount; ++i)
        if (a.streams[i].buffer != b.streams[i].buffer || a.streams[i].stride != b.streams[i].stride)
            return false;
    return true;
}

// Indices a sub-mesh adds to a batch: a strip after another needs three more (two joins, one for winding).
uint32_t BatchedIndexCount(const MeshSubMesh& subMesh, bool first)
{
    if (subMesh.topology != kGfxPrimitiveTriangleStrip)
        return subMesh.indexCount;
    return subMesh.indexCount + (first ? 1 : 3);
}

void DrawSingle(RenderNodeQueue& queue, const BatchItem& item, uint32_t channels)
{
    const RenderNode& node = queue.Get(item.node);
    queue.GetDevice().SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.drawOne != nullptr)
        node.drawOne(queue, item.node, channels, item.subMesh);
}

// The run drawn instanced through the pass's layout; each node's mesh gives its draw data.
struct InstancedRun
{
    RenderNodeQueue* queue;
    const BatchItem* items;
    uint32_t channels;
};

void DrawInstancedRun(RenderNodeQueue& queue, const BatchItem* items, uint32_t count, uint32_t channels,
                      const InstancingLayout& layout)
{
    std::vector<InstancedDrawNode> nodes(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.Get(items[i].node);
        InstancedDrawNode& out = nodes[i];
        out.fill.worldMatrix = &node.worldMatrix;
        out.fill.lodFade = node.lodFade;
        std::copy(node.spriteColor, node.spriteColor + 4, out.fill.spriteColor);
        out.fill.spriteFlipX = node.spriteFlip[0];
        out.fill.spriteFlipY = node.spriteFlip[1];
        out.fill.sheet = node.propertySheet;
        out.fill.propertyBlockKey = node.propertyBlockKey;
        out.fill.instanceID = node.instanceID;
        out.meshKey = node.meshKey;
        out.subMesh = items[i].subMesh;
        out.transformType = node.transformType;
    }
    InstancedRun run{&queue, items, channels};
    InstancedDrawCallbacks callbacks;
    callbacks.user = &run;
    callbacks.getDrawData = [](void* user, uint32_t index, int32_t subMesh, GfxMeshDrawBuffers& out)
    {
        const InstancedRun& r = *static_cast<InstancedRun*>(user);
        const RenderableMesh* mesh = r.queue->Get(r.items[index].node).drawData.mesh;
        return mesh != nullptr && mesh->GetDrawBuffers(r.channels, subMesh, out);
    };
    callbacks.addFence = [](void* user, JobFence& fence) { static_cast<InstancedRun*>(user)->queue->AddFence(fence); };
    DrawInstancedRenderNodes(queue.GetDevice(), layout, nodes.data(), count, channels, callbacks);
}

// The meshes of items[0..count) transformed into one dynamic batch with the first mesh's layout.
void DrawDynamicBatch(RenderNodeQueue& queue, const BatchItem* items, uint32_t count, uint32_t channels,
                      const GfxMeshDrawBuffers& buffers)
{
    GfxDevice& device = queue.GetDevice();
    const RenderableMesh& first = *queue.Get(items[0].node).drawData.mesh;
    GfxVertexDataDescription layout;
    first.GetVertexData(layout);
    const int32_t topology = first.GetSubMeshes()[ClampSubMesh(first, items[0].subMesh)].topology;
    uint64_t vertices = 0, indices = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderableMesh& mesh = *queue.Get(items[i].node).drawData.mesh;
        if (mesh.GetSubMeshCount() == 0)
            continue;
        const MeshSubMesh& subMesh = mesh.GetSubMeshes()[ClampSubMesh(mesh, items[i].subMesh)];
        vertices += subMesh.vertexCount;
        indices += BatchedIndexCount(subMesh, i == 0);
    }
    if (vertices == 0 || indices == 0)
        return;
    device.BeginDynamicBatching(channels, 0, layout.stride, buffers.vertexDeclaration, vertices, indices, topology);
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.Get(items[i].node);
        const RenderableMesh& mesh = *node.drawData.mesh;
        GfxVertexDataDescription data;
        if (mesh.GetSubMeshCount() == 0 || !mesh.GetVertexData(data) || mesh.GetIndexData() == nullptr)
            continue;
        const MeshSubMesh& subMesh = mesh.GetSubMeshes()[ClampSubMesh(mesh, items[i].subMesh)];
        // Bit 4: the node mirrors.
        const uint32_t flags = channels | ((node.transformType & kGfxTransformMirrored) != 0 ? 0x10u : 0u);
        device.DynamicBatchMesh(node.worldMatrix, data, subMesh.firstVertex, subMesh.vertexCount,
                                mesh.GetIndexData() + subMesh.firstIndexByte / 2, subMesh.indexCount, flags,
                                0xFFFFFFFFu);
    }
    device.EndDynamicBatching(0);
}

// The number of items from start that one static-batch draw takes (at least 1).
uint32_t StaticGroupLength(RenderNodeQueue& queue, const BatchItem* items, uint32_t start, uint32_t count,
                           uint32_t channels, const GfxMeshDrawBuffers& buffers)
{
    const RenderNode& head = queue.Get(items[start].node);
    const RenderableMesh& headMesh = *head.drawData.mesh;
    const int32_t topology = headMesh.GetSubMeshes()[ClampSubMesh(headMesh, items[start].subMesh)].topology;
    uint32_t indices = BatchedIndexCount(headMesh.GetSubMeshes()[ClampSubMesh(headMesh, items[start].subMesh)], true);
    uint32_t end = start + 1;
    for (; end < count; ++end)
    {
        const RenderNode& node = queue.Get(items[end].node);
        const RenderableMesh* mesh = node.drawData.mesh;
        if (!node.staticBatch || node.staticBatchID != head.staticBatchID || mesh == nullptr ||
            mesh->GetSubMeshCount() == 0)
            break;
        const MeshSubMesh& subMesh = mesh->GetSubMeshes()[ClampSubMesh(*mesh, items[end].subMesh)];
        GfxMeshDrawBuffers other;
        if (subMesh.topology != topology || !mesh->GetDrawBuffers(channels, items[end].subMesh, other) ||
            !SameBuffers(other, buffers) ||
            ((mesh->GetChannelMask() ^ headMesh.GetChannelMask()) & channels) != 0)
            break;
        indices += BatchedIndexCount(subMesh, false);
        if (indices > kStaticBatchMaxIndices)
            break;
    }
    return end - start;
}

// The number of items from start that one dynamic batch takes (1: draw the node alone).
uint32_t DynamicGroupLength(RenderNodeQueue& queue, const BatchItem* items, uint32_t start, uint32_t count,
                            uint32_t channels, uint32_t gapFilled)
{
    const RenderableMesh& headMesh = *queue.Get(items[start].node).drawData.mesh;
    const MeshSubMesh& headSub = headMesh.GetSubMeshes()[ClampSubMesh(headMesh, items[start].subMesh)];
    GfxVertexDataDescription headLayout;
    headMesh.GetVertexData(headLayout);
    uint32_t vertices = headSub.vertexCount;
    uint32_t indices = BatchedIndexCount(headSub, true);
    uint32_t end = start + 1;
    for (; end < count; ++end)
    {
        const RenderNode& node = queue.Get(items[end].node);
        const RenderableMesh* mesh = node.drawData.mesh;
        if (node.staticBatch || (node.flags & kRenderNodeNoDynamicBatching) != 0 || !IsMeshRenderer(node) ||
            mesh == nullptr || node.drawData.additionalStreams != nullptr)
            break;
        // A mesh without sub-meshes joins and adds nothing.
        if (mesh->GetSubMeshCount() == 0)
            continue;
        const MeshSubMesh& subMesh = mesh->GetSubMeshes()[ClampSubMesh(*mesh, items[end].subMesh)];
        GfxVertexDataDescription layout;
        GfxMeshDrawBuffers buffers;
        if (subMesh.topology != headSub.topology ||
            !CanDynamicBatchMesh(*mesh, channels, subMesh.vertexCount, subMesh.baseVertex) ||
            vertices + subMesh.vertexCount > kDynamicBatchMaxVertices ||
            indices + BatchedIndexCount(subMesh, false) > kDynamicBatchMaxIndices ||
            !mesh->GetDrawBuffers(channels, items[end].subMesh, buffers) ||
            !HasSameChannelFormats(*mesh, channels, headMesh) ||
            (gapFilled & mesh->GetChannelMask()) != (gapFilled & headMesh.GetChannelMask()) ||
            !mesh->GetVertexData(layout) || layout.stride != headLayout.stride)
            break;
        vertices += subMesh.vertexCount;
        indices += BatchedIndexCount(subMesh, false);
    }
    return end - start;
}
} // namespace

uint32_t FillChannelMaskGaps(uint32_t channels)
{
    const uint32_t gaps = channels & kChannelGapBits;
    if (gaps == 0)
        return channels;
    const int low = std::countr_zero(gaps);
    const int high = 31 - std::countl_zero(gaps);
    return channels | (((1u << (high + 1)) - 1) & ~((1u << low) - 1));
}

bool CanDynamicBatchMesh(const RenderableMesh& mesh, uint32_t channels, uint32_t vertexCount, int32_t baseVertex)
{
    GfxVertexDataDescription data;
    return vertexCount <= kDynamicBatchMaxMeshVertices && mesh.GetVertexData(data) && data.vertices != nullptr &&
           vertexCount * static_cast<uint32_t>(std::popcount(channels)) <= kDynamicBatchMaxMeshAttributes &&
           mesh.IsVertexLayoutBatchable() && baseVertex == 0 && !mesh.IsExcludedFromBatching();
}

bool HasSameChannelFormats(const RenderableMesh& mesh, uint32_t channels, const RenderableMesh& reference)
{
    for (int channel = 2; channel <= 6; ++channel)
        if ((channels & (1u << channel)) != 0 && mesh.GetChannelFormat(channel) != reference.GetChannelFormat(channel))
            return false;
    return true;
}

void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& world, const MeshSubMesh* subMeshes, int32_t subMeshCount,
                     const GfxMeshDrawBuffers& buffers, const BatchItem* items, uint32_t count, uint32_t channels)
{
    if (subMeshCount <= 0 || count == 0)
        return;
    device.SetWorldMatrixAndType(world, 0);
    const bool tessellation = device.IsShaderActive(kHullStage) || device.IsShaderActive(kDomainStage);
    std::vector<GfxDrawRange> ranges;
    ranges.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const MeshSubMesh& subMesh = subMeshes[std::clamp(items[i].subMesh, 0, subMeshCount - 1)];
        GfxDrawRange range;
        range.topology = subMesh.topology;
        range.firstIndexByte = subMesh.firstIndexByte;
        range.indexCount = subMesh.indexCount;
        range.baseVertex = subMesh.baseVertex;
        range.firstVertex = subMesh.firstVertex;
        range.vertexCount = subMesh.vertexCount;
        if ((subMesh.topology == kGfxPrimitiveQuads && !tessellation) ||
            (subMesh.topology == kGfxPrimitiveTriangleStrip && tessellation))
        {
            range.topology = kGfxPrimitiveTriangles;
            range.firstIndexByte = subMesh.triangleFirstIndexByte;
            range.indexCount = subMesh.triangleIndexCount;
        }
        GfxDrawRange* previous = ranges.empty() ? nullptr : &ranges.back();
        if (previous != nullptr && previous->topology == range.topology &&
            (range.topology == kGfxPrimitiveTriangles || range.topology == kGfxPrimitiveQuads) &&
            range.firstIndexByte == previous->firstIndexByte + previous->indexCount * 2)
        {
            const uint32_t end = std::max(previous->firstVertex + previous->vertexCount,
                                          range.firstVertex + range.vertexCount);
            previous->indexCount += range.indexCount;
            previous->firstVertex = std::min(previous->firstVertex, range.firstVertex);
            previous->vertexCount = end - previous->firstVertex;
            continue;
        }
        ranges.push_back(range);
    }
    device.DrawBuffersWithIndexBuffer(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges.data(),
                                      static_cast<int32_t>(ranges.size()), buffers.vertexDeclaration, channels);
}

void RenderMeshNodesBatched(RenderNodeQueue& queue, const BatchItem* items, uint32_t count, uint32_t channels,
                            const BatchPassSettings& pass)
{
    if (count == 0)
        return;
    if (pass.instancing != nullptr && !pass.instancing->IsEmpty())
    {
        DrawInstancedRun(queue, items, count, channels, *pass.instancing);
        return;
    }
    GfxDevice& device = queue.GetDevice();
    if (const ShaderPropertySheet* sheet = queue.Get(items[0].node).propertySheet)
        device.SetShaderProperties(*sheet);
    const uint32_t gapFilled = FillChannelMaskGaps(channels);
    for (uint32_t i = 0; i < count;)
    {
        const RenderNode& node = queue.Get(items[i].node);
        const RenderableMesh* mesh = IsMeshRenderer(node) ? node.drawData.mesh : nullptr;
        GfxMeshDrawBuffers buffers;
        if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || !mesh->GetDrawBuffers(channels, items[i].subMesh, buffers))
        {
            DrawSingle(queue, items[i++], channels);
            continue;
        }
        const MeshSubMesh& subMesh = mesh->GetSubMeshes()[ClampSubMesh(*mesh, items[i].subMesh)];
        if (node.staticBatch)
        {
            const uint32_t length = StaticGroupLength(queue, items, i, count, channels, buffers);
            DrawStaticBatch(device, node.worldMatrix, mesh->GetSubMeshes(), mesh->GetSubMeshCount(), buffers,
                            items + i, length, channels);
            i += length;
            continue;
        }
        const bool dynamic = pass.dynamicBatching && node.drawData.additionalStreams == nullptr &&
                             subMesh.topology != kGfxPrimitiveLineStrip &&
                             BatchedIndexCount(subMesh, true) < kDynamicBatchMaxIndices &&
                             (node.flags & kRenderNodeNoDynamicBatching) == 0 &&
                             CanDynamicBatchMesh(*mesh, channels, subMesh.vertexCount, subMesh.baseVertex);
        const uint32_t length = dynamic ? DynamicGroupLength(queue, items, i, count, channels, gapFilled) : 1;
        if (length >= 2)
            DrawDynamicBatch(queue, items + i, length, channels, buffers);
        else
            DrawSingle(queue, items[i], channels);
        i += length;
    }
}
