#pragma once
// The number of processors of the machine (those online), at least 1.
int GetProcessorCount();
