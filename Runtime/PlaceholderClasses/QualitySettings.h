#pragma once
// The quality settings manager (global manager slot 11) as start-up loads it before the renderers area
// exists: the class with its ClassID and no stored fields. The renderers area replaces it. It answers the
// current quality level's asynchronous texture upload values (time slice per frame and ring buffer size),
// which the texture upload pump asks for.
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

  private:
    int m_AsyncUploadTimeSlice = 2;
    int m_AsyncUploadBufferSize = 4;
};

// The quality settings in slot 11, or null.
QualitySettings* GetQualitySettingsIfExists();
