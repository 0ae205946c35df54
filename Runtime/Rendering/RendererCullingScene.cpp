#include "Runtime/Rendering/RendererCullingScene.h"
#include "Runtime/Graphics/Renderer.h"

RendererCullingScene& GetRendererCullingScene()
{
    static RendererCullingScene scene;
    return scene;
}

void RendererCullingScene::Add(Renderer* renderer)
{
    if (renderer->GetSceneIndex() >= 0)
        return;
    renderer->SetSceneIndex(static_cast<int>(m_Renderers.size()));
    m_Renderers.push_back(renderer);
}

void RendererCullingScene::Remove(Renderer* renderer)
{
    const int index = renderer->GetSceneIndex();
    if (index < 0 || static_cast<size_t>(index) >= m_Renderers.size() || m_Renderers[index] != renderer)
        return;
    Renderer* last = m_Renderers.back();
    m_Renderers[index] = last;
    last->SetSceneIndex(index);
    m_Renderers.pop_back();
    renderer->SetSceneIndex(-1);
}

void RendererCullingScene::UpdateAllRenderers()
{
    for (Renderer* renderer : m_Renderers)
        renderer->UpdateTransformInfo();
}
