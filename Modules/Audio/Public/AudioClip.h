#pragma once
// The engine's sound asset as scripts and sources see it: a sample clip (clips made by scripts or from
// downloads add to it later).
#include "Modules/Audio/Public/SampleClip.h"

class AudioClip final : public SampleClip
{
    VELMO_DECLARE_OBJECT(AudioClip, SampleClip)
  public:
    AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}
    ~AudioClip() override = default;
};
