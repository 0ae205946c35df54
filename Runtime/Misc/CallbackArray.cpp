#include "Runtime/Misc/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"

void ReportCallbackArrayFull()
{
    ErrorString("Callback registration failed. Increase kMaxCallback.");
}
