// The audio part of the data writer: scene descriptions, generated clips and the audio scene.
#include "Tools/DataWriter/Audio/AudioDataWriter.h"
#include "Tools/DataWriter/Audio/VorbisEncoder.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Modules/Audio/Public/AudioMixerGroup.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace
{
template <class T> T* Make()
{
    T* object = static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

int16_t RoundSample(double value)
{
    const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    return int16_t(std::max(-32768.0, std::min(32767.0, rounded)));
}

bool ParseFloats(const std::string& text, std::vector<float>& out)
{
    std::istringstream in(text);
    out.clear();
    std::string word;
    while (in >> word)
    {
        char* end = nullptr;
        const float v = std::strtof(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || !std::isfinite(v))
            return false;
        out.push_back(v);
    }
    return true;
}

bool ParseSourceKey(AudioSceneSource& s, const std::string& key, const std::string& value)
{
    std::vector<float> v;
    if (key == "kind")
    {
        s.kind = value;
        return value == "sine" || value == "noise";
    }
    if (key == "rolloff")
    {
        s.rolloffMode = value == "logarithmic" ? 0 : value == "linear" ? 1 : value == "custom" ? 2 : -1;
        return s.rolloffMode >= 0;
    }
    if (key == "spatial-blend" || key == "lowpass-level")
    {
        std::vector<Keyframe>& curve = key == "spatial-blend" ? s.spatialBlend : s.lowpassLevel;
        curve.clear();
        std::istringstream keys(value);
        std::string one;
        while (std::getline(keys, one, ','))
        {
            if (!ParseFloats(one, v) || v.size() != 4)
                return false;
            curve.emplace_back(v[0], v[1], v[2], v[3]);
        }
        return !curve.empty();
    }
    if (!ParseFloats(value, v))
        return false;
    if (key == "position")
    {
        if (v.size() != 3)
            return false;
        s.position = Vector3f(v[0], v[1], v[2]);
        return true;
    }
    if (v.size() != 1)
        return false;
    const float x = v[0];
    if (key == "rate" && x >= 1000 && x <= 192000)
        s.rate = int(x);
    else if (key == "frames" && x >= 1 && x <= 48000 * 60)
        s.frames = int(x);
    else if (key == "frequency")
        s.frequency = x;
    else if (key == "amplitude" && x >= 0 && x <= 1)
        s.amplitude = x;
    else if (key == "seed" && x >= 0)
        s.seed = uint32_t(x);
    else if (key == "volume")
        s.volume = x;
    else if (key == "pitch")
        s.pitch = x;
    else if (key == "pan")
        s.pan = x;
    else if (key == "loop")
        s.loop = x != 0;
    else if (key == "min-distance")
        s.minDistance = x;
    else if (key == "max-distance")
        s.maxDistance = x;
    else if (key == "spread")
        s.spread = x;
    else if (key == "lowpass-q")
        s.lowpassQ = x;
    else
        return false;
    return true;
}
} // namespace

bool ReadAudioSceneDescription(const char* path, AudioSceneDescription& d, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    d = AudioSceneDescription();
    std::map<std::string, size_t> sources;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        const std::string key = line.substr(0, eq),
                          value = eq == std::string::npos ? "" : line.substr(eq + 1);
        const std::string where = std::string(path) + ":" + std::to_string(number) + ": \"" + key + "\"";
        std::vector<float> v;
        bool ok = eq != std::string::npos;
        if (!ok)
            ;
        else if (key == "manager.volume" || key == "manager.rolloff-scale" || key == "manager.doppler-factor")
        {
            ok = ParseFloats(value, v) && v.size() == 1;
            if (ok)
                (key == "manager.volume"          ? d.managerVolume
                 : key == "manager.rolloff-scale" ? d.rolloffScale
                                                  : d.dopplerFactor) = v[0];
        }
        else if (key == "listener.highpass-cutoff")
        {
            ok = ParseFloats(value, v) && v.size() == 1 && v[0] >= 10.0f && v[0] <= 22000.0f;
            if (ok)
                d.listenerHighPassCutoff = v[0];
        }
        else if (key == "listener.position")
        {
            ok = ParseFloats(value, v) && v.size() == 3;
            if (ok)
                d.listenerPosition = Vector3f(v[0], v[1], v[2]);
        }
        else
        {
            const size_t dot = key.find('.');
            ok = dot != std::string::npos && dot > 0;
            if (ok)
            {
                const std::string name = key.substr(0, dot);
                auto [it, added] = sources.emplace(name, d.sources.size());
                if (added)
                {
                    d.sources.emplace_back();
                    d.sources.back().name = name;
                }
                ok = ParseSourceKey(d.sources[it->second], key.substr(dot + 1), value);
            }
        }
        if (!ok)
        {
            error = where + " is unknown or has a bad value";
            return false;
        }
    }
    return true;
}

std::vector<int16_t> GenerateAudioSourceSamples(const AudioSceneSource& s)
{
    std::vector<int16_t> samples(size_t(std::max(0, s.frames)));
    uint32_t seed = s.seed;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (s.kind == "noise")
        {
            seed = seed * 1664525u + 1013904223u;
            samples[i] = RoundSample(double(int32_t(seed >> 16) - 32768) * s.amplitude);
        }
        else
        {
            const double phase =
                2.0 * 3.14159265358979323846 * double(s.frequency) * double(i) / double(s.rate);
            samples[i] = RoundSample(double(s.amplitude) * 32767.0 * std::sin(phase));
        }
    }
    return samples;
}

std::vector<uint8_t> MakeAudioSourceBank(const AudioSceneSource& s)
{
    SoundBank::Pcm16Sound pcm;
    pcm.channels = 1;
    pcm.rate = uint32_t(s.rate);
    pcm.samples = GenerateAudioSourceSamples(s);
    if (!s.vorbis)
        return SoundBank::WritePcm16({pcm});
    SoundBank::EncodedSound encoded;
    encoded.codec = SoundBank::kCodecVorbis;
    encoded.channels = pcm.channels;
    encoded.rate = pcm.rate;
    encoded.frames = uint32_t(pcm.samples.size());
    std::string error;
    if (!EncodeOggVorbis(pcm.samples.data(), pcm.samples.size(), 1, s.rate, 0.5f, encoded.bytes, &error))
    {
        std::fprintf(stderr, "audio source \"%s\": %s\n", s.name.c_str(), error.c_str());
        return {};
    }
    return SoundBank::WriteEncoded({encoded});
}

bool PrepareAudioScene(const char* folder, const AudioSceneDescription& d, PlayerDataOptions& options)
{
    // Every clip's container, one after the other in the resource file.
    struct Range
    {
        uint64_t offset = 0, size = 0;
    };
    std::vector<Range> ranges;
    std::vector<uint8_t> resource;
    for (const AudioSceneSource& s : d.sources)
    {
        const std::vector<uint8_t> bank = MakeAudioSourceBank(s);
        if (bank.empty())
            return false;
        ranges.push_back({resource.size(), bank.size()});
        resource.insert(resource.end(), bank.begin(), bank.end());
        while (resource.size() % 16 != 0)
            resource.push_back(0);
    }
    const std::string path = std::string(folder) + "/" + kAudioSceneResourceFile;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(resource.data(), 1, resource.size(), f) == resource.size();
    std::fclose(f);
    if (!written)
        return false;

    auto clips = std::make_shared<std::vector<AudioClip*>>();
    options.sceneRootCount = std::max(options.sceneRootCount, int(d.sources.size()) + 1);
    options.addGlobalManagers = [d](std::vector<std::pair<int, Object*>>& managers)
    {
        AudioManager* manager = Make<AudioManager>();
        AudioManager::Settings settings;
        settings.volume = d.managerVolume;
        settings.rolloffScale = d.rolloffScale;
        settings.dopplerFactor = d.dopplerFactor;
        manager->SetSettings(settings);
        managers.emplace_back(kManagerSlotAudioManager, manager);
    };
    // Objects other writers add to the scene (the game's root object) are kept.
    auto earlier = std::move(options.addSceneObjects);
    options.addSceneObjects =
        [d, ranges, clips, earlier = std::move(earlier)](PlayerDataSceneObjects& objects)
    {
        if (earlier)
            earlier(objects);
        clips->clear();
        for (size_t i = 0; i < d.sources.size(); ++i)
        {
            const AudioSceneSource& s = d.sources[i];
            AudioClip* clip = Make<AudioClip>();
            clip->SetName(s.name.c_str());
            SampleClip::Description description;
            description.channels = 1;
            description.frequency = s.rate;
            description.bitsPerSample = 16;
            description.length = float(s.frames) / float(s.rate);
            description.resource.m_Source = kAudioSceneResourceFile;
            description.resource.m_Offset = ranges[i].offset;
            description.resource.m_Size = ranges[i].size;
            if (s.vorbis)
            {
                description.loadType = SampleClip::kCompressedInMemory;
                description.compressionFormat = 1;
            }
            clip->SetDescription(description);
            clips->push_back(clip);
            objects.sharedAssets.push_back(clip);
        }
    };
    options.addComponents = [d, clips](GameObject& gameObject, std::vector<Component*>& added)
    {
        const std::string name = gameObject.GetName();
        Transform* transform = static_cast<Transform*>(gameObject.GetTransformComponent());
        if (name == "Root0")
        {
            transform->SetPosition(d.listenerPosition);
            added.push_back(Make<AudioListener>());
            if (d.listenerHighPassCutoff > 0.0f)
            {
                AudioHighPassFilter* filter = Make<AudioHighPassFilter>();
                filter->SetCutoffFrequency(d.listenerHighPassCutoff);
                added.push_back(filter);
            }
            return;
        }
        for (size_t i = 0; i < d.sources.size(); ++i)
        {
            if (name != "Root" + std::to_string(i + 1))
                continue;
            const AudioSceneSource& s = d.sources[i];
            transform->SetPosition(s.position);
            AudioSource* source = Make<AudioSource>();
            source->SetClip((*clips)[i]);
            source->SetVolume(s.volume);
            source->SetPitch(s.pitch);
            source->SetPanStereo(s.pan);
            source->SetLoop(s.loop);
            source->SetMinDistance(s.minDistance);
            source->SetMaxDistance(s.maxDistance);
            source->SetRolloffMode(s.rolloffMode);
            AnimationCurve blend;
            blend.Assign(s.spatialBlend.data(), s.spatialBlend.data() + s.spatialBlend.size());
            source->SetCustomCurve(kCurveSpatialBlend, blend);
            source->SetSpread(s.spread);
            source->SetPlayOnAwake(true);
            added.push_back(source);
            if (!s.lowpassLevel.empty())
            {
                AudioLowPassFilter* filter = Make<AudioLowPassFilter>();
                filter->SetResonanceQ(s.lowpassQ);
                AnimationCurve level;
                level.Assign(s.lowpassLevel.data(), s.lowpassLevel.data() + s.lowpassLevel.size());
                filter->SetLevelCurve(level);
                added.push_back(filter);
            }
        }
    };
    return true;
}

AudioMixerConstant WriterMixerConstant(bool broken)
{
    AudioMixerConstant c;
    c.groups.resize(2);
    c.groups[0].volumeIndex = 0;
    c.groups[0].pitchIndex = 1;
    c.groups[1].parentConstantIndex = broken ? 1 : 0; // a group that is its own parent cannot be built
    c.groups[1].volumeIndex = 2;
    c.groups[1].pitchIndex = kMixerNoIndex;
    c.groups[1].solo = true;
    for (uint32_t i = 0; i < 2; ++i)
    {
        StoredGUID guid;
        guid.data[0] = 0x5A000000u + i;
        c.groupGUIDs.push_back(guid);
    }
    for (const char* name : {"Master", "Voices"})
        c.groupNameBuffer.insert(c.groupNameBuffer.end(), name, name + std::strlen(name) + 1);
    EffectConstant lowPass;
    lowPass.type = int(AudioKit::DSPType::LowPass);
    lowPass.groupConstantIndex = 1;
    lowPass.wetMixLevelIndex = 3;
    lowPass.parameterIndices = {4};
    c.effects.push_back(lowPass);
    c.effectGUIDs.push_back(StoredGUID());
    SnapshotConstant snapshot;
    snapshot.nameHash = MixerNameHash("Default");
    snapshot.values = {0.0f, 1.0f, -6.0f, 0.0f, 5000.0f};
    snapshot.transitionTypes = {1};
    snapshot.transitionIndices = {2};
    c.snapshots.push_back(snapshot);
    c.snapshotGUIDs.push_back(StoredGUID());
    c.snapshotNameBuffer = {'D', 'e', 'f', 'a', 'u', 'l', 't', '\0'};
    c.exposedParameterNames = {MixerNameHash("VoiceVolume")};
    c.exposedParameterIndices = {2};
    return c;
}

bool WriteAudioSampleFile(const char* path, bool oldVersions)
{
    std::vector<Object*> objects;
    AudioManager* manager = Make<AudioManager>();
    AudioManager::Settings settings;
    settings.volume = 0.5f;
    settings.disableAudio = true;
    manager->SetSettings(settings);
    objects.push_back(manager);
    AudioClip* clip = Make<AudioClip>();
    clip->SetName("clip");
    SampleClip::Description description;
    description.length = 1.0f;
    description.resource.m_Source = kAudioSceneResourceFile;
    description.resource.m_Size = 92;
    description.preloadAudioData = false;
    clip->SetDescription(description);
    objects.push_back(clip);
    AudioSource* source = Make<AudioSource>();
    source->SetClip(clip);
    source->SetRolloffMode(kRolloffCustom);
    AnimationCurve rolloff;
    const Keyframe keys[] = {Keyframe(0, 1, 0, -1), Keyframe(0.5f, 0.3f, -0.5f, -0.5f), Keyframe(1, 0)};
    rolloff.Assign(std::begin(keys), std::end(keys));
    source->SetCustomCurve(kCurveCustomRolloff, rolloff);
    objects.push_back(source);
    objects.push_back(Make<AudioListener>());
    AudioMixerGroup* group = Make<AudioMixerGroup>();
    group->SetName("Master");
    objects.push_back(group);
    AudioReverbZone* zone = Make<AudioReverbZone>();
    zone->SetReverbPreset(AudioReverbZone::kUserPreset);
    zone->SetRoom(-400);
    objects.push_back(zone);
    AudioLowPassFilter* lowPass = Make<AudioLowPassFilter>();
    lowPass->SetResonanceQ(3.0f);
    objects.push_back(lowPass);
    AudioHighPassFilter* highPass = Make<AudioHighPassFilter>();
    highPass->SetCutoffFrequency(800.0f);
    objects.push_back(highPass);
    objects.push_back(Make<AudioEchoFilter>());
    objects.push_back(Make<AudioDistortionFilter>());
    objects.push_back(Make<AudioChorusFilter>());
    AudioReverbFilter* reverb = Make<AudioReverbFilter>();
    reverb->SetReverbPreset(5);
    objects.push_back(reverb);
    // Two mixers over the sample group: one whose constant builds a runtime, one whose does not.
    AudioMixerSnapshot* snapshot = Make<AudioMixerSnapshot>();
    snapshot->SetName("Default");
    for (bool broken : {false, true})
    {
        AudioMixer* mixer = Make<AudioMixer>();
        mixer->SetName(broken ? "broken mixer" : "mixer");
        mixer->SetContents(group, {snapshot}, snapshot, WriterMixerConstant(broken));
        objects.push_back(mixer);
    }
    snapshot->SetAudioMixer(static_cast<AudioMixer*>(objects[objects.size() - 2]));
    group->SetAudioMixer(static_cast<AudioMixer*>(objects[objects.size() - 2]));
    objects.push_back(snapshot);

    SerializedWriteSession session;
    SerializedFileWriteOptions writeOptions;
    std::vector<std::pair<Object*, int>> versions;
    if (oldVersions)
    {
        for (int version : {1, 2, 3})
        {
            AudioSource* old = Make<AudioSource>();
            old->SetMaxDistance(40.0f);
            objects.push_back(old);
            versions.emplace_back(old, version);
        }
        writeOptions.alterObject = [versions](Object& object, TypeTreeDocument& document)
        {
            for (const auto& [old, version] : versions)
            {
                if (old != &object)
                    continue;
                document.SetVersion("", int16_t(version));
                if (version == 1)
                {
                    for (const char* field :
                         {"OutputAudioMixerGroup", "Mute", "Spatialize", "SpatializePostEffects", "Priority",
                          "DopplerLevel", "MinDistance", "MaxDistance", "Pan2D", "rolloffMode",
                          "BypassEffects", "BypassListenerEffects", "BypassReverbZones", "rolloffCustomCurve",
                          "panLevelCustomCurve", "spreadCustomCurve", "reverbZoneMixCustomCurve"})
                        document.RemoveField(field);
                    const size_t end = document.GetRoot().children.size();
                    document.AddPrimitiveField("", end, "m_MinVolume", "float", 0.1);
                    document.AddPrimitiveField("", end + 1, "m_MaxVolume", "float", 0.9);
                    document.AddPrimitiveField("", end + 2, "m_RolloffFactor", "float", 0.5);
                }
            }
        };
    }
    SerializedFileWriter writer(session, path, writeOptions);
    for (Object* object : objects)
        writer.AddObject(*object);
    const bool written = writer.WriteToFile(path);
    for (Object* object : objects)
        Object::DeleteObject(object);
    return written;
}
