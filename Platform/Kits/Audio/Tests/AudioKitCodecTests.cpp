// The compressed-sound decoders against the Debian command-line decoders on the same files: a WAV made here
// encoded by oggenc and lame, decoded by oggdec and mpg123 into 16-bit WAVs; a tracker module laid out by
// hand, rendered by openmpt123 with the library's default settings into a float WAV. Each decoder must
// agree with its tool within one 16-bit step (the tools round to 16 bits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Kits/Audio/AudioKit.h"
#include "Platform/Kits/Audio/AudioKitCodecs.h"
#include "Platform/Kits/Audio/AudioKitDecode.h"
#include "Runtime/Testing/CommandOutput.h"

using namespace AudioKit;

namespace
{
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Put(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A 16-bit stereo WAV of two sines and a little noise.
std::vector<uint8_t> SourceWav(uint32_t rate, uint32_t frames)
{
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    Put(b, 36 + frames * 4, 4);
    for (char c : std::string("WAVEfmt "))
        b.push_back(uint8_t(c));
    Put(b, 16, 4);
    Put(b, 1, 2);
    Put(b, 2, 2);
    Put(b, rate, 4);
    Put(b, rate * 4, 4);
    Put(b, 4, 2);
    Put(b, 16, 2);
    for (char c : std::string("data"))
        b.push_back(uint8_t(c));
    Put(b, frames * 4, 4);
    uint32_t noise = 12345;
    for (uint32_t f = 0; f < frames; ++f)
        for (double hz : {440.0, 660.0})
        {
            noise = noise * 1664525u + 1013904223u;
            const double v =
                0.4 * std::sin(2 * M_PI * hz * f / rate) + 0.02 * (double(noise >> 8) / 16777216.0 - 0.5);
            Put(b, uint32_t(uint16_t(int16_t(std::lround(v * 32767)))), 2);
        }
    return b;
}

// A four-channel module: one looped 8-bit sample, one pattern of notes at three speeds per row.
std::vector<uint8_t> HandLaidModule()
{
    std::vector<uint8_t> b(20, 0);
    const char title[] = "velmo test";
    std::copy(title, title + sizeof(title) - 1, b.begin());
    auto be16 = [&](uint16_t v)
    {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    };
    const uint16_t sampleWords = 32; // 64 bytes
    for (int s = 0; s < 31; ++s)
    {
        b.insert(b.end(), 22, 0);
        be16(s == 0 ? sampleWords : 0);
        b.push_back(0);                 // finetune
        b.push_back(s == 0 ? 48 : 0);   // volume
        be16(0);                        // loop start
        be16(s == 0 ? sampleWords : 1); // loop length
    }
    b.push_back(1);   // song length
    b.push_back(127); // restart
    b.push_back(0);   // order 0: pattern 0
    b.insert(b.end(), 127, 0);
    for (char c : std::string("M.K."))
        b.push_back(uint8_t(c));
    const uint16_t periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (int row = 0; row < 64; ++row)
        for (int channel = 0; channel < 4; ++channel)
        {
            uint16_t period = 0;
            uint8_t sample = 0, effect = 0, parameter = 0;
            if (row % 8 == 0 && channel < 2)
            {
                period = periods[(row / 8 + channel * 3) % 8];
                sample = 1;
            }
            if (row == 0 && channel == 3)
            {
                effect = 0xF; // speed 3: the song lasts 64 × 3 ticks
                parameter = 3;
            }
            b.push_back(uint8_t((sample & 0xF0) | (period >> 8)));
            b.push_back(uint8_t(period));
            b.push_back(uint8_t(((sample & 0x0F) << 4) | effect));
            b.push_back(parameter);
        }
    for (int i = 0; i < 64; ++i) // a rounded square wave
        b.push_back(uint8_t(int8_t(i < 32 ? 90 - (i % 32 == 0 ? 40 : 0) : -90 + (i % 32 == 0 ? 40 : 0))));
    return b;
}

struct Scratch
{
    std::string dir = "/tmp/velmo-audio-codecs-" + std::to_string(getpid());
    Scratch() { CommandOutput("mkdir -p " + dir); }
    ~Scratch() { CommandOutput("rm -rf " + dir); }
    std::string Path(const char* name) const { return dir + "/" + name; }
};

// Our decoding of `encoded` against the tool's decoding `reference` (a WAV).
void ExpectWithinOneStep(const std::string& what, const std::vector<uint8_t>& encoded,
                         const std::vector<uint8_t>& reference)
{
    std::vector<DecodedSound> ours, theirs;
    std::string error;
    ASSERT_EQ(kOk, DecodeAny(encoded.data(), encoded.size(), ours, &error)) << what << ": " << error;
    ASSERT_EQ(kOk, DecodeAny(reference.data(), reference.size(), theirs, &error)) << what << ": " << error;
    ASSERT_EQ(1u, ours.size());
    ASSERT_EQ(theirs[0].channels, ours[0].channels) << what;
    ASSERT_EQ(theirs[0].rate, ours[0].rate) << what;
    ASSERT_EQ(theirs[0].frames, ours[0].frames) << what;
    double worst = 0.0, energy = 0.0;
    for (size_t i = 0; i < ours[0].samples.size(); ++i)
    {
        worst =
            std::max(worst, std::fabs(double(ours[0].samples[i]) - double(theirs[0].samples[i])) * 32768.0);
        energy += std::fabs(theirs[0].samples[i]);
    }
    EXPECT_LE(worst, 1.0) << what << ": largest difference in 16-bit steps";
    EXPECT_GT(energy, 100.0) << what << ": the reference is not silence";
}
} // namespace

TEST(AudioKitCodecs, DecodersMatchTheDebianDecodersOnTheSameFiles)
{
    Scratch scratch;
    WriteBytes(scratch.Path("source.wav"), SourceWav(44100, 44100 * 3 / 2));
    WriteBytes(scratch.Path("song.mod"), HandLaidModule());
    bool ok = false;
    CommandOutput("oggenc -Q -q 4 -o " + scratch.Path("a.ogg") + " " + scratch.Path("source.wav") +
                      " && oggdec -Q -o " + scratch.Path("a.ogg.wav") + " " + scratch.Path("a.ogg"),
                  &ok);
    ASSERT_TRUE(ok) << "oggenc/oggdec (vorbis-tools)";
    CommandOutput("lame --quiet -b 128 " + scratch.Path("source.wav") + " " + scratch.Path("a.mp3") +
                      " && mpg123 -q -w " + scratch.Path("a.mp3.wav") + " " + scratch.Path("a.mp3"),
                  &ok);
    ASSERT_TRUE(ok) << "lame/mpg123";
    CommandOutput("openmpt123 --quiet --render --force --samplerate 48000 --channels 2 --float " +
                      scratch.Path("song.mod") + " > /dev/null 2>&1",
                  &ok);
    ASSERT_TRUE(ok) << "openmpt123";

    EXPECT_EQ(SoundKind::OggVorbis, DetectSoundKind(ReadBytes(scratch.Path("a.ogg")).data(), 4));
    ExpectWithinOneStep("ogg", ReadBytes(scratch.Path("a.ogg")), ReadBytes(scratch.Path("a.ogg.wav")));
    ExpectWithinOneStep("mp3", ReadBytes(scratch.Path("a.mp3")), ReadBytes(scratch.Path("a.mp3.wav")));
    ExpectWithinOneStep("mod", ReadBytes(scratch.Path("song.mod")), ReadBytes(scratch.Path("song.mod.wav")));
}

TEST(AudioKitCodecs, StreamsOfCompressedSoundsSeekAndRefuseDamagedBytes)
{
    Scratch scratch;
    WriteBytes(scratch.Path("source.wav"), SourceWav(48000, 30000));
    bool ok = false;
    CommandOutput("oggenc -Q -o " + scratch.Path("a.ogg") + " " + scratch.Path("source.wav"), &ok);
    ASSERT_TRUE(ok);
    auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadBytes(scratch.Path("a.ogg")));
    std::vector<OpenedDecoder> opened;
    ASSERT_EQ(kOk, OpenDecoders(bytes, opened, nullptr));
    ASSERT_EQ(1u, opened.size());
    SoundDecoder& decoder = *opened[0].decoder;
    EXPECT_EQ(30000u, decoder.Frames());
    DecodedSound whole;
    ASSERT_EQ(kOk, DecodeWhole(decoder, whole, nullptr));
    // A seek lands on the frame asked for.
    for (uint32_t frame : {0u, 1u, 12345u, 29999u})
    {
        ASSERT_TRUE(decoder.Seek(frame));
        float got[2] = {};
        ASSERT_EQ(1, decoder.Read(got, 1)) << frame;
        EXPECT_NEAR(whole.samples[size_t(frame) * 2], got[0], 1e-6) << frame;
    }

    // The mixer plays the Ogg file streamed exactly as decoded whole.
    std::vector<float> mixes[2];
    for (int streamed = 0; streamed < 2; ++streamed)
    {
        System system;
        auto out = std::make_unique<MemorySinkOutput>();
        MemorySinkOutput* sink = out.get();
        system.setOutput(std::move(out));
        ASSERT_EQ(kOk, system.init(4));
        CreateSoundInfo info;
        info.length = bytes->size();
        Sound* sound = nullptr;
        ASSERT_EQ(kOk, system.createSound(reinterpret_cast<const char*>(bytes->data()),
                                          kModeOpenMemory | kModeLoopNormal |
                                              (streamed != 0 ? kModeCreateStream : kModeCreateSample),
                                          &info, &sound));
        Channel* channel = nullptr;
        ASSERT_EQ(kOk, system.playSound(sound, nullptr, false, &channel));
        ASSERT_EQ(kOk, system.renderBlocks(40));
        mixes[streamed] = sink->Samples();
    }
    EXPECT_EQ(mixes[0], mixes[1]);

    // Cut and damaged bytes fail with a result, never a crash.
    struct Row
    {
        const char* name;
        size_t keep;
        size_t flip;
    };
    for (const Row& row : {Row{"header only", 200, SIZE_MAX}, Row{"first page", 60, SIZE_MAX},
                           Row{"four bytes", 4, SIZE_MAX}, Row{"identification damaged", bytes->size(), 30}})
    {
        std::vector<uint8_t> cut(bytes->begin(), bytes->begin() + long(std::min(row.keep, bytes->size())));
        if (row.flip < cut.size())
            cut[row.flip] ^= 0xFF;
        std::vector<DecodedSound> sounds;
        std::string error;
        const Result r = DecodeAny(cut.data(), cut.size(), sounds, &error);
        EXPECT_NE(kOk, r) << row.name;
        EXPECT_FALSE(error.empty()) << row.name;
    }
}
