#pragma once
// The number of processors the calling thread may run on (its affinity mask, as `taskset` sets it),
// at least 1. Where the mask cannot be read, the processors online.
int GetProcessorCount();
