#include "Runtime/PlaceholderClasses/GraphicsSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)
