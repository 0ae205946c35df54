#pragma once
// A script component as the built-in resources name it (the default GUI skin) before the scripting area
// exists: the class with its ClassID, storing what a behaviour stores; it joins no behaviour pass. The
// scripting area replaces it.
#include "Runtime/BaseClasses/Behaviour.h"

class MonoBehaviour : public Behaviour
{
    VELMO_DECLARE_OBJECT(MonoBehaviour, Behaviour)
  public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
