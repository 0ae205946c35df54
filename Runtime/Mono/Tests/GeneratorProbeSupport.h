#pragma once
// The class-description generator's probe classes ("GeneratorProbe.dll"), registered once per test process
// by whichever test needs them first (test shards run any subset of the tests, in any order).
#include "GeneratorProbe/GeneratorProbe.gen.h"

inline bool RegisterGeneratorProbeOnce()
{
    static const bool registered = RegisterManagedClasses_GeneratorProbe();
    return registered;
}
