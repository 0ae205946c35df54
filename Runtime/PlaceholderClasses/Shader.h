#pragma once
// A shader as the built-in resources and materials name it before the shader area exists: the class with
// its ClassID, storing its name only. The shader area replaces it.
#include "Runtime/BaseClasses/NamedObject.h"

class Shader : public NamedObject
{
    VELMO_DECLARE_OBJECT(Shader, NamedObject)
  public:
    Shader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
