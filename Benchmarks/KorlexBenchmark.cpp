// placeholder, filled below
#include <benchmark/benchmark.h>
