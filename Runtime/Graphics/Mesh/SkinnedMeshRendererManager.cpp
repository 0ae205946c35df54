#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

SkinnedMeshRendererManager& SkinnedMeshRendererManager::Get()
{
    static SkinnedMeshRendererManager manager;
    return manager;
}

void SkinnedMeshRendererManager::AddRenderer(SkinnedMeshRenderer& renderer)
{
    if (renderer.GetManagerIndex() != -1)
        return;
    renderer.SetManagerIndex(static_cast<int>(m_Renderers.size()));
    m_Renderers.push_back({&renderer, true, false});
}

void SkinnedMeshRendererManager::RemoveRenderer(SkinnedMeshRenderer& renderer)
{
    const int index = renderer.GetManagerIndex();
    if (index < 0 || size_t(index) >= m_Renderers.size() || m_Renderers[size_t(index)].renderer != &renderer)
        return;
    m_Renderers[size_t(index)] = m_Renderers.back();
    m_Renderers[size_t(index)].renderer->SetManagerIndex(index);
    m_Renderers.pop_back();
    renderer.SetManagerIndex(-1);
}

void SkinnedMeshRendererManager::SetDirty(SkinnedMeshRenderer& renderer)
{
    const int index = renderer.GetManagerIndex();
    if (index >= 0)
        m_Renderers[size_t(index)].dirty = true;
}

void SkinnedMeshRendererManager::ClearDirty(SkinnedMeshRenderer& renderer)
{
    const int index = renderer.GetManagerIndex();
    if (index >= 0)
        m_Renderers[size_t(index)].dirty = false;
}

void SkinnedMeshRendererManager::SetVisible(SkinnedMeshRenderer& renderer, bool visible)
{
    const int index = renderer.GetManagerIndex();
    if (index >= 0)
        m_Renderers[size_t(index)].visible = visible;
}

bool SkinnedMeshRendererManager::IsDirty(const SkinnedMeshRenderer& renderer) const
{
    const int index = renderer.GetManagerIndex();
    return index >= 0 && m_Renderers[size_t(index)].dirty;
}

bool SkinnedMeshRendererManager::IsVisible(const SkinnedMeshRenderer& renderer) const
{
    const int index = renderer.GetManagerIndex();
    return index >= 0 && m_Renderers[size_t(index)].visible;
}
