#include "Runtime/PlaceholderClasses/GraphicsSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)
