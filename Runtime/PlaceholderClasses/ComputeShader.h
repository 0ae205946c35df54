#pragma once
// A compute shader as the built-in resources name it (the GPU skinning kernels) before the compute area
// exists: the class with its ClassID, storing its name only. The compute area replaces it.
#include "Runtime/BaseClasses/NamedObject.h"

class ComputeShader : public NamedObject
{
    VELMO_DECLARE_OBJECT(ComputeShader, NamedObject)
  public:
    ComputeShader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
