#pragma once
// The quality settings manager (global manager slot 11): the current quality level's values. It answers the
// asynchronous texture upload values (time slice per frame and ring buffer size), which the texture upload
// pump asks for, and the number of pixel lights the forward render loop gives an object (not stored yet:
// the level tables come with the quality levels).
#include "Runtime/BaseClasses/GameManager.h"

class QualitySettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(QualitySettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    QualitySettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Milliseconds per frame that texture uploads may take.
    int GetAsyncUploadTimeSlice() const { return m_AsyncUploadTimeSlice; }
    void SetAsyncUploadTimeSlice(int milliseconds) { m_AsyncUploadTimeSlice = milliseconds; }
    // Megabytes of the upload ring buffer.
    int GetAsyncUploadBufferSize() const { return m_AsyncUploadBufferSize; }
    void SetAsyncUploadBufferSize(int megabytes) { m_AsyncUploadBufferSize = megabytes; }
    // Per-pixel lights an object gets beside the main directional light.
    int GetPixelLightCount() const { return m_PixelLightCount; }
    void SetPixelLightCount(int count) { m_PixelLightCount = count < 0 ? 0 : count; }

  private:
    int m_AsyncUploadTimeSlice = 2;
    int m_AsyncUploadBufferSize = 4;
    int m_PixelLightCount = 4;
};

// The quality settings in slot 11, or null.
QualitySettings* GetQualitySettingsIfExists();
