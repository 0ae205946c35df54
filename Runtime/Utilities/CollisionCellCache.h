#pragma once
// A cache of one result per (position cell, direction) pair: an open-addressing hash map with 64-bit
// keys, triangular probing and a 2/3 load limit. A position is cut into cells of size s across and 4 s
// tall; the direction counts only by its dominant axis and sign. Vectors are passed as three floats
// (x, y, z), so any vector type with contiguous components can be handed in.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class CollisionCellCache
{
  public:
    explicit CollisionCellCache(MemLabelId label = kMemHashMap);
    ~CollisionCellCache();
    CollisionCellCache(const CollisionCellCache&) = delete;
    CollisionCellCache& operator=(const CollisionCellCache&) = delete;

    // Stores the payload for the position's cell and the direction (an existing entry is overwritten).
    // Always true.
    bool Insert(const float position[3], const float direction[3], const float firstVector[3],
                const float secondVector[3], int32_t firstInt, int32_t secondInt, float cellSize);
    // Copies the payload out when the pair is cached.
    bool Lookup(const float position[3], const float direction[3], float firstVector[3],
                float secondVector[3], int32_t& firstInt, int32_t& secondInt, float cellSize) const;

    size_t GetEntryCount() const { return m_EntryCount; }
    size_t GetBucketCount() const { return m_Mask + 1; }

    // The 64-bit key of a position cell and a direction: CityHash64 of the cell's three int32 indices,
    // XORed with the direction's code (0/1 +x/-x, 2/3 +y/-y, 4/5 +z/-z; x wins ties, then y).
    static uint64_t MakeKey(const float position[3], const float direction[3], float cellSize);
    static int DirectionCode(const float direction[3]);

    struct Bucket
    {
        uint32_t hash; // upper 32 bits of the key with the two lowest bits cleared, or a marker
        uint64_t key;
        float firstVector[3];
        float secondVector[3];
        int32_t firstInt;
        int32_t secondInt;
    };

  private:
    static constexpr uint32_t kEmptyHash = 0xFFFFFFFF;
    static constexpr uint32_t kDeletedHash = 0xFFFFFFFE;

    static uint32_t BucketHash(uint64_t key) { return static_cast<uint32_t>(key >> 32) & ~3u; }
    // First bucket of a probe: the low two bits of a bucket hash are always clear, so they are skipped.
    size_t FirstBucket(uint32_t hash) const { return (hash >> 2) & m_Mask; }
    const Bucket* Find(uint64_t key) const;
    void Rebuild(size_t bucketCount);

    Bucket* m_Buckets;
    size_t m_Mask;
    size_t m_EntryCount;
    size_t m_InsertsLeft;
    MemLabelId m_Label;
};
