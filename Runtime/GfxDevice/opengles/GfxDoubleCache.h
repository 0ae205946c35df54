#pragma once
// A hash map read without locks and written rarely: readers follow an atomically published pointer to
// the current table; writers take a mutex, write into that table in place when it has room, and otherwise
// build a larger (or smaller) copy, publish it and retire the old one. A retired table is freed only after
// a frame boundary has passed (OnFrameBoundary), so a reader never walks freed memory as long as it does
// not keep a table across a frame boundary.
//
// Each slot is one 16-byte {key, value} pair stored and loaded atomically (lock cmpxchg16b): a reader never
// sees a key with another key's value. Keys are hashed with xxHash32 (seed 0x8F37154B); open addressing
// with growing probe steps (1, 2, 3, ...); the load factor stays at or below one half; the table never
// has fewer than 32 buckets. Two key values are reserved as markers (empty and deleted) and never stored.
//
// Instances: TextureID keys (TextureIdMap) and 64-bit keys.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Threads/AtomicWord128.h"
#include "Runtime/Threads/Mutex.h"

template <class Key> struct GfxDoubleCacheMarkers;
template <> struct GfxDoubleCacheMarkers<uint32_t>
{
    static constexpr uint32_t kEmpty = 0xFEFEFEFEu;
    static constexpr uint32_t kDeleted = 0xFFFFFFFFu;
};
template <> struct GfxDoubleCacheMarkers<uint64_t>
{
    static constexpr uint64_t kEmpty = 0xFEFEFEFEFEFEFEFEull;
    static constexpr uint64_t kDeleted = 0xFFFFFFFFFFFFFFFFull;
};

// xxHash32 of the key's bytes with the device's seed.
uint32_t GfxGenericHash(const void* data, size_t size);

template <class Key> class GfxDoubleCache
{
  public:
    typedef intptr_t Value;
    static constexpr uint64_t kMinBuckets = 32;

    GfxDoubleCache();
    ~GfxDoubleCache();
    GfxDoubleCache(const GfxDoubleCache&) = delete;
    GfxDoubleCache& operator=(const GfxDoubleCache&) = delete;

    // No lock. The stored value, or `defaultValue` when the key is absent or its value is 0.
    Value Get(Key key, Value defaultValue) const;
    // Stores the pair when the key is absent and answers the stored value (an existing value is kept).
    // Marker keys are refused (answer 0).
    Value Set(Key key, Value value);
    // Marks the key's slot deleted; nothing is freed.
    void Erase(Key key);
    // Frees the tables retired before the previous boundary. Called once a frame by the owner.
    void OnFrameBoundary();

    // A reader's hold of the current table (valid until the next frame boundary).
    class View
    {
      public:
        Value Get(Key key, Value defaultValue) const;
      private:
        friend class GfxDoubleCache;
        explicit View(const void* table) : m_Table(table) {}
        const void* m_Table;
    };
    View GetView() const { return View(m_Table.load(std::memory_order_acquire)); }

    uint64_t GetBucketCount() const;
    uint64_t GetLiveCount() const;
    size_t GetRetiredTableCount() const;

  private:
    struct Table;
    static Table* NewTable(uint64_t buckets);
    static void FreeTable(Table* table);
    static void SetThresholds(Table& table);
    static AtomicWord128* Probe(const Table& table, Key key, AtomicWord128** insertAt);
    static Value Find(const Table* table, Key key, Value defaultValue);
    static Table* CopyTable(const Table& source, uint64_t minimumSize);
    uint64_t ResizeTarget(const Table& table) const;

    std::atomic<Table*> m_Table;
    mutable Mutex m_Mutex;
    std::vector<Table*> m_RetiredThisFrame;
    std::vector<Table*> m_RetiredEarlier;
};

extern template class GfxDoubleCache<uint32_t>;
extern template class GfxDoubleCache<uint64_t>;

typedef GfxDoubleCache<uint32_t> TextureIdMap;
