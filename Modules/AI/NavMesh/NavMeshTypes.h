#pragma once
// Status words, salted references and the shared small records of the runtime navigation mesh.
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/STLAllocator.h"

namespace Nav
{

// Arrays of navigation records live under the AI memory label.
template <class T> using NavArray = std::vector<T, stl_allocator<T, kMemAIId>>;

typedef uint32_t NavMeshStatus;
typedef uint64_t NavMeshPolyRef;

constexpr NavMeshStatus kNavMeshFailure = 0x80000000u;
constexpr NavMeshStatus kNavMeshSuccess = 0x40000000u;
constexpr NavMeshStatus kNavMeshInProgress = 0x20000000u;
constexpr NavMeshStatus kNavMeshWrongMagic = 0x1u;
constexpr NavMeshStatus kNavMeshWrongVersion = 0x2u;
constexpr NavMeshStatus kNavMeshOutOfMemory = 0x4u;
constexpr NavMeshStatus kNavMeshInvalidParam = 0x8u;
constexpr NavMeshStatus kNavMeshBufferTooSmall = 0x10u;
constexpr NavMeshStatus kNavMeshOutOfNodes = 0x20u;
constexpr NavMeshStatus kNavMeshPartialResult = 0x40u;

inline bool NavMeshStatusFailed(NavMeshStatus s) { return (int32_t)s < 0; }
inline bool NavMeshStatusSucceed(NavMeshStatus s) { return (s & kNavMeshSuccess) != 0; }
inline bool NavMeshStatusInProgress(NavMeshStatus s) { return (s & kNavMeshInProgress) != 0; }
inline bool NavMeshStatusDetail(NavMeshStatus s, NavMeshStatus detail) { return (s & detail) != 0; }

// Reference layout: bits 0-15 polygon (or connection) index, 16-19 type (1 = off-mesh connection),
// 20-47 tile index (all ones for connections), 48-63 salt.
constexpr uint32_t kPolyRefTypeOffMesh = 1;
constexpr uint32_t kOffMeshTileBits = 0xFFFFFFFu;

inline NavMeshPolyRef EncodeTileRef(uint32_t salt, uint32_t tileIndex)
{
    return ((NavMeshPolyRef)(salt & 0xFFFF) << 48) | ((NavMeshPolyRef)(tileIndex & 0xFFFFFFF) << 20);
}
inline NavMeshPolyRef EncodePolyRef(uint32_t salt, uint32_t tileIndex, uint32_t polyIndex)
{
    return EncodeTileRef(salt, tileIndex) | (polyIndex & 0xFFFF);
}
inline NavMeshPolyRef EncodeOffMeshRef(uint32_t salt, uint32_t index)
{
    return ((NavMeshPolyRef)(salt & 0xFFFF) << 48) | ((NavMeshPolyRef)0xFFFFFFF1u << 16) | (index & 0xFFFF);
}
inline uint32_t DecodePolyIndex(NavMeshPolyRef ref) { return (uint32_t)(ref & 0xFFFF); }
inline uint32_t DecodeRefType(NavMeshPolyRef ref) { return (uint32_t)((ref >> 16) & 0xF); }
inline uint32_t DecodeTileIndex(NavMeshPolyRef ref) { return (uint32_t)((ref >> 20) & 0xFFFFFFF); }
inline uint32_t DecodeSalt(NavMeshPolyRef ref) { return (uint32_t)(ref >> 48); }
inline bool IsOffMeshRef(NavMeshPolyRef ref) { return DecodeRefType(ref) == kPolyRefTypeOffMesh; }

// Salts and versions advance within 16 bits and skip 0.
inline uint32_t NextSalt(uint32_t salt)
{
    uint32_t next = (salt + 1) & 0xFFFF;
    return next == 0 ? 1 : next;
}

// Pools of records chained through their `next` field: an empty free list doubles the pool (4 at first) and
// chains the new records in ascending order. Returns the new free-list head.
template <class T> int32_t GrowNavPool(NavArray<T>& pool, int32_t& freeHead)
{
    const size_t oldCap = pool.size();
    const size_t newCap = oldCap ? oldCap * 2 : 4;
    pool.resize(newCap);
    for (size_t i = oldCap; i < newCap; ++i)
        pool[i].next = (i + 1 < newCap) ? (int32_t)(i + 1) : -1;
    freeHead = (int32_t)oldCap;
    return freeHead;
}

constexpr uint8_t kLinkSideInternal = 0xFF;

struct NavMeshPolyLink
{
    NavMeshPolyRef ref;
    int32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t bmin;
    uint8_t bmax;
};

} // namespace Nav
