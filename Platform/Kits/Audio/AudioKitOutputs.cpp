// The device-less outputs: the memory sink and the 16-bit PCM WAV file.
#include "Platform/Kits/Audio/AudioKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace AudioKit
{
int16_t FloatToPcm16(float value)
{
    if (!std::isfinite(value))
        return 0;
    return int16_t(std::lround(double(std::clamp(value, -1.0f, 1.0f)) * 32767.0));
}

void MemorySinkOutput::Write(const float* interleaved, int frames)
{
    const size_t have = m_Samples.size() / kOutputChannels;
    const size_t take = std::min(size_t(frames), m_MaxFrames > have ? m_MaxFrames - have : 0);
    m_Samples.insert(m_Samples.end(), interleaved, interleaved + take * kOutputChannels);
    m_Dropped += size_t(frames) - take;
}

namespace
{
void PutU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutU16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void WavHeader(unsigned char (&h)[44], uint32_t dataBytes)
{
    std::copy_n("RIFF", 4, h);
    PutU32(h + 4, 36 + dataBytes);
    std::copy_n("WAVEfmt ", 8, h + 8);
    PutU32(h + 16, 16);
    PutU16(h + 20, 1);
    PutU16(h + 22, kOutputChannels);
    PutU32(h + 24, kOutputRate);
    PutU32(h + 28, kOutputRate * kOutputChannels * 2);
    PutU16(h + 32, kOutputChannels * 2);
    PutU16(h + 34, 16);
    std::copy_n("data", 4, h + 36);
    PutU32(h + 40, dataBytes);
}
} // namespace

WavFileOutput::~WavFileOutput()
{
    Stop();
}

bool WavFileOutput::Start()
{
    m_File = std::fopen(m_Path.c_str(), "wb");
    if (m_File == nullptr)
        return false;
    m_DataBytes = 0;
    unsigned char h[44];
    WavHeader(h, 0);
    return std::fwrite(h, 1, sizeof(h), m_File) == sizeof(h);
}

void WavFileOutput::Write(const float* interleaved, int frames)
{
    if (m_File == nullptr)
        return;
    const size_t samples = size_t(frames) * kOutputChannels;
    // A WAV file holds at most 4 GiB of data; the mix stops being written there.
    if (uint64_t(m_DataBytes) + samples * 2 > 0xFFFFFFFFull - 36)
        return;
    std::vector<unsigned char> bytes(samples * 2);
    for (size_t i = 0; i < samples; ++i)
        PutU16(bytes.data() + 2 * i, uint16_t(FloatToPcm16(interleaved[i])));
    m_DataBytes += uint32_t(std::fwrite(bytes.data(), 1, bytes.size(), m_File));
}

void WavFileOutput::Stop()
{
    if (m_File == nullptr)
        return;
    unsigned char h[44];
    WavHeader(h, m_DataBytes);
    std::fseek(m_File, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof(h), m_File);
    std::fclose(m_File);
    m_File = nullptr;
}
} // namespace AudioKit
