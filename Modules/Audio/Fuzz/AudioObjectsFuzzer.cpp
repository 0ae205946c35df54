// Fuzz entry of the stored audio classes' readers: the input is opened as a serialized file from memory;
// every audio object it lists is read into a fresh object of its class (references read as null),
// corrected by its consistency check, asked for its rolloff at a few distances, then deleted. The seeds are
// files of the audio data writer. A reader must refuse broken data and never read outside the input.
#include <cstdint>
#include <string>
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

namespace
{
const size_t kMaxObjectsRead = 256;

// The audio classes: the manager, listener, source, clips, filters, reverb zone and the mixer classes.
bool IsAudioClass(const RuntimeTypeRecord& type)
{
    const int32_t id = type.persistentTypeID;
    return id == 11 || (id >= 81 && id <= 83) || (id >= 164 && id <= 170) || id == 240 ||
           (id >= 271 && id <= 273);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(
        data, size, kMaxObjectsRead, IsAudioClass,
        [](Object* object)
        {
            if (const AudioSource* source = ObjectDynamicCast<AudioSource>(object))
                for (float distance : {0.0f, 1.0f, 37.5f, 1e30f})
                    (void)source->CalculateRolloff(distance);
            // A mixer's constant is checked as a runtime would check it.
            if (const AudioMixer* mixer = ObjectDynamicCast<AudioMixer>(object))
                if (const AudioMixerConstant* constant = mixer->GetConstant())
                {
                    std::string reason;
                    (void)ValidateMixerConstant(*constant, &reason);
                }
            Object::DeleteObject(object);
        });
    return 0;
}
