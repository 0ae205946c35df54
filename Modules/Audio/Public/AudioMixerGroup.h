#pragma once
// A group of an audio mixer asset that sources can route their output into. This round keeps its name and
// stored identity only; sources whose group is set play into the audio manager's groups.
#include "Runtime/BaseClasses/NamedObject.h"

class AudioMixerGroup final : public NamedObject
{
    VELMO_DECLARE_OBJECT(AudioMixerGroup, NamedObject)
  public:
    AudioMixerGroup(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~AudioMixerGroup() override = default;
};
