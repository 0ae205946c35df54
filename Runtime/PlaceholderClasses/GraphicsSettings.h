#pragma once
// The graphics settings manager (global manager slot 6) as start-up loads it before the graphics area
// exists: the class with its ClassID and the shader variant collections warmed up before the first scene
// ("m_PreloadedShaders"). The graphics area replaces it.
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

class GraphicsSettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    std::vector<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() { return m_PreloadedShaders; }

  private:
    std::vector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
};
