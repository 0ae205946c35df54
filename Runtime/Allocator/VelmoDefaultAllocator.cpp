#include "Runtime/Allocator/VelmoDefaultAllocator.h"

template class VelmoDefaultAllocator<LowLevelAllocator>;
