#pragma once
// A sound asset: the stored description of a sound (format facts, load type, compression, the streamed
// resource that locates its sound-bank bytes) and the kit sound made from it.
#include <cstdint>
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

    // Opens the kit sound from the resource bytes; true when it exists afterwards (or audio is disabled).
    bool LoadAudioData();
    bool UnloadAudioData();
    // The kit sound, null while not loaded.
    AudioKit::Sound* GetSound() const { return m_Sound; }
    // A paused channel of the clip's sound in the group, or null.
    AudioKit::Channel* CreateChannel(AudioKit::ChannelGroup* group);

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

    AudioKit::Sound* m_Sound = nullptr;
    AudioKit::Sound* m_Container = nullptr; // the opened container when the sound is one of its sub-sounds
};
