#pragma once
// The registry of skinned mesh renderers that are in the renderer scene: each has a slot (its manager index)
// with a dirty flag (its mesh, bones or settings changed since its skinning was last prepared) and a visible
// flag (a camera saw it last frame). Slots are swap-removed, so indices stay dense. Main thread.
#include <cstddef>
#include <cstdint>
#include <vector>

class SkinnedMeshRenderer;

class SkinnedMeshRendererManager
{
  public:
    static SkinnedMeshRendererManager& Get();

    void AddRenderer(SkinnedMeshRenderer& renderer);
    void RemoveRenderer(SkinnedMeshRenderer& renderer);
    void SetDirty(SkinnedMeshRenderer& renderer);
    void ClearDirty(SkinnedMeshRenderer& renderer);
    void SetVisible(SkinnedMeshRenderer& renderer, bool visible);
    bool IsDirty(const SkinnedMeshRenderer& renderer) const;
    bool IsVisible(const SkinnedMeshRenderer& renderer) const;

    size_t GetRendererCount() const { return m_Renderers.size(); }
    SkinnedMeshRenderer* GetRenderer(size_t index) const { return m_Renderers[index].renderer; }

  private:
    struct Slot
    {
        SkinnedMeshRenderer* renderer;
        bool dirty;
        bool visible;
    };
    std::vector<Slot> m_Renderers;
};
