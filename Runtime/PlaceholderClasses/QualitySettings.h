#pragma once
// The quality settings manager (global manager slot 11) as start-up loads it before the renderers area
// exists: the class with its ClassID and no stored fields. The renderers area replaces it.
#include "Runtime/BaseClasses/GameManager.h"

class QualitySettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(QualitySettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    QualitySettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
