#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const ScalableBufferHooks* gScalableBufferHooks = nullptr;
RuntimeStatic<ScalableBufferManager> gScalableBufferManager(kMemManager, 16, "", "",
                                                            kRuntimeStaticCreateOnFirstUse);
} // namespace

const ScalableBufferHooks* SetScalableBufferHooks(const ScalableBufferHooks* hooks)
{
    const ScalableBufferHooks* previous = gScalableBufferHooks;
    gScalableBufferHooks = hooks;
    return previous;
}

ScalableBufferManager& GetScalableBufferManager()
{
    return *gScalableBufferManager.Get();
}

ScalableBufferManager::ScalableBufferManager()
    : m_WidthScaleFactor(1.0f), m_HeightScaleFactor(1.0f), m_Records(), m_RecordIndex(0)
{
    WriteScaleRecord();
}

void ScalableBufferManager::WriteScaleRecord()
{
    ScalableBufferRecord& record = m_Records[m_RecordIndex];
    record.widthScale = m_WidthScaleFactor;
    record.heightScale = m_HeightScaleFactor;
    record.qualitySetting =
        gScalableBufferHooks != nullptr && gScalableBufferHooks->currentQualitySetting != nullptr
            ? gScalableBufferHooks->currentQualitySetting()
            : 0;
    m_RecordIndex = (m_RecordIndex + 1) % 5;
    if (gScalableBufferHooks != nullptr && gScalableBufferHooks->setActiveRenderTextureHint != nullptr)
        gScalableBufferHooks->setActiveRenderTextureHint(&record);
}

void ScalableBufferManager::RegisterRenderSurface(RenderSurfaceBase* surface)
{
    m_Surfaces.insert(surface);
    if (IsScaled() && gScalableBufferHooks != nullptr &&
        gScalableBufferHooks->setRenderSurfaceScale != nullptr)
        gScalableBufferHooks->setRenderSurfaceScale(surface, m_WidthScaleFactor, m_HeightScaleFactor);
}

bool ScalableBufferManager::UnregisterRenderSurface(RenderSurfaceBase* surface, bool reset)
{
    if (reset && IsScaled() && gScalableBufferHooks != nullptr &&
        gScalableBufferHooks->setRenderSurfaceScale != nullptr)
        gScalableBufferHooks->setRenderSurfaceScale(surface, 1.0f, 1.0f);
    return m_Surfaces.erase(surface) != 0;
}
