#include "Runtime/Utilities/WeakPtr.h"

WeakPtrSharedData::~WeakPtrSharedData()
{
}
