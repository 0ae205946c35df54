#pragma once
// The base of the audio components that play or hear sound (sources and listeners).
#include "Runtime/BaseClasses/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    VELMO_DECLARE_OBJECT(AudioBehaviour, Behaviour)
  public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~AudioBehaviour() override = default;
};
