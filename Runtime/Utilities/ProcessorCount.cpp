#include "Runtime/Utilities/ProcessorCount.h"
#include <sched.h>
#include <unistd.h>
#include <cstdlib>

namespace
{
int ProcessorsOnline()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

// Processors in the calling thread's affinity mask, or 0 when it cannot be read. The mask is sized for
// the processors configured, so machines with more than CPU_SETSIZE of them are counted too.
int ProcessorsInAffinityMask()
{
    long configured = sysconf(_SC_NPROCESSORS_CONF);
    int size = configured > CPU_SETSIZE ? static_cast<int>(configured) : CPU_SETSIZE;
    cpu_set_t* mask = CPU_ALLOC(size);
    if (mask == nullptr)
        return 0;
    size_t bytes = CPU_ALLOC_SIZE(size);
    int count = sched_getaffinity(0, bytes, mask) == 0 ? CPU_COUNT_S(bytes, mask) : 0;
    CPU_FREE(mask);
    return count;
}
} // namespace

int GetProcessorCount()
{
    int allowed = ProcessorsInAffinityMask();
    return allowed > 0 ? allowed : ProcessorsOnline();
}
