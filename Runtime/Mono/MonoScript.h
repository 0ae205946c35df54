#pragma once
// The record of a managed script class as the built-in resources name it before the scripting area
// exists: the class with its ClassID, storing what a text asset stores. The scripting area replaces it.
#include "Runtime/Mono/TextAsset.h"

class MonoScript : public TextAsset
{
    VELMO_DECLARE_OBJECT(MonoScript, TextAsset)
  public:
    MonoScript(MemLabelId label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    // Script records hold no references worth following when unused assets are looked for.
    bool ExcludedFromReferenceScan() const override { return true; }
};
