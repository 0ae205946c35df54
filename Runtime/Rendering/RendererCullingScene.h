#pragma once
// The renderers the cameras cull: every enabled renderer whose game object is active, kept in a dense
// array (a renderer knows its index, so removal swaps the last one into its place).
#include <cstddef>
#include <vector>

class Renderer;

class RendererCullingScene
{
  public:
    void Add(Renderer* renderer);
    void Remove(Renderer* renderer);
    size_t GetCount() const { return m_Renderers.size(); }
    Renderer* Get(size_t index) const { return m_Renderers[index]; }
    const std::vector<Renderer*>& GetRenderers() const { return m_Renderers; }
    // World matrices, bounds and layers of every member from their transforms.
    void UpdateAllRenderers();

  private:
    std::vector<Renderer*> m_Renderers;
};

RendererCullingScene& GetRendererCullingScene();
