#pragma once
// Open-addressing hash map with triangular probing over a power-of-two bucket array.
//
// Each bucket holds the key's hash with its low two bits cleared, the key and the value; the stored
// hash 0xFFFFFFFF marks an empty bucket and 0xFFFFFFFE a deleted one, so a live bucket never looks
// like a marker and most mismatches are rejected without comparing keys. The mask is (bucket count -
// 1) * 8: (hash & mask) / 8 is the first bucket probed, and the probe moves by 1, 2, 3, ... buckets
// (+1, +3, +6, ... from the start), which visits every bucket of a power-of-two table.
//
// Growth: insertions into empty buckets are budgeted; when the budget is spent the next insertion
// rebuilds the table first, at the same size when fewer than a third of the buckets are live (this
// purges deleted buckets) and at double the size otherwise. Live plus deleted buckets therefore stay
// at most two thirds of the table, so every probe ends at an empty bucket. Erasing does not return
// budget. An empty map shares one static, read-only bucket and allocates nothing. Bucket arrays of a few
// MiB and more lie on huge pages where the system allows (a random probe then rarely misses the
// translation cache; on 4 KiB pages nearly every probe of a large table did, and the lookup time
// depended on how the machine's other programs used the shared translation and cache resources).
//
// Insert never replaces the value of an existing key. Keys and values must be trivially copyable.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

// Robert Jenkins' 32-bit integer hash (all arithmetic modulo 2^32).
inline uint32_t HashIntKeyJenkins(uint32_t a)
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

struct IntKeyHashTraits
{
    static uint32_t Hash(int32_t key) { return HashIntKeyJenkins(static_cast<uint32_t>(key)); }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};

template <class Key, class Value, class Traits> class OpenAddressingHashMap
{
  public:
    static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>,
                  "keys and values are copied bytewise");

    static constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;
    static constexpr uint32_t kDeletedHash = 0xFFFFFFFEu;
    static constexpr uint32_t kFirstBucketCount = 64;

    struct Bucket
    {
        uint32_t hash;
        Key key;
        Value value;
        bool IsLive() const { return hash < kDeletedHash; }
    };

    explicit OpenAddressingHashMap(MemLabelId label = kMemDefault)
        : m_Buckets(const_cast<Bucket*>(&kSharedEmptyBucket)), m_Mask(0), m_Count(0), m_InsertionsLeft(0),
          m_Label(label)
    {
    }
    ~OpenAddressingHashMap() { FreeBuckets(); }
    OpenAddressingHashMap(const OpenAddressingHashMap&) = delete;
    OpenAddressingHashMap& operator=(const OpenAddressingHashMap&) = delete;

    // The value stored for the key, or null.
    Value* Find(const Key& key)
    {
        Bucket* bucket = FindBucket(key);
        return bucket != nullptr ? &bucket->value : nullptr;
    }
    const Value* Find(const Key& key) const { return const_cast<OpenAddressingHashMap*>(this)->Find(key); }
    bool Contains(const Key& key) const { return Find(key) != nullptr; }

    // Inserts (key, value) unless the key is present. Returns the stored value and whether it was
    // inserted (false: the existing entry was kept).
    std::pair<Value*, bool> Insert(const Key& key, const Value& value)
    {
        if (m_InsertionsLeft == 0)
            Grow();
        const uint32_t hash = Traits::Hash(key);
        const uint32_t stored = hash & ~3u;
        uint32_t offset = hash & m_Mask;
        uint32_t step = 8;
        Bucket* firstDeleted = nullptr;
        for (;;)
        {
            Bucket& bucket = m_Buckets[offset >> 3];
            if (bucket.hash == stored && Traits::Equal(bucket.key, key))
                return {&bucket.value, false};
            if (bucket.hash == kDeletedHash && firstDeleted == nullptr)
                firstDeleted = &bucket;
            if (bucket.hash == kEmptyHash)
            {
                Bucket* target = firstDeleted;
                if (target == nullptr)
                {
                    target = &bucket;
                    --m_InsertionsLeft;
                }
                target->hash = stored;
                target->key = key;
                target->value = value;
                ++m_Count;
                return {&target->value, true};
            }
            offset = (offset + step) & m_Mask;
            step += 8;
        }
    }

    // Inserts, or overwrites the value of an existing key.
    Value& InsertOrAssign(const Key& key, const Value& value)
    {
        std::pair<Value*, bool> result = Insert(key, value);
        if (!result.second)
            *result.first = value;
        return *result.first;
    }

    // Marks the key's bucket deleted; false when the key is absent.
    bool Erase(const Key& key)
    {
        Bucket* bucket = FindBucket(key);
        if (bucket == nullptr)
            return false;
        bucket->hash = kDeletedHash;
        --m_Count;
        return true;
    }

    // Frees the buckets and returns to the shared empty bucket.
    void Clear()
    {
        FreeBuckets();
        m_Buckets = const_cast<Bucket*>(&kSharedEmptyBucket);
        m_Mask = 0;
        m_Count = 0;
        m_InsertionsLeft = 0;
    }

    // Rebuilds with at least bucketCount buckets (rounded up to a power of two); never shrinks.
    void Reserve(uint32_t bucketCount)
    {
        uint32_t count = 1;
        while (count < bucketCount)
            count <<= 1;
        if (count > GetBucketCount() || m_Mask == 0)
            Rebuild((count - 1) * 8);
    }

    uint32_t GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    uint32_t GetMask() const { return m_Mask; }
    uint32_t GetBucketCount() const { return m_Mask / 8 + 1; }
    uint32_t GetInsertionsLeft() const { return m_InsertionsLeft; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // Visits the live buckets in bucket order: visit(key, value&).
    template <class Visitor> void ForEach(Visitor&& visit)
    {
        const uint32_t count = GetBucketCount();
        for (uint32_t i = 0; i < count; ++i)
            if (m_Buckets[i].IsLive())
                visit(m_Buckets[i].key, m_Buckets[i].value);
    }
    template <class Visitor> void ForEach(Visitor&& visit) const
    {
        const uint32_t count = GetBucketCount();
        for (uint32_t i = 0; i < count; ++i)
            if (m_Buckets[i].IsLive())
                visit(m_Buckets[i].key, static_cast<const Value&>(m_Buckets[i].value));
    }

  private:
    static constexpr Bucket kSharedEmptyBucket{kEmptyHash, Key(), Value()};

    Bucket* FindBucket(const Key& key)
    {
        const uint32_t hash = Traits::Hash(key);
        const uint32_t stored = hash & ~3u;
        uint32_t offset = hash & m_Mask;
        uint32_t step = 8;
        for (;;)
        {
            Bucket& bucket = m_Buckets[offset >> 3];
            if (bucket.hash == stored && Traits::Equal(bucket.key, key))
                return &bucket;
            if (bucket.hash == kEmptyHash)
                return nullptr;
            offset = (offset + step) & m_Mask;
            step += 8;
        }
    }

    void Grow()
    {
        if (m_Mask == 0)
        {
            Rebuild((kFirstBucketCount - 1) * 8);
            return;
        }
        const uint32_t capacity = GetBucketCount();
        if (2 * m_Count < 2 * capacity / 3)
            Rebuild(m_Mask);
        else
            Rebuild(2 * m_Mask + 8);
    }

    void Rebuild(uint32_t newMask)
    {
        const uint32_t newCount = newMask / 8 + 1;
        const size_t bytes = sizeof(Bucket) * size_t(newCount);
        Bucket* buckets = static_cast<Bucket*>(
            MallocWithLabel(bytes, alignof(Bucket), m_Label, kAllocateOptionNone, "", __LINE__));
        if (bytes >= kHugePageTableMinBytes)
            AdviseHugePages(buckets, bytes);
        for (uint32_t i = 0; i < newCount; ++i)
            buckets[i].hash = kEmptyHash;
        const uint32_t oldCount = GetBucketCount();
        for (uint32_t i = 0; i < oldCount; ++i)
        {
            const Bucket& old = m_Buckets[i];
            if (!old.IsLive())
                continue;
            uint32_t offset = old.hash & newMask;
            uint32_t step = 8;
            while (buckets[offset >> 3].hash != kEmptyHash)
            {
                offset = (offset + step) & newMask;
                step += 8;
            }
            std::memcpy(static_cast<void*>(&buckets[offset >> 3]), &old, sizeof(Bucket));
        }
        FreeBuckets();
        m_Buckets = buckets;
        m_Mask = newMask;
        m_InsertionsLeft = 2 * newCount / 3 - m_Count;
    }

    void FreeBuckets()
    {
        if (m_Buckets != &kSharedEmptyBucket)
            FreeWithLabel(m_Buckets, m_Label);
    }

    Bucket* m_Buckets;
    uint32_t m_Mask;
    uint32_t m_Count;
    uint32_t m_InsertionsLeft;
    MemLabelId m_Label;
};

template <class Value> using IntKeyHashMap = OpenAddressingHashMap<int32_t, Value, IntKeyHashTraits>;
