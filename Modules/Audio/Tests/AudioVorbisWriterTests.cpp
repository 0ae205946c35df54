// The writer's compressed clips: an Ogg Vorbis stream from libvorbisenc in a sound-bank entry of the Vorbis
// codec. The kit's decoding of the bank is compared with oggdec's decoding of the same stream, and with the
// samples that were encoded; the encoder refuses formats the container cannot hold.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/Kits/Audio/AudioKitDecode.h"
#include "Platform/Kits/Audio/SoundBankFormat.h"
#include "Tools/DataWriter/Audio/AudioDataWriter.h"
#include "Tools/DataWriter/Audio/VorbisEncoder.h"

namespace
{
uint64_t ReadU64(const std::vector<uint8_t>& b, size_t at)
{
    uint64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
} // namespace

TEST(AudioVorbisWriter, TheKitDecodesWriterMadeVorbisClipsAsOggdecDoes)
{
    AudioSceneSource source;
    source.name = "tone";
    source.frequency = 440.0f;
    source.frames = 48000;
    source.vorbis = true;
    const std::vector<uint8_t> bank = MakeAudioSourceBank(source);
    ASSERT_GT(bank.size(), SoundBank::kHeaderSize + SoundBank::kEntrySize);
    // The one entry, read by the container's byte layout.
    ASSERT_EQ(0, std::memcmp(bank.data(), "VSBK", 4));
    ASSERT_EQ(1u, ReadU32(bank, 8));
    EXPECT_EQ(uint32_t(SoundBank::kCodecVorbis), ReadU32(bank, 12));
    EXPECT_EQ(48000u, ReadU32(bank, 24));
    const uint64_t offset = ReadU64(bank, 36), size = ReadU64(bank, 44);
    ASSERT_EQ(bank.size(), offset + size);
    EXPECT_EQ(bank, MakeAudioSourceBank(source)) << "the same samples give the same bytes";

    const std::string dir = "/tmp/velmo-vorbis-writer-" + std::to_string(getpid());
    ASSERT_EQ(0, std::system(("mkdir -p " + dir).c_str()));
    {
        std::ofstream ogg(dir + "/tone.ogg", std::ios::binary);
        ogg.write(reinterpret_cast<const char*>(bank.data() + offset), std::streamsize(size));
    }
    ASSERT_EQ(0, std::system(("oggdec -Q -o " + dir + "/tone.wav " + dir + "/tone.ogg").c_str()))
        << "oggdec (vorbis-tools)";
    std::ifstream wavFile(dir + "/tone.wav", std::ios::binary);
    const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(wavFile)),
                                   std::istreambuf_iterator<char>());
    std::system(("rm -rf " + dir).c_str());

    std::vector<AudioKit::DecodedSound> ours, theirs;
    std::string error;
    ASSERT_EQ(AudioKit::kOk, AudioKit::DecodeAny(bank.data(), bank.size(), ours, &error)) << error;
    ASSERT_EQ(AudioKit::kOk, AudioKit::DecodeAny(wav.data(), wav.size(), theirs, &error)) << error;
    ASSERT_EQ(1u, ours.size());
    ASSERT_EQ(48000u, ours[0].frames) << "the stream keeps the exact length";
    ASSERT_EQ(theirs[0].frames, ours[0].frames);
    double worst = 0.0, signal = 0.0, noise = 0.0;
    const std::vector<int16_t> original = GenerateAudioSourceSamples(source);
    for (size_t i = 0; i < ours[0].samples.size(); ++i)
    {
        worst =
            std::max(worst, std::fabs(double(ours[0].samples[i]) - double(theirs[0].samples[i])) * 32768.0);
        const double reference = double(original[i]) / 32768.0;
        signal += reference * reference;
        noise += (double(ours[0].samples[i]) - reference) * (double(ours[0].samples[i]) - reference);
    }
    EXPECT_LE(worst, 1.0) << "largest difference from oggdec in 16-bit steps";
    EXPECT_GT(10.0 * std::log10(signal / noise), 30.0) << "signal to coding noise in dB";
}

TEST(AudioVorbisWriter, TheEncoderRefusesWhatTheContainerCannotHold)
{
    const std::vector<int16_t> samples(2000, 1000);
    struct Row
    {
        int channels, rate;
        float quality;
        bool ok;
    };
    const Row rows[] = {
        {1, 48000, 0.5f, true}, {2, 44100, -0.1f, true},  {0, 48000, 0.5f, false}, {9, 48000, 0.5f, false},
        {1, 999, 0.5f, false},  {1, 192001, 0.5f, false}, {1, 48000, 1.5f, false}, {1, 48000, NAN, false},
    };
    for (const Row& row : rows)
    {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_EQ(row.ok, EncodeOggVorbis(samples.data(), samples.size() / size_t(std::max(row.channels, 1)),
                                          row.channels, row.rate, row.quality, out, &error))
            << row.channels << " " << row.rate << " " << row.quality;
        EXPECT_EQ(row.ok, error.empty());
        EXPECT_EQ(row.ok, !out.empty());
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(EncodeOggVorbis(nullptr, 10, 1, 48000, 0.5f, out, nullptr));
}
