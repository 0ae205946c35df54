#include "Runtime/Loading/PreloadManagerOperation.h"

PreloadManagerOperation::PreloadManagerOperation(MemLabelId label)
    : AsyncOperation(label), m_PerformStartTicks(0), m_PerformDurationTicks(0), m_IntegrationTicks(0),
      m_State(kPreloadOperationQueued), m_Priority(0), m_Progress(0.0f), m_Failed(false)
{
}
