#pragma once
// The rows of the built-in resource table: every object of the default resources file that the engine
// and scripts may ask for by name, with its local file id and its class. The table is fixed by the data
// the player ships with; DefaultResourcesManager registers it, and the data writer writes one object per
// row.
#include <cstddef>
#include <cstdint>

struct BuiltinResourceRow
{
    int64_t localFileID;
    const char* name;
    int32_t classID;
};

inline constexpr size_t kBuiltinResourceRowCount = 75;
// The rows in registration order (local file ids ascending).
extern const BuiltinResourceRow kBuiltinResourceRows[kBuiltinResourceRowCount];
