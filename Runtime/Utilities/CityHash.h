#pragma once
// The 64-bit CityHash (version 1.1) of a byte range: a fast, unseeded key hash. The values are fixed by
// the published algorithm (other programs and stored caches compare them), so the code below must stay
// bit-exact: inputs of 0-16, 17-32, 33-64 and more than 64 bytes each take their own path.
#include <cstddef>
#include <cstdint>

uint64_t CityHash64(const void* bytes, size_t length);
