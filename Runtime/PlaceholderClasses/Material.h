#pragma once
// A material as the built-in resources name it before the material area exists: the class with its
// ClassID, storing its name only. The material area replaces it.
#include "Runtime/BaseClasses/NamedObject.h"

class Material : public NamedObject
{
    VELMO_DECLARE_OBJECT(Material, NamedObject)
  public:
    Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
