#include "Runtime/PlaceholderClasses/QualitySettings.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)
