#pragma once
// The collector's interface for Korlex's own sources: threads support is switched on before gc.h is read,
// so that every source sees the same declarations (thread registration, pthread wrappers).
#define GC_THREADS 1
#include <gc.h>
