// The stored form of the input manager, after the global manager part:
//   "m_Axes"  vector of "InputAxis" (InputAxis.h), in order.
// Everything else is run-time state. Reading replaces the axes and leaves their values at 0.
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        return;
    }
    else
    {
        transfer.Transfer(m_Axes, "m_Axes");
        if constexpr (TransferFunction::IsReading())
            ResetAxisValues();
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(InputManager)
