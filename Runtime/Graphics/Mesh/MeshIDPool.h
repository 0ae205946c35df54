#pragma once
// The pool of mesh ids ("MeshIDGenerator"): small nonzero 24-bit numbers, reused after release, so that
// renderers can key per-mesh data by a compact id.
#include <cstdint>

inline constexpr uint32_t kMaxMeshID = (1u << 24) - 1;

// A free id (the lowest released one first, else the next unused); 0 when all 2^24 - 1 are taken.
uint32_t AllocateMeshID();
void ReleaseMeshID(uint32_t id);
