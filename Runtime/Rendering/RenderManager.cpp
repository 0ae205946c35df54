#include "Runtime/Rendering/RenderManager.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Rendering/RendererCullingScene.h"

RenderManager& GetRenderManager()
{
    static RenderManager manager;
    return manager;
}

void RenderManager::InsertByDepth(std::vector<Camera*>& list, Camera* camera)
{
    auto place = std::upper_bound(list.begin(), list.end(), camera->GetDepth(),
                                  [](float depth, const Camera* other) { return depth < other->GetDepth(); });
    list.insert(place, camera);
}

void RenderManager::AddCamera(Camera* camera)
{
    RemoveCamera(camera);
    InsertByDepth(camera->IsOffscreen() ? m_Offscreen : m_Onscreen, camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    for (std::vector<Camera*>* list : {&m_Onscreen, &m_Offscreen})
        list->erase(std::remove(list->begin(), list->end(), camera), list->end());
    if (m_Current == camera)
        m_Current = nullptr;
}

bool RenderManager::HasCamera(const Camera* camera) const
{
    return std::find(m_Onscreen.begin(), m_Onscreen.end(), camera) != m_Onscreen.end() ||
           std::find(m_Offscreen.begin(), m_Offscreen.end(), camera) != m_Offscreen.end();
}

void RenderManager::UpdateAllRenderers()
{
    GetRendererCullingScene().UpdateAllRenderers();
}

bool RenderManager::RenderCameras()
{
    if (!IsGfxDevice())
        return false;
    UpdateAllRenderers();
    // A camera may leave the lists while another renders (a script disabling it): walk copies.
    for (const std::vector<Camera*>* list : {&m_Offscreen, &m_Onscreen})
    {
        const std::vector<Camera*> cameras = *list;
        for (Camera* camera : cameras)
        {
            if (!HasCamera(camera))
                continue;
            CullResults results;
            m_Current = camera;
            camera->Cull(results);
            camera->Render(results);
        }
    }
    m_Current = nullptr;
    return true;
}

void RenderManagerRenderFrame()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState())
        return;
    const bool began = !device.IsInsideFrame();
    if (began)
        device.BeginFrame();
    GetRenderManager().RenderCameras();
    if (began)
        device.EndFrame();
}
