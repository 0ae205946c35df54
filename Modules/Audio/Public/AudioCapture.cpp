// The audio manager's audio renderer: the kit's mix pulled frame by frame instead of reaching the output.
#include <algorithm>
#include <cmath>
#include "Modules/Audio/Public/AudioKitCall.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr const char kCapturePath[] = "Modules/Audio/Public/AudioCapture";
// Blocks pulled from the mixer per kit call.
constexpr size_t kBlocksPerRead = 64;
} // namespace

double AudioManager::CaptureBudget(double carried) const
{
    const TimeManager* time = GetTimeManagerIfExists();
    double fps = 0.0;
    if (time != nullptr && time->GetCaptureFramerate() > 0)
        fps = double(time->GetCaptureFramerate());
    else if (time != nullptr && time->GetDeltaTime() > 0.0f)
        fps = 1.0 / double(time->GetDeltaTime());
    const double grant = fps > 0.0 && std::isfinite(fps) ? double(GetOutputSampleRate()) / fps : 0.0;
    const double budget = grant + carried;
    return std::isfinite(budget) ? std::max(0.0, budget) : 0.0;
}

bool AudioManager::AudioRendererStart()
{
    if (m_Recording)
    {
        ErrorString("Error: AudioRender.Start() called while system was already recording.");
        return false;
    }
    m_CaptureBudget = 0.0;
    m_Recording = true;
    if (m_KitSystem != nullptr)
        VELMO_AUDIO_KIT_CALL(kCapturePath, m_KitSystem->setCapture(true));
    return true;
}

bool AudioManager::AudioRendererStop()
{
    if (!m_Recording)
    {
        ErrorString("Error: AudioRender.Stop() called while system was not recording.");
        return false;
    }
    if (m_KitSystem != nullptr)
        VELMO_AUDIO_KIT_CALL(kCapturePath, m_KitSystem->setCapture(false));
    m_Recording = false;
    return true;
}

uint32_t AudioManager::GetSampleCountForCaptureFrame()
{
    if (!m_Recording)
    {
        ErrorString(
            "Error: AudioRender.GetSampleCountForCaptureFrame() called while system was not recording.");
        return 0;
    }
    const double blocks = std::floor(CaptureBudget(m_CaptureBudget) / AudioKit::kBlockFrames);
    return uint32_t(std::min(blocks * AudioKit::kBlockFrames, double(UINT32_MAX - AudioKit::kBlockFrames)));
}

bool AudioManager::AudioRendererRender(float* buffer, size_t length)
{
    if (!m_Recording)
    {
        ErrorString("Error: AudioRender.Render() called while system was not recording.");
        return false;
    }
    const size_t frames = length / AudioKit::kOutputChannels;
    // Less than one block cannot be rendered: nothing is written, and the caller hears so.
    if (buffer == nullptr || frames < size_t(AudioKit::kBlockFrames) || m_KitSystem == nullptr)
        return false;
    m_CaptureBudget = CaptureBudget(m_CaptureBudget) - double(frames);
    size_t blocks = frames / AudioKit::kBlockFrames;
    float* at = buffer;
    while (blocks > 0)
    {
        const size_t n = std::min(blocks, kBlocksPerRead);
        if (!VELMO_AUDIO_KIT_CALL(kCapturePath, m_KitSystem->readFromMixer(at, int(n))))
            return false;
        at += n * AudioKit::kBlockFrames * AudioKit::kOutputChannels;
        blocks -= n;
    }
    return true;
}
