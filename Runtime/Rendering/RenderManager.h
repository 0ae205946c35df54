#pragma once
// The render manager: the enabled cameras in depth order (equal depths keep their order of addition), in
// two lists, those that render off screen (into textures) and those that render to the back buffer; the
// camera rendering now; and the frame's render: refresh the renderers, then every off-screen camera, then
// every on-screen camera, each culled and rendered.
#include <vector>

class Camera;

class RenderManager
{
  public:
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    bool HasCamera(const Camera* camera) const;
    const std::vector<Camera*>& GetOnscreenCameras() const { return m_Onscreen; }
    const std::vector<Camera*>& GetOffscreenCameras() const { return m_Offscreen; }
    Camera* GetCurrentCamera() const { return m_Current; }
    void SetCurrentCamera(Camera* camera) { m_Current = camera; }

    // World matrices and bounds of every renderer of the culling scene.
    void UpdateAllRenderers();
    // Culls and renders every camera of both lists (off-screen first); false without a device.
    bool RenderCameras();

  private:
    static void InsertByDepth(std::vector<Camera*>& list, Camera* camera);
    std::vector<Camera*> m_Onscreen;
    std::vector<Camera*> m_Offscreen;
    Camera* m_Current = nullptr;
};

RenderManager& GetRenderManager();
// The player loop's render phase: when a device exists and is inside a frame or can begin one, renders the
// cameras (the frame is begun and ended here when it was not already).
void RenderManagerRenderFrame();
