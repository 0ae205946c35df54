#pragma once
// The two factors by which render targets that allow dynamic scaling are scaled, and the registry of
// those targets' surfaces so that a change of the factors reaches each of them. Nothing in this program
// changes the factors (ResizeBuffers has no effect), so both stay 1 and the device is asked only once,
// at construction, for the active render-texture hint. Main thread only.
#include <cstdint>
#include <set>
#include "Runtime/Allocator/STLAllocator.h"

struct RenderSurfaceBase;

// One record of the last five scale settings.
struct ScalableBufferRecord
{
    float widthScale;
    float heightScale;
    int32_t qualitySetting;
};

// What the manager asks of the device and the quality settings (each may be null: nothing is asked).
struct ScalableBufferHooks
{
    void (*setRenderSurfaceScale)(RenderSurfaceBase* surface, float widthScale, float heightScale) = nullptr;
    void (*setActiveRenderTextureHint)(const ScalableBufferRecord* record) = nullptr;
    int32_t (*currentQualitySetting)() = nullptr;
};
const ScalableBufferHooks* SetScalableBufferHooks(const ScalableBufferHooks* hooks);

class ScalableBufferManager
{
  public:
    ScalableBufferManager();
    void RegisterRenderSurface(RenderSurfaceBase* surface);
    // Whether the surface was registered; with reset the surface's scale returns to 1 first.
    bool UnregisterRenderSurface(RenderSurfaceBase* surface, bool reset);
    float GetWidthScaleFactor() const { return m_WidthScaleFactor; }
    float GetHeightScaleFactor() const { return m_HeightScaleFactor; }
    // Has no effect in this program: the factors stay 1.
    void ResizeBuffers(float widthScale, float heightScale) {}
    size_t GetSurfaceCount() const { return m_Surfaces.size(); }
    bool IsRegistered(RenderSurfaceBase* surface) const { return m_Surfaces.count(surface) != 0; }

  private:
    bool IsScaled() const { return m_WidthScaleFactor != 1.0f || m_HeightScaleFactor != 1.0f; }
    void WriteScaleRecord();

    float m_WidthScaleFactor;
    float m_HeightScaleFactor;
    std::set<RenderSurfaceBase*, std::less<RenderSurfaceBase*>,
             stl_allocator<RenderSurfaceBase*, kMemManagerId>>
        m_Surfaces;
    ScalableBufferRecord m_Records[5];
    uint32_t m_RecordIndex;
};

// The instance, created on first use and destroyed at runtime clean-up.
ScalableBufferManager& GetScalableBufferManager();
