#include "Runtime/Utilities/CollisionCellCache.h"
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/CityHash.h"

namespace collision_cell_cache_detail
{
// Every new table shares this one empty bucket until its first insert.
CollisionCellCache::Bucket gSharedEmptyBucket = {0xFFFFFFFF, 0, {0, 0, 0}, {0, 0, 0}, 0, 0};

// floor(value) as int32, saturating at the ends of the range, NaN giving 0.
inline int32_t FloorToCellIndex(float value)
{
    const double f = std::floor(static_cast<double>(value));
    if (!(f == f))
        return 0;
    if (f <= -2147483648.0)
        return INT32_MIN;
    if (f >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(f);
}

inline void CopyVector(float* target, const float* source)
{
    target[0] = source[0];
    target[1] = source[1];
    target[2] = source[2];
}
} // namespace collision_cell_cache_detail

CollisionCellCache::CollisionCellCache(MemLabelId label)
    : m_Buckets(&collision_cell_cache_detail::gSharedEmptyBucket), m_Mask(0), m_EntryCount(0),
      m_InsertsLeft(0), m_Label(label)
{
}

CollisionCellCache::~CollisionCellCache()
{
    if (m_Buckets != &collision_cell_cache_detail::gSharedEmptyBucket)
        FreeWithLabel(m_Buckets, m_Label);
}

int CollisionCellCache::DirectionCode(const float direction[3])
{
    const float ax = std::fabs(direction[0]);
    const float ay = std::fabs(direction[1]);
    const float az = std::fabs(direction[2]);
    if (ax >= ay && ax >= az)
        return direction[0] > 0.0f ? 0 : 1;
    if (ay >= az)
        return direction[1] > 0.0f ? 2 : 3;
    return direction[2] > 0.0f ? 4 : 5;
}

uint64_t CollisionCellCache::MakeKey(const float position[3], const float direction[3], float cellSize)
{
    using collision_cell_cache_detail::FloorToCellIndex;
    const int32_t cell[3] = {FloorToCellIndex(position[0] / cellSize),
                             FloorToCellIndex(position[1] / (4.0f * cellSize)),
                             FloorToCellIndex(position[2] / cellSize)};
    return CityHash64(cell, sizeof(cell)) ^ static_cast<uint64_t>(DirectionCode(direction));
}

const CollisionCellCache::Bucket* CollisionCellCache::Find(uint64_t key) const
{
    const uint32_t hash = BucketHash(key);
    size_t index = FirstBucket(hash);
    // The load limit keeps empty buckets, so the probe ends; the step bound is a guard.
    for (size_t step = 1; step <= m_Mask + 1; ++step)
    {
        const Bucket& bucket = m_Buckets[index];
        if (bucket.hash == hash && bucket.key == key)
            return &bucket;
        if (bucket.hash == kEmptyHash)
            return nullptr;
        index = (index + step) & m_Mask;
    }
    return nullptr;
}

void CollisionCellCache::Rebuild(size_t bucketCount)
{
    Bucket* buckets = static_cast<Bucket*>(MallocWithLabel(bucketCount * sizeof(Bucket), 8, m_Label));
    for (size_t i = 0; i < bucketCount; ++i)
        buckets[i].hash = kEmptyHash;
    const size_t mask = bucketCount - 1;
    for (size_t i = 0; i <= m_Mask; ++i)
    {
        const Bucket& old = m_Buckets[i];
        if (old.hash == kEmptyHash || old.hash == kDeletedHash)
            continue;
        size_t index = (old.hash >> 2) & mask;
        for (size_t step = 1; buckets[index].hash != kEmptyHash; ++step)
            index = (index + step) & mask;
        buckets[index] = old;
    }
    if (m_Buckets != &collision_cell_cache_detail::gSharedEmptyBucket)
        FreeWithLabel(m_Buckets, m_Label);
    m_Buckets = buckets;
    m_Mask = mask;
    m_InsertsLeft = bucketCount * 2 / 3 - m_EntryCount;
}

bool CollisionCellCache::Insert(const float position[3], const float direction[3], const float firstVector[3],
                                const float secondVector[3], int32_t firstInt, int32_t secondInt,
                                float cellSize)
{
    if (m_InsertsLeft == 0)
    {
        const size_t bucketCount = m_Mask + 1;
        if (m_Buckets == &collision_cell_cache_detail::gSharedEmptyBucket)
            Rebuild(64);
        else if (m_EntryCount * 2 < bucketCount * 2 / 3)
            Rebuild(bucketCount); // only deleted buckets are dropped
        else
            Rebuild(bucketCount * 2);
    }

    const uint64_t key = MakeKey(position, direction, cellSize);
    const uint32_t hash = BucketHash(key);
    size_t index = FirstBucket(hash);
    Bucket* target = nullptr;
    Bucket* firstDeleted = nullptr;
    for (size_t step = 1;; ++step)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.hash == hash && bucket.key == key)
        {
            target = &bucket;
            break;
        }
        if (bucket.hash == kDeletedHash && firstDeleted == nullptr)
            firstDeleted = &bucket;
        if (bucket.hash == kEmptyHash)
        {
            // A new entry: the first deleted bucket on the way, else this empty one (which uses an insert).
            if (firstDeleted != nullptr)
                target = firstDeleted;
            else
            {
                target = &bucket;
                --m_InsertsLeft;
            }
            target->hash = hash;
            target->key = key;
            ++m_EntryCount;
            break;
        }
        index = (index + step) & m_Mask;
    }
    collision_cell_cache_detail::CopyVector(target->firstVector, firstVector);
    collision_cell_cache_detail::CopyVector(target->secondVector, secondVector);
    target->firstInt = firstInt;
    target->secondInt = secondInt;
    return true;
}

bool CollisionCellCache::Lookup(const float position[3], const float direction[3], float firstVector[3],
                                float secondVector[3], int32_t& firstInt, int32_t& secondInt,
                                float cellSize) const
{
    const Bucket* bucket = Find(MakeKey(position, direction, cellSize));
    if (bucket == nullptr)
        return false;
    collision_cell_cache_detail::CopyVector(firstVector, bucket->firstVector);
    collision_cell_cache_detail::CopyVector(secondVector, bucket->secondVector);
    firstInt = bucket->firstInt;
    secondInt = bucket->secondInt;
    return true;
}
