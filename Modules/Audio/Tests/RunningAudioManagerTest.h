#pragma once
// The fixture of tests that play through a running audio manager on the virtual clock: the manager in its
// slot with its kit started (rendering into the memory sink), frames that advance the clock and run the
// audio update, and clips made from sound banks written into the test's folder.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Utilities/Clock.h"

class RunningAudioManagerTest : public StoredObjectTest
{
  protected:
    explicit RunningAudioManagerTest(const char* folder) : StoredObjectTest(folder) {}

    void SetUp() override
    {
        StoredObjectTest::SetUp();
        m_PreviousClock = SetClock(&m_Clock);
        m_Manager = NewObject<AudioManager>();
        m_Manager->Reset();
        GameManagerTable::SetManager(kManagerSlotAudioManager, m_Manager);
        ASSERT_TRUE(m_Manager->InitKit());
    }
    void TearDown() override
    {
        m_Manager->CloseKit();
        GameManagerTable::SetManager(kManagerSlotAudioManager, nullptr);
        SetClock(m_PreviousClock);
        StoredObjectTest::TearDown();
    }

    void Frame(uint64_t milliseconds)
    {
        m_Clock.AdvanceMilliseconds(milliseconds);
        m_Manager->Update();
    }
    float Left(size_t frame) const { return m_Manager->GetMemorySink()->Samples().at(2 * frame); }

    // A clip of `frames` samples of the constant value at 48 kHz, loaded.
    AudioClip* ConstantClip(int16_t value, uint32_t frames)
    {
        AudioClip* clip = BankClip({value}, frames, 0, SampleClip::kDecompressOnLoad, false);
        EXPECT_TRUE(clip->LoadAudioData());
        return clip;
    }

    // A clip of sub-sound `index` of a bank with one constant sound per value (not loaded yet).
    AudioClip* BankClip(const std::vector<int16_t>& values, uint32_t frames, int index, int loadType,
                        bool background)
    {
        std::vector<SoundBank::Pcm16Sound> sounds(values.size());
        std::string name = m_Folder + "/bank";
        for (size_t i = 0; i < values.size(); ++i)
        {
            sounds[i].samples.assign(frames, values[i]);
            name += "-" + std::to_string(values[i]);
        }
        const std::vector<uint8_t> bank = SoundBank::WritePcm16(sounds);
        // One file per content: the sound manager shares a loaded sound between clips of the same bytes.
        const std::string path = name + "-" + std::to_string(frames) + ".resource";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        std::fwrite(bank.data(), 1, bank.size(), f);
        std::fclose(f);
        AudioClip* clip = NewObject<AudioClip>();
        SampleClip::Description d;
        d.frequency = 48000;
        d.loadType = loadType;
        d.subsoundIndex = index;
        d.loadInBackground = background;
        d.resource.m_Source = path.c_str();
        d.resource.m_Size = bank.size();
        clip->SetDescription(d);
        return clip;
    }

    VirtualClock m_Clock;
    Clock* m_PreviousClock = nullptr;
    AudioManager* m_Manager = nullptr;
};
