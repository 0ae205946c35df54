#pragma once
// A sound asset: the stored description of a sound (format facts, load type, compression, the streamed
// resource that locates its sound-bank bytes) and the sound handle the sound manager made from it.
#include <cstdint>
#include "Modules/Audio/Public/SoundManager.h"
#include "Platform/Kits/Audio/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/StreamedResource.h"

class SampleClip : public NamedObject
{
    VELMO_DECLARE_OBJECT(SampleClip, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    enum LoadType : int
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };

    SampleClip(MemLabelId label, ObjectCreationMode mode);
    ~SampleClip() override;
    // Main thread, before the object is deleted (its destructor may run on the batch-delete thread).
    void CleanupBeforeDelete() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Asks the sound manager for the sound of the resource bytes (shared with other clips of the same
    // bytes and mode); true when the handle exists and its load has not failed (or audio is disabled). A
    // clip that loads in the background answers at once; its channels start when the load ends.
    bool LoadAudioData();
    // Takes a sound the clip did not load from its resource (a recording, a script's sound).
    void AttachSound(const SoundHandle& sound) { m_Sound = sound; }
    // Disposes the clip's sounds (their channels stop) and drops the handle.
    bool UnloadAudioData();
    // The clip's sound handle, empty while not loaded.
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    // The kit sound, null while not loaded.
    AudioKit::Sound* GetSound() const;
    // The load state of the clip's sound (none while it has no handle).
    SoundHandle::LoadState GetLoadState() const;
    // A paused channel of the clip's sound in the group, loading the clip first when needed; empty when
    // the sound cannot play. A streamed clip opens its bytes again for each overlapping channel.
    SoundChannel CreateChannel(AudioKit::ChannelGroup* group);

    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    float GetLength() const { return m_Length; }
    int GetLoadType() const { return m_LoadType; }
    bool GetLegacy3D() const { return m_Legacy3D; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    const StreamedResource& GetResource() const { return m_Resource; }

    // The stored description (the data writer and tests).
    struct Description
    {
        int loadType = kDecompressOnLoad;
        int channels = 1;
        int frequency = 48000;
        int bitsPerSample = 16;
        float length = 0.0f;
        bool isTrackerFormat = false;
        bool ambisonic = false;
        int subsoundIndex = 0;
        bool preloadAudioData = true;
        bool loadInBackground = false;
        bool legacy3D = false;
        StreamedResource resource;
        int compressionFormat = 0;
    };
    void SetDescription(const Description& description);
    Description GetDescription() const;
    // The kit mode the clip's sound opens with (its load type, 3D, background loading).
    uint32_t SoundMode() const;

  protected:
    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f;
    int m_LoadType = kDecompressOnLoad;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int m_CompressionFormat = 0;

    SoundHandle m_Sound;
};
