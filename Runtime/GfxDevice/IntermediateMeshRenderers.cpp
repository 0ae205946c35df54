#include "Runtime/GfxDevice/IntermediateMeshRenderers.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDraw.h"
#include "Runtime/Math/AABBUtility.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kMaxInstanceMatrices = 1023;

FastPropertyName ObjectToWorldName()
{
    return FastPropertyName(kInstancedBuiltinNames[kInstancedObjectToWorld]);
}

Matrix4x4f Translation(const Vector3f& position)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = position.x;
    m.Get(1, 3) = position.y;
    m.Get(2, 3) = position.z;
    return m;
}

// The node's mesh buffers; false when the node cannot be drawn.
bool NodeDrawBuffers(const RenderNode& node, uint32_t channels, int32_t subMesh, GfxMeshDrawBuffers& buffers)
{
    return node.drawData.mesh != nullptr && node.drawData.mesh->GetDrawBuffers(channels, subMesh, buffers);
}

// Instanced nodes draw only in batches with an instancing layout: one node alone draws nothing.
void DrawInstancedOne(RenderNodeQueue&, uint32_t, uint32_t, int32_t)
{
}

void DrawInstancedBatch(RenderNodeQueue& queue, const BatchDrawRecord& batch, uint32_t channels)
{
    if (batch.instancing == nullptr)
        return;
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        const RenderNode& node = queue.Get(batch.items[i].node);
        GfxMeshDrawBuffers buffers;
        if (node.drawData.instanceSheet != nullptr &&
            NodeDrawBuffers(node, channels, batch.items[i].subMesh, buffers))
            DrawInstancedFromSheet(queue.GetDevice(), *batch.instancing, *node.drawData.instanceSheet, buffers,
                                   channels);
    }
}

void CleanupInstanced(RenderNode& node)
{
    if (node.drawData.instanceSheet != nullptr)
        node.drawData.instanceSheet->Release();
    node.drawData = RenderNodeDrawData();
}

// Indirect draws count instances from base instance 0.
void PrepareIndirect(GfxDevice& device)
{
    device.SetBackfaceMode(false);
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(FastPropertyName("velmo_BaseInstanceID"), 0.0f);
    device.SetShaderProperties(sheet);
}

void DrawIndirectNode(GfxDevice& device, const RenderNode& node, uint32_t channels, int32_t subMesh)
{
    GfxMeshDrawBuffers buffers;
    if (!NodeDrawBuffers(node, channels, subMesh, buffers))
        return;
    if (node.propertySheet != nullptr)
        device.SetShaderProperties(*node.propertySheet);
    device.DrawBuffersIndirect(buffers.indexBuffer, buffers.streams, buffers.streamCount, buffers.vertexDeclaration,
                               channels, buffers.range.topology, static_cast<uint32_t>(node.drawData.argumentBuffer),
                               node.drawData.argumentOffset);
}

void DrawIndirectOne(RenderNodeQueue& queue, uint32_t node, uint32_t channels, int32_t subMesh)
{
    PrepareIndirect(queue.GetDevice());
    DrawIndirectNode(queue.GetDevice(), queue.Get(node), channels, subMesh);
}

void DrawIndirectBatch(RenderNodeQueue& queue, const BatchDrawRecord& batch, uint32_t channels)
{
    PrepareIndirect(queue.GetDevice());
    for (uint32_t i = 0; i < batch.count; ++i)
        DrawIndirectNode(queue.GetDevice(), queue.Get(batch.items[i].node), channels, batch.items[i].subMesh);
}

void CleanupIndirect(RenderNode& node)
{
    node.drawData = RenderNodeDrawData();
}

// The node both renderers start from; false when the mesh is gone.
bool StartMeshNode(RenderableMesh* mesh, int32_t subMesh, RenderNode& node)
{
    if (mesh == nullptr)
        return false;
    if (mesh->HasPendingGPUChanges())
        mesh->UploadPendingChanges();
    node.meshKey = mesh->GetMeshKey();
    node.subMesh = subMesh;
    node.drawData.mesh = mesh;
    return true;
}
} // namespace

InstancedMeshIntermediateRenderer::InstancedMeshIntermediateRenderer(RenderableMesh& mesh, int32_t subMesh)
    : m_Mesh(&mesh), m_SubMesh(subMesh)
{
    m_UserNode.user = this;
    mesh.GetUsers().PushFront(m_UserNode);
}

InstancedMeshIntermediateRenderer::~InstancedMeshIntermediateRenderer()
{
    m_UserNode.Unlink();
    if (m_InstanceSheet != nullptr)
        m_InstanceSheet->Release();
}

int InstancedMeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue)
{
    RenderNode node;
    FillRenderNode(node);
    if (!StartMeshNode(m_Mesh, m_SubMesh, node))
        return -1;
    if (m_InstanceSheet != nullptr)
        m_InstanceSheet->Retain();
    node.drawData.instanceSheet = m_InstanceSheet;
    node.kind = kRenderNodeInstanced;
    node.drawOne = DrawInstancedOne;
    node.drawBatch = DrawInstancedBatch;
    node.cleanup = CleanupInstanced;
    return static_cast<int>(queue.Add(node));
}

IndirectMeshIntermediateRenderer::IndirectMeshIntermediateRenderer(RenderableMesh& mesh, int32_t subMesh,
                                                                   int32_t argumentBuffer, int32_t argumentOffset)
    : m_Mesh(&mesh), m_SubMesh(subMesh), m_ArgumentBuffer(argumentBuffer), m_ArgumentOffset(argumentOffset)
{
    m_UserNode.user = this;
    mesh.GetUsers().PushFront(m_UserNode);
}

IndirectMeshIntermediateRenderer::~IndirectMeshIntermediateRenderer()
{
    m_UserNode.Unlink();
}

int IndirectMeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue)
{
    RenderNode node;
    FillRenderNode(node);
    if (!StartMeshNode(m_Mesh, m_SubMesh, node))
        return -1;
    node.drawData.argumentBuffer = m_ArgumentBuffer;
    node.drawData.argumentOffset = m_ArgumentOffset;
    node.kind = kRenderNodeIndirect;
    node.drawOne = DrawIndirectOne;
    node.drawBatch = DrawIndirectBatch;
    node.cleanup = CleanupIndirect;
    return static_cast<int>(queue.Add(node));
}

void SetInstanceMatrices(ShaderPropertySheet& sheet, const Matrix4x4f* matrices, int count,
                         const ShaderPropertySheet* source)
{
    count = std::min(count, kMaxInstanceMatrices);
    if (source != nullptr)
    {
        sheet.ReserveProperties(source->GetPropertyCount() + 1);
        sheet.ReserveValueBytes(static_cast<int>(source->GetValues().size()) + 64 * count);
        sheet.CopyFrom(*source);
    }
    else
    {
        sheet.ReserveProperties(1);
        sheet.ReserveValueBytes(64 * count);
    }
    sheet.SetArrayProperty(ObjectToWorldName(), kShaderPropMatrix, matrices, count);
}

InstancedMeshIntermediateRenderer* DrawMeshInstancedNow(RenderableMesh& mesh, int32_t subMesh,
                                                        const Matrix4x4f* matrices, int count,
                                                        const ShaderPropertySheet* properties,
                                                        const IntermediateDrawSettings& settings)
{
    if (matrices == nullptr || count <= 0)
        return nullptr;
    // The union of the mesh's bounds under every matrix.
    const AABB local = mesh.GetLocalBounds();
    MinMaxAABB all;
    for (int i = 0; i < count; ++i)
    {
        const AABB box = TransformAABB(local, matrices[i]);
        all.Encapsulate(box.GetMin());
        all.Encapsulate(box.GetMax());
    }
    const AABB bounds(all);
    auto* renderer = new InstancedMeshIntermediateRenderer(mesh, subMesh);
    renderer->Initialize(Translation(bounds.GetCenter()), AABB(Vector3f(0, 0, 0), bounds.GetExtent()),
                         settings.material, settings.layer, settings.target.sceneMask, settings.shadowCasting,
                         settings.receiveShadows);
    ShaderPropertySheet* sheet = VELMO_NEW(ShaderPropertySheet, kMemTempJobAlloc)(kMemTempJobAlloc);
    SetInstanceMatrices(*sheet, matrices, count, properties);
    renderer->SetInstanceSheet(sheet);
    GetIntermediateRendererList().Add(renderer, settings.target.cameraInstanceID);
    return renderer;
}

IndirectMeshIntermediateRenderer* DrawMeshInstancedIndirectNow(RenderableMesh& mesh, int32_t subMesh,
                                                               const AABB& bounds, int32_t argumentBuffer,
                                                               int32_t argumentOffset,
                                                               ShaderPropertySheet* properties,
                                                               const IntermediateDrawSettings& settings)
{
    if (argumentBuffer == 0)
        return nullptr;
    auto* renderer = new IndirectMeshIntermediateRenderer(mesh, subMesh, argumentBuffer, argumentOffset);
    renderer->Initialize(Translation(bounds.GetCenter()), AABB(Vector3f(0, 0, 0), bounds.GetExtent()),
                         settings.material, settings.layer, settings.target.sceneMask, settings.shadowCasting,
                         settings.receiveShadows);
    if (properties != nullptr)
    {
        properties->ComputeHash();
        renderer->SetPropertySheet(properties, properties->GetFullHash());
    }
    GetIntermediateRendererList().Add(renderer, settings.target.cameraInstanceID);
    return renderer;
}
