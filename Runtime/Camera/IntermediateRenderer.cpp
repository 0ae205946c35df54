#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/AABBUtility.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

BaseRenderer::~BaseRenderer()
{
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
}

AABB BaseRenderer::GetWorldBounds() const
{
    return TransformAABB(m_LocalBounds, m_Transform);
}

void BaseRenderer::SetPropertySheet(ShaderPropertySheet* sheet, uint64_t hash)
{
    if (sheet != nullptr)
        sheet->Retain();
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
    m_PropertySheet = sheet;
    m_PropertyHash = sheet != nullptr ? hash : 0;
}

void BaseRenderer::FillRenderNode(RenderNode& node) const
{
    node.worldMatrix = m_Transform;
    // The determinant of the upper 3x3: negative when the matrix mirrors.
    const Matrix4x4f& m = m_Transform;
    const float determinant = m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
                              m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
                              m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
    node.transformType = determinant < 0.0f ? kGfxTransformMirrored : 0;
    node.propertySheet = m_PropertySheet;
    node.propertyBlockKey = m_PropertyHash;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& transform, const AABB& localBounds, const void* material,
                                      int32_t layer, uint64_t sceneMask, int32_t shadowCasting,
                                      bool receiveShadows)
{
    m_Transform = transform;
    m_LocalBounds = localBounds;
    m_Material = material;
    m_Layer = layer;
    m_SceneMask = sceneMask;
    m_ShadowCasting = shadowCasting;
    m_ReceiveShadows = receiveShadows;
}

void IntermediateRendererList::Add(IntermediateRenderer* renderer, int32_t cameraInstanceID)
{
    if (renderer == nullptr)
        return;
    if (cameraInstanceID == 0)
        m_AllCameras.push_back(renderer);
    else
        m_PerCamera[cameraInstanceID].push_back(renderer);
}

std::vector<IntermediateRenderer*> IntermediateRendererList::GetForCamera(int32_t cameraInstanceID) const
{
    std::vector<IntermediateRenderer*> renderers = m_AllCameras;
    auto own = m_PerCamera.find(cameraInstanceID);
    if (cameraInstanceID != 0 && own != m_PerCamera.end())
        renderers.insert(renderers.end(), own->second.begin(), own->second.end());
    return renderers;
}

size_t IntermediateRendererList::GetCount() const
{
    size_t count = m_AllCameras.size();
    for (const auto& entry : m_PerCamera)
        count += entry.second.size();
    return count;
}

void IntermediateRendererList::Clear()
{
    for (IntermediateRenderer* renderer : m_AllCameras)
        delete renderer;
    m_AllCameras.clear();
    for (auto& entry : m_PerCamera)
        for (IntermediateRenderer* renderer : entry.second)
            delete renderer;
    m_PerCamera.clear();
}

IntermediateRendererList& GetIntermediateRendererList()
{
    static IntermediateRendererList list;
    return list;
}
