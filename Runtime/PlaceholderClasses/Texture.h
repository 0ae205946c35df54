#pragma once
// The abstract base of every texture class, as the built-in resources need it before the texture area
// exists (a class with a C++ class needs a base that has one): its ClassID, storing its name only. The
// texture area replaces it.
#include "Runtime/BaseClasses/NamedObject.h"

class Texture : public NamedObject
{
    VELMO_DECLARE_OBJECT(Texture, NamedObject)
  public:
    Texture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // Textures hold no references worth following when unused assets are looked for.
    bool ExcludedFromReferenceScan() const override { return true; }
};
