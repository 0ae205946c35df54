#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// The texture upload pump's values: the quality level's, or the pump's own defaults without settings.
void QualityAsyncUploadSettings(int& timeSliceMs, int& bufferSizeMB)
{
    if (const QualitySettings* settings = GetQualitySettingsIfExists())
    {
        timeSliceMs = settings->GetAsyncUploadTimeSlice();
        bufferSizeMB = settings->GetAsyncUploadBufferSize();
    }
}

void InstallAsyncUploadSource(void*)
{
    SetAsyncUploadSettingsSource(&QualityAsyncUploadSettings);
}
void RemoveAsyncUploadSource(void*)
{
    SetAsyncUploadSettingsSource(nullptr);
}
RegisterRuntimeInitializeAndCleanup gQualityUploadSource(InstallAsyncUploadSource, RemoveAsyncUploadSource,
                                                         0);
} // namespace

QualitySettings* GetQualitySettingsIfExists()
{
    return static_cast<QualitySettings*>(GameManagerTable::GetManagerIfExists(kManagerSlotQualitySettings));
}

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)
