#pragma once
// The audio part of the data writer: clips made from generated sine and noise samples (their sound-bank
// bytes in a ".resource" file of the data folder), the audio manager of "globalgamemanagers", and the scene
// of a listener and sources described by a small text file (Data/Audio/headless-scene.txt) that the tests'
// independent reference reads too.
//
// Description: "key=value" lines, '#' comments. Keys: "manager.volume", "manager.rolloff-scale",
// "manager.doppler-factor", "listener.position" (x y z), "listener.highpass-cutoff" (Hz; a high-pass filter
// beside the listener), and per source "<name>.<key>" with the keys
// "kind" (sine or noise), "position" (x y z), "rate", "frames", "frequency", "amplitude", "seed", "volume",
// "pitch", "pan", "loop" (0/1), "min-distance", "max-distance", "rolloff" (logarithmic, linear or custom),
// "spatial-blend" (keys "time value in-slope out-slope" separated by ','), "spread" (degrees), and for a
// low-pass filter on the source "lowpass-q" and "lowpass-level" (keys as for the spatial blend).
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Math/Keyframe.h"
#include "Runtime/Math/Vector3.h"

struct PlayerDataOptions;

struct AudioSceneSource
{
    std::string name;
    std::string kind = "sine";
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    int rate = 48000;
    int frames = 48000;
    float frequency = 440.0f;
    float amplitude = 0.5f;
    uint32_t seed = 1;
    float volume = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;
    bool loop = true;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    int rolloffMode = 0;
    std::vector<Keyframe> spatialBlend{Keyframe(0.0f, 1.0f)};
    float spread = 0.0f;
    // A low-pass filter on the source when its level curve has keys.
    float lowpassQ = 1.0f;
    std::vector<Keyframe> lowpassLevel;
    // The clip's samples as an Ogg Vorbis stream (kept compressed in memory) instead of 16-bit PCM.
    bool vorbis = false;
};

// A sound-bank container of one sub-sound: the source's generated samples as 16-bit PCM, or Ogg Vorbis
// at quality 0.5 when the source asks for it (empty when the encoder refuses the source).
std::vector<uint8_t> MakeAudioSourceBank(const AudioSceneSource& source);

struct AudioSceneDescription
{
    float managerVolume = 1.0f;
    float rolloffScale = 1.0f;
    float dopplerFactor = 1.0f;
    Vector3f listenerPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float listenerHighPassCutoff = 0.0f; // 0: no filter beside the listener
    std::vector<AudioSceneSource> sources;
};

// False with a message naming the file, the line and the key for unknown keys and bad values.
bool ReadAudioSceneDescription(const char* path, AudioSceneDescription& description, std::string& error);

// A source's mono 16-bit samples: sine round(amplitude · 32767 · sin(2π · frequency · i / rate)) (halves
// away from zero); noise from the 32-bit generator seed = seed · 1664525 + 1013904223, sample (seed >> 16)
// − 32768 scaled by amplitude and rounded the same way.
std::vector<int16_t> GenerateAudioSourceSamples(const AudioSceneSource& source);

// The name of the resource file the scene's clips keep their bytes in.
inline constexpr const char kAudioSceneResourceFile[] = "sharedassets0.resource";

// Makes `options` write the scene into the folder: the audio manager at slot 3, the listener on "Root0",
// source i on "Root<i+1>" (the scene gets enough roots), one clip per source in "sharedassets0.assets".
// The resource file is written at once; false when it cannot be.
bool PrepareAudioScene(const char* folder, const AudioSceneDescription& description,
                       PlayerDataOptions& options);

// A serialized file of one object of each stored audio class (manager, clip, source, listener, mixer group,
// reverb zone, the six built-in filters),
// with older layouts of the source when asked (versions 1, 2 and 3): fixtures and fuzz seeds.
bool WriteAudioSampleFile(const char* path, bool oldVersions);
