// The system's behaviour around the mix: the virtual clock, callbacks inside update, virtual voices, the
// WAV output, the sound readers and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Kits/Audio/AudioKit.h"
#include "Platform/Kits/Audio/AudioKitDecode.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Runtime/Testing/CommandOutput.h"

using namespace AudioKit;

namespace
{
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::string Corpus(const char* name)
{
    return std::string(VELMO_AUDIO_KIT_TEST_DIR) + "/Corpus/Sound/" + name;
}

// A system on a virtual clock whose sink the test reads.
struct ClockedSystem
{
    System system;
    MemorySinkOutput* sink = nullptr;
    double seconds = 0;

    explicit ClockedSystem(int realVoices = 32)
    {
        auto out = std::make_unique<MemorySinkOutput>();
        sink = out.get();
        system.setOutput(std::move(out));
        system.setSoftwareChannels(realVoices);
        system.setClockSource([this] { return seconds; });
        EXPECT_EQ(kOk, system.init(64));
    }

    Sound* Constant(float value, uint32_t frames, uint32_t mode = kModeOpenUser | kModeLoopOff)
    {
        CreateSoundInfo info;
        info.channels = 1;
        info.defaultFrequency = kOutputRate;
        info.lengthFrames = frames;
        info.pcmRead = [value](float* out, uint32_t n) { std::fill(out, out + n, value); };
        Sound* sound = nullptr;
        EXPECT_EQ(kOk, system.createSound(nullptr, mode, &info, &sound));
        return sound;
    }
};
} // namespace

TEST(AudioKitSystem, UpdateRendersTheBlocksTheClockOwes)
{
    ClockedSystem s;
    struct Row
    {
        double seconds;
        uint64_t clock;
    };
    // Whole blocks only; a clock that goes back, or is not a number, renders nothing.
    for (const Row& row :
         {Row{0.0, 0}, Row{0.01, 0}, Row{1024.0 / 48000, 1024}, Row{0.5, 23 * 1024}, Row{0.25, 23 * 1024},
          Row{std::nan(""), 23 * 1024}, Row{-3, 23 * 1024}, Row{1.0, 46 * 1024}})
    {
        s.seconds = row.seconds;
        ASSERT_EQ(kOk, s.system.update());
        EXPECT_EQ(row.clock, s.system.getDSPClock64()) << row.seconds;
    }
    EXPECT_EQ(46u * 1024 * 2, s.sink->Samples().size());
}

TEST(AudioKitSystem, EndCallbacksRunOnlyInsideUpdateInPlayOrder)
{
    ClockedSystem s;
    Sound* shortSound = s.Constant(0.25f, 100);
    Sound* longSound = s.Constant(0.5f, 3000);
    std::vector<std::string> ended;
    Channel *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(kOk, s.system.playSound(longSound, nullptr, false, &a));
    ASSERT_EQ(kOk, s.system.playSound(shortSound, nullptr, false, &b));
    ASSERT_EQ(kOk, s.system.playSound(shortSound, nullptr, true, &c)); // paused: never ends
    a->setCallback([&](Channel*) { ended.push_back("long"); });
    b->setCallback([&](Channel*) { ended.push_back("short"); });
    c->setCallback([&](Channel*) { ended.push_back("paused"); });
    ASSERT_EQ(kOk, s.system.renderBlocks(4));
    EXPECT_TRUE(ended.empty()) << "callbacks wait for update";
    bool playing = true;
    EXPECT_EQ(kOk, b->isPlaying(&playing));
    EXPECT_FALSE(playing);
    ASSERT_EQ(kOk, s.system.update());
    EXPECT_EQ((std::vector<std::string>{"long", "short"}), ended);
    EXPECT_EQ(kErrInvalidHandle, b->setVolume(0.5f)) << "an ended channel's handle is dead";
    EXPECT_EQ(kOk, c->setPaused(false));
    // The mix holds both constants where both played: 0.5 + 0.25 for 100 frames, then 0.5.
    const float pan = float(std::cos(M_PI / 4));
    const std::vector<float>& out = s.sink->Samples();
    EXPECT_NEAR(0.75f * pan, out[2 * 50], 1e-6);
    EXPECT_NEAR(0.5f * pan, out[2 * 500], 1e-6);
    EXPECT_NEAR(0.0f, out[2 * 3500], 1e-6);
}

TEST(AudioKitSystem, LeastAudibleChannelsBecomeVirtualAndKeepMoving)
{
    ClockedSystem s(2);
    Sound* sound = s.Constant(1.0f, 48000);
    struct Row
    {
        float volume;
        int priority;
        bool isVirtual;
    };
    const Row rows[] = {{0.2f, 128, true}, {0.9f, 128, false}, {0.5f, 10, false}, {0.5f, 200, true}};
    std::vector<Channel*> channels;
    for (const Row& row : rows)
    {
        Channel* c = nullptr;
        ASSERT_EQ(kOk, s.system.playSound(sound, nullptr, false, &c));
        c->setVolume(row.volume);
        c->setPriority(row.priority);
        channels.push_back(c);
    }
    ASSERT_EQ(kOk, s.system.renderBlocks(1));
    for (size_t i = 0; i < channels.size(); ++i)
    {
        bool isVirtual = false;
        EXPECT_EQ(kOk, channels[i]->isVirtual(&isVirtual));
        EXPECT_EQ(rows[i].isVirtual, isVirtual) << i;
        uint32_t position = 0;
        EXPECT_EQ(kOk, channels[i]->getPosition(&position));
        EXPECT_EQ(uint32_t(kBlockFrames), position) << "virtual voices keep their place";
    }
    const float pan = float(std::cos(M_PI / 4));
    EXPECT_NEAR((0.9f + 0.5f) * pan, s.sink->Samples()[10], 1e-5);
}

TEST(AudioKitSystem, WavFileHoldsTheMixAsSixteenBitPcm)
{
    // One file per process: test shards of this binary run at once.
    const std::string path = testing::TempDir() + "audio_kit_mix_" + std::to_string(getpid()) + ".wav";
    {
        System system;
        system.setOutput(std::make_unique<WavFileOutput>(path));
        ASSERT_EQ(kOk, system.init(8));
        CreateSoundInfo info;
        info.channels = 1;
        info.defaultFrequency = 24000;
        info.lengthFrames = 5000;
        info.pcmRead = [](float* out, uint32_t n)
        {
            for (uint32_t i = 0; i < n; ++i)
                out[i] = float(1.4 * std::sin(i * 0.05)); // beyond full scale: clamped in the file
        };
        Sound* sound = nullptr;
        ASSERT_EQ(kOk, system.createSound(nullptr, kModeOpenUser, &info, &sound));
        Channel* channel = nullptr;
        ASSERT_EQ(kOk, system.playSound(sound, nullptr, false, &channel));
        channel->setPan(-0.5f);
        ASSERT_EQ(kOk, system.renderBlocks(3));
        system.close();
    }
    // Python's wave module reads the file; the values must follow the laws' conversion of the mix.
    bool ok = false;
    const std::string report =
        CommandOutput(std::string(VELMO_SYSTEM_PYTHON) +
                          " -c \"import wave,struct,sys; w=wave.open(sys.argv[1]); "
                          "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), "
                          "w.getnframes()); d=w.readframes(w.getnframes()); "
                          "v=struct.unpack('<%dh' % (len(d)//2), d); print(v[200], v[201], "
                          "min(v), max(v))\" " +
                          path,
                      &ok);
    ASSERT_TRUE(ok) << report;
    // Frame 100 of the output is source position 50 (24 kHz played at 48 kHz, linear interpolation).
    const double x = 1.4 * std::sin(50 * 0.05);
    const double left = x * std::cos(M_PI / 8), right = x * std::sin(M_PI / 8);
    char want[256];
    std::snprintf(want, sizeof(want), "2 2 48000 3072\n%ld %ld %d %d\n",
                  std::lround(std::clamp(left, -1.0, 1.0) * 32767),
                  std::lround(std::clamp(right, -1.0, 1.0) * 32767), -32767, 32767);
    EXPECT_EQ(want, report);
    std::remove(path.c_str());
}

TEST(AudioKitSystem, ReadersDecodeValidBytesAndRefuseBrokenOnes)
{
    struct Row
    {
        const char* file;
        Result result;
        int sounds = 0, channels = 0, rate = 0;
        uint32_t frames = 0, loopStart = 0, loopEnd = 0;
        float first = 0, last = 0;
    };
    const Row rows[] = {
        {"bank_mono.bin", kOk, 1, 1, 44100, 8, 2, 6, 0.0f, -1.0f},
        {"bank_two.bin", kOk, 2, 2, 22050, 4, 0, 4, 0.0f, -1.0f},
        {"wav_16.wav", kOk, 1, 1, 44100, 8, 0, 8, 0.0f, -1.0f},
        {"wav_float.wav", kOk, 1, 1, 48000, 3, 0, 3, 0.5f, 1.0f},
        {"wav_8.wav", kOk, 1, 1, 8000, 3, 0, 3, -1.0f, 127.0f / 128},
        {"wav_24.wav", kOk, 1, 2, 48000, 2, 0, 2, float(0x020100) / 8388608, float(0x0B0A09) / 8388608},
        {"bank_vorbis.bin", kErrFormat},
        {"bank_truncated.bin", kErrFormat},
        {"bank_bad_range.bin", kErrFormat},
        // A data chunk cut short keeps its whole frames.
        {"wav_bad_align.wav", kOk, 1, 2, 48000, 3, 0, 3, 0.0f, -2000.0f / 32768},
    };
    for (const Row& row : rows)
    {
        const std::vector<uint8_t> bytes = ReadFile(Corpus(row.file));
        ASSERT_FALSE(bytes.empty()) << row.file;
        std::vector<DecodedSound> sounds;
        std::string error;
        EXPECT_EQ(row.result, DecodeAny(bytes.data(), bytes.size(), sounds, &error)) << row.file;
        if (row.result != kOk)
        {
            EXPECT_FALSE(error.empty()) << row.file;
            continue;
        }
        ASSERT_EQ(size_t(row.sounds), sounds.size()) << row.file;
        const DecodedSound& d = sounds[0];
        EXPECT_EQ(row.channels, d.channels) << row.file;
        EXPECT_EQ(row.rate, d.rate) << row.file;
        EXPECT_EQ(row.frames, d.frames) << row.file;
        EXPECT_EQ(row.loopStart, d.loopStart) << row.file;
        EXPECT_EQ(row.loopEnd, d.loopEnd) << row.file;
        EXPECT_FLOAT_EQ(row.first, d.samples.front()) << row.file;
        EXPECT_FLOAT_EQ(row.last, d.samples.back()) << row.file;
    }
}

TEST(AudioKitSystem, RefusesCyclesUnknownWindowsAndBadValues)
{
    ClockedSystem s;
    ChannelGroup *a = nullptr, *b = nullptr, *master = nullptr;
    ASSERT_EQ(kOk, s.system.createChannelGroup("a", &a));
    ASSERT_EQ(kOk, s.system.createChannelGroup("b", &b));
    ASSERT_EQ(kOk, s.system.getMasterChannelGroup(&master));
    ASSERT_EQ(kOk, a->addGroup(b));
    EXPECT_EQ(kErrCircularRouting, b->addGroup(a));
    EXPECT_EQ(kErrCircularRouting, a->addGroup(a));
    EXPECT_EQ(kErrInvalidParam, b->addGroup(master));
    DSP *x = nullptr, *y = nullptr;
    ASSERT_EQ(kOk, s.system.createDSPByType(DSPType::LowPass, &x));
    ASSERT_EQ(kOk, s.system.createDSPByType(DSPType::Echo, &y));
    ASSERT_EQ(kOk, x->addInput(y));
    EXPECT_EQ(kErrCircularRouting, y->addInput(x));
    EXPECT_EQ(kErrInvalidParam, s.system.createDSPByType(DSPType::Unknown, &x));
    std::vector<float> spectrum(256);
    EXPECT_EQ(kOk, a->getSpectrum(spectrum.data(), 256, 0, 5));
    EXPECT_EQ(kErrInvalidParam, a->getSpectrum(spectrum.data(), 256, 0, 6));
    EXPECT_EQ(kErrInvalidParam, a->getSpectrum(spectrum.data(), 100, 0, 0));
    EXPECT_EQ(kErrInvalidParam, a->setVolume(std::nanf("")));
    EXPECT_EQ(kErrInvalidParam, s.system.set3DListenerAttributes(1, nullptr, nullptr, nullptr, nullptr));
    Sound* sound = s.Constant(0.1f, 10, kModeOpenUser);
    Channel* c = nullptr;
    ASSERT_EQ(kOk, s.system.playSound(sound, a, true, &c));
    EXPECT_EQ(kErrNeeds3D, c->set3DAttributes(nullptr, nullptr));
    EXPECT_EQ(kErrInvalidParam, c->setFrequency(INFINITY));
    EXPECT_STREQ("Unknown error.", ResultText(96));
    EXPECT_STREQ("The sound's format is not supported.", ResultText(kErrFormat));
}

TEST(AudioKitSystem, SpectrumFindsASineInTheGroupOutput)
{
    ClockedSystem s;
    CreateSoundInfo info;
    info.channels = 1;
    info.defaultFrequency = kOutputRate;
    info.lengthFrames = 48000;
    // 3000 Hz: bin 64 of a 1024-point transform at 48 kHz.
    info.pcmRead = [](float* out, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = float(std::sin(2 * M_PI * 3000.0 * i / kOutputRate));
    };
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, s.system.createSound(nullptr, kModeOpenUser, &info, &sound));
    Channel* c = nullptr;
    ASSERT_EQ(kOk, s.system.playSound(sound, nullptr, false, &c));
    ASSERT_EQ(kOk, s.system.renderBlocks(2));
    ChannelGroup* master = nullptr;
    s.system.getMasterChannelGroup(&master);
    std::vector<float> spectrum(512);
    ASSERT_EQ(kOk, master->getSpectrum(spectrum.data(), 512, 0, 3));
    EXPECT_EQ(64, std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    std::vector<float> wave(4);
    ASSERT_EQ(kOk, master->getWaveData(wave.data(), 4, 1));
    EXPECT_NEAR(std::sin(2 * M_PI * 3000.0 * 2047 / kOutputRate) * std::sin(M_PI / 4), wave[3], 1e-5);
}

TEST(AudioKitSystem, NonBlockingOpensFinishOnTheFileThreadAndReportInsideUpdate)
{
    System system;
    // The file hook holds the first read until the test lets it go, so "still loading" is certain.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const std::vector<uint8_t> bank = ReadFile(Corpus("bank_mono.bin"));
    system.setFileHooks(
        FileHooks{[&](const std::string& path, std::vector<uint8_t>& bytes, uint64_t, uint64_t)
                  {
                      if (path == "held")
                          released.wait();
                      if (path == "missing")
                          return false;
                      bytes = path == "broken" ? std::vector<uint8_t>(bank.begin(), bank.begin() + 20) : bank;
                      return true;
                  }});
    ASSERT_EQ(kOk, system.init(8));
    std::vector<std::pair<std::string, Result>> reports;
    struct Row
    {
        const char* name;
        OpenState state;
        Result result;
    };
    const Row rows[] = {{"held", kOpenStateReady, kOk},
                        {"missing", kOpenStateError, kErrFileNotFound},
                        {"broken", kOpenStateError, kErrFormat}};
    std::vector<Sound*> sounds;
    for (const Row& row : rows)
    {
        CreateSoundInfo info;
        const std::string name = row.name;
        info.onOpened = [&reports, name](Sound*, Result result) { reports.emplace_back(name, result); };
        Sound* sound = nullptr;
        ASSERT_EQ(kOk, system.createSound(row.name, kModeNonBlocking, &info, &sound));
        ASSERT_NE(nullptr, sound);
        sounds.push_back(sound);
    }
    OpenState state = kOpenStateReady;
    ASSERT_EQ(kOk, sounds[0]->getOpenState(&state, nullptr));
    EXPECT_EQ(kOpenStateLoading, state);
    Channel* channel = nullptr;
    EXPECT_EQ(kErrNotReady, system.playSound(sounds[0], nullptr, false, &channel));
    release.set_value();
    ASSERT_EQ(kOk, system.waitForOpens());
    EXPECT_TRUE(reports.empty()) << "reports wait for update";
    ASSERT_EQ(kOk, system.update());
    ASSERT_EQ(3u, reports.size());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rows[i].name, reports[i].first);
        EXPECT_EQ(rows[i].result, reports[i].second) << rows[i].name;
        Result result = kOk;
        ASSERT_EQ(kOk, sounds[i]->getOpenState(&state, &result));
        EXPECT_EQ(rows[i].state, state) << rows[i].name;
        EXPECT_EQ(rows[i].result, result) << rows[i].name;
    }
    EXPECT_EQ(kOk, system.playSound(sounds[0], nullptr, false, &channel));
    EXPECT_EQ(kErrFileNotFound, system.playSound(sounds[1], nullptr, false, &channel));
    uint32_t frames = 0;
    sounds[0]->getLength(&frames);
    EXPECT_EQ(8u, frames);
}

TEST(AudioKitSystem, MemorySinkKeepsUpToItsCapAndCountsTheRest)
{
    System system;
    auto out = std::make_unique<MemorySinkOutput>(1500);
    MemorySinkOutput* sink = out.get();
    system.setOutput(std::move(out));
    ASSERT_EQ(kOk, system.init(4));
    ASSERT_EQ(kOk, system.renderBlocks(3));
    EXPECT_EQ(1500u * 2, sink->Samples().size());
    EXPECT_EQ(3u * kBlockFrames - 1500, sink->DroppedFrames());
    EXPECT_EQ(3u * kBlockFrames, system.getDSPClock64()) << "the clock goes on";
}

TEST(AudioKitSystem, SpectraMatchNumpyForEveryWindow)
{
    ClockedSystem s;
    CreateSoundInfo info;
    info.channels = 1;
    info.defaultFrequency = kOutputRate;
    info.lengthFrames = 8192;
    info.pcmRead = [](float* out, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] =
                float(0.6 * std::sin(2 * M_PI * 1234.5 * i / kOutputRate) + 0.2 * std::sin(0.37 * i * i / n));
    };
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, s.system.createSound(nullptr, kModeOpenUser, &info, &sound));
    Channel* c = nullptr;
    ASSERT_EQ(kOk, s.system.playSound(sound, nullptr, false, &c));
    ASSERT_EQ(kOk, s.system.renderBlocks(3));
    ChannelGroup* master = nullptr;
    s.system.getMasterChannelGroup(&master);
    const int count = 256;
    std::vector<float> wave(2 * count);
    ASSERT_EQ(kOk, master->getWaveData(wave.data(), 2 * count, 0));
    std::string samples;
    for (float v : wave)
        samples += std::to_string(v) + ",";
    // numpy's FFT of the same samples under each window the laws name, one line per window.
    const std::string script =
        "import numpy as np; x=np.array([" + samples +
        "]); N=len(x); t=np.arange(N)/(N-1); ws=[np.ones(N), 1-np.abs(2*t-1), 0.54-0.46*np.cos(2*np.pi*t), "
        "0.5-0.5*np.cos(2*np.pi*t), 0.42-0.5*np.cos(2*np.pi*t)+0.08*np.cos(4*np.pi*t), "
        "0.35875-0.48829*np.cos(2*np.pi*t)+0.14128*np.cos(4*np.pi*t)-0.01168*np.cos(6*np.pi*t)]; "
        "[print(' '.join('%.9g'%v for v in (np.abs(np.fft.fft(x*w))*2/N)[:N//2])) for w in ws]";
    bool ok = false;
    const std::string out = CommandOutput(std::string(VELMO_SYSTEM_PYTHON) + " -c \"" + script + "\"", &ok);
    ASSERT_TRUE(ok);
    std::istringstream in(out);
    for (int window = 0; window <= 5; ++window)
    {
        std::vector<float> spectrum(count);
        ASSERT_EQ(kOk, master->getSpectrum(spectrum.data(), count, 0, window));
        double worst = 0;
        for (int k = 0; k < count; ++k)
        {
            double want = 0;
            in >> want;
            worst = std::max(worst, std::abs(want - double(spectrum[size_t(k)])));
        }
        EXPECT_LT(worst, 1e-5) << "window " << window;
    }
}
