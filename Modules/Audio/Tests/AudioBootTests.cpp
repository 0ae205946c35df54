// The player booted without graphics from writer-made player data whose first scene is the headless audio
// scene (Data/Audio/headless-scene.txt): a listener, a sine source with logarithmic rolloff and a noise
// source with linear rolloff, a spatial-blend curve, spread and a 2D pan. On the virtual clock the memory
// sink's samples match an independent numpy reference that reads the same scene description.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/CommandOutput.h"
#include "Runtime/Testing/PlayerBootTest.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Tools/DataWriter/Audio/AudioDataWriter.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"

namespace
{
const std::string kScene = std::string(VELMO_AUDIO_TEST_DIR) + "/../../../Data/Audio/headless-scene.txt";

// Boots the player on the folder with the command line given, runs `frames` frames of 20 ms on the virtual
// clock and hands the running manager to `inspect` before shutting down.
void RunScene(const char* folder, std::vector<const char*> arguments, int frames,
              const std::function<void(AudioManager&)>& inspect)
{
    // The command line keeps the pointers it is given: they live in static storage until the next save.
    static std::vector<std::string> sTexts;
    static std::vector<const char*> sArguments;
    sTexts.assign({"velmo_audio_tests", "-batchmode"});
    sTexts.insert(sTexts.end(), arguments.begin(), arguments.end());
    sArguments.clear();
    for (const std::string& text : sTexts)
        sArguments.push_back(text.c_str());
    SaveCommandLine(int(sArguments.size()), sArguments.data());
    VirtualClock clock;
    ScopedClock scopedClock(clock);
    const bool booted = BootPlayerForTest(folder);
    EXPECT_TRUE(booted);
    if (booted)
    {
        AudioManager* manager = GetAudioManagerPtr();
        EXPECT_NE(nullptr, manager);
        EXPECT_TRUE(LoadFirstSceneForTest());
        SetRenderingEnabled(false);
        for (int frame = 0; frame < frames && manager != nullptr; ++frame)
        {
            clock.Advance(20000000u);
            PlayerLoop();
        }
        if (manager != nullptr && manager->GetKitSystem() != nullptr)
            inspect(*manager);
    }
    ShutdownPlayerForTest();
    static const char* const kPlain[] = {"velmo_audio_tests", "-batchmode"};
    SaveCommandLine(2, kPlain);
}

TEST(AudioBoot, AWriterMadeSceneSoundsLikeTheNumpyReferenceAndWritesItsWavFile)
{
    AudioSceneDescription description;
    std::string error;
    ASSERT_TRUE(ReadAudioSceneDescription(kScene.c_str(), description, error)) << error;
    ASSERT_EQ(2u, description.sources.size());
    char folder[] = "/tmp/velmo-audio-boot-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    GetAsyncReadManager().CloseAllCachedFiles();
    ShutdownDataWriterEngine();
    const bool savedBatchmode = IsBatchmode();
    SetBatchmode(true);

    PlayerDataOptions options;
    InitializeDataWriterEngine();
    const bool prepared = PrepareAudioScene(folder, description, options);
    const bool written = prepared && WritePlayerData(folder, options);
    ShutdownDataWriterEngine();
    EXPECT_TRUE(written);

    // Two seconds into the memory sink, against the reference.
    std::vector<float> got;
    if (written)
        RunScene(folder, {}, 100,
                 [&](AudioManager& manager)
                 {
                     EXPECT_FLOAT_EQ(description.managerVolume, manager.GetVolume());
                     const AudioKit::MemorySinkOutput* sink = manager.GetMemorySink();
                     ASSERT_NE(nullptr, sink);
                     got = sink->Samples();
                     EXPECT_EQ(uint64_t(got.size() / 2), manager.GetDSPClock());
                     EXPECT_GE(got.size() / 2, size_t(AudioKit::kOutputRate * 19 / 10));
                     std::map<std::string, uint64_t> starts;
                     for (const AudioSource* source : manager.GetAudioSources())
                     {
                         ASSERT_TRUE(source->IsPlaying());
                         starts[source->GetClip()->GetName()] = source->GetStartDSPClock();
                     }
                     std::string command = std::string(VELMO_SYSTEM_PYTHON) +
                                           " " VELMO_AUDIO_TEST_DIR "/scene_reference.py " + kScene + " " +
                                           std::to_string(got.size() / 2);
                     for (const AudioSceneSource& s : description.sources)
                     {
                         ASSERT_EQ(1u, starts.count(s.name)) << s.name;
                         command += " " + std::to_string(starts[s.name]);
                     }
                     bool ok = false;
                     const std::string out = CommandOutput(command, &ok);
                     ASSERT_TRUE(ok);
                     std::vector<double> want(out.size() / sizeof(double));
                     std::memcpy(want.data(), out.data(), want.size() * sizeof(double));
                     ASSERT_EQ(want.size(), got.size());
                     double worst = 0, energy = 0;
                     size_t at = 0;
                     for (size_t i = 0; i < got.size(); ++i)
                     {
                         energy += want[i] * want[i];
                         if (std::abs(got[i] - want[i]) > worst)
                         {
                             worst = std::abs(got[i] - want[i]);
                             at = i;
                         }
                     }
                     EXPECT_LE(worst, 1e-4) << "at sample " << at;
                     EXPECT_GT(energy, 1.0);
                 });

    // The same run with "-audio-out": the file holds the same samples as 16-bit PCM (read by Python's wave
    // module; each value round(clamp(v, -1, 1) * 32767)).
    const std::string wav = std::string(folder) + "/mix.wav";
    if (!got.empty())
    {
        RunScene(folder, {"-audio-out", wav.c_str()}, 100,
                 [](AudioManager& manager) { EXPECT_EQ(nullptr, manager.GetMemorySink()); });
        bool ok = false;
        const std::string data = CommandOutput(
            std::string(VELMO_SYSTEM_PYTHON) +
                " -c \"import sys,wave; w=wave.open(sys.argv[1]); "
                "assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, 48000); "
                "sys.stdout.buffer.write(w.readframes(w.getnframes()))\" " +
                wav,
            &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(got.size() * 2, data.size());
        size_t mismatches = 0;
        for (size_t i = 0; i < got.size(); ++i)
        {
            int16_t value;
            std::memcpy(&value, data.data() + 2 * i, 2);
            const double v = std::clamp(double(got[i]), -1.0, 1.0) * 32767.0;
            const long want = v < 0 ? -long(std::floor(-v + 0.5)) : long(std::floor(v + 0.5));
            mismatches += value != want ? 1 : 0;
        }
        EXPECT_EQ(0u, mismatches);
    }

    SetBatchmode(savedBatchmode);
    InitializeDataWriterEngine();
    std::filesystem::remove_all(folder);
}
} // namespace
