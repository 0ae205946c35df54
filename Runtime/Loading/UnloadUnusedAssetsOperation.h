#pragma once
// The asynchronous unload of unused assets: on the loading thread the persistent manager closes the
// serialized files that no object uses any more; the loading thread then waits until the main thread has
// run the unused-asset pass (nothing may load meanwhile).
#include "Runtime/Loading/PreloadManagerOperation.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
  public:
    explicit UnloadUnusedAssetsOperation(bool includeManagedReferences)
        : PreloadManagerOperation(kMemDefault), m_IncludeManagedReferences(includeManagedReferences)
    {
    }

    void RunOnLoadingThread() override;
    bool AllowsLoadingThreadToContinue() const override { return false; }
    void FinishOnMainThread() override;

  private:
    bool m_IncludeManagedReferences;
};

// Creates and queues the operation; the caller gets one reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeManagedReferences);
