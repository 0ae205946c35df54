#pragma once
// The graphics settings manager (global manager slot 6) as start-up loads it before the graphics area
// exists: the class with its ClassID and no stored fields. The graphics area replaces it.
#include "Runtime/BaseClasses/GameManager.h"

class GraphicsSettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
