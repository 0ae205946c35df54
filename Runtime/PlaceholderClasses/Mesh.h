#pragma once
// A mesh as the built-in resources name it (the primitive meshes) before the mesh area exists: the class
// with its ClassID, storing its name only. The mesh area replaces it.
#include "Runtime/BaseClasses/NamedObject.h"

class Mesh : public NamedObject
{
    VELMO_DECLARE_OBJECT(Mesh, NamedObject)
  public:
    Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // Meshes hold no references worth following when unused assets are looked for.
    bool ExcludedFromReferenceScan() const override { return true; }
};
