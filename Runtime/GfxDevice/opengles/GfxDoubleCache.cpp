#include "Runtime/GfxDevice/opengles/GfxDoubleCache.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

uint32_t GfxGenericHash(const void* data, size_t size)
{
    return XXH32(data, size, 0x8F37154Bu);
}

template <class Key> struct GfxDoubleCache<Key>::Table
{
    // The counts change in place under the writer lock while readers look at them.
    std::atomic<uint64_t> deletedCount{0};
    uint64_t bucketCount = 0;
    std::atomic<uint64_t> elementCount{0}; // occupied slots, deleted ones included
    uint64_t shrinkThreshold = 0;
    uint64_t enlargeThreshold = 0;
    bool considerShrink = false;
    AtomicWord128* slots = nullptr;
};

namespace
{
// Load of a whole slot, and the pair as {key, value}.
inline AtomicWord128::Pair LoadSlot(AtomicWord128& slot)
{
    return slot.Load();
}

uint64_t SmallestSizeAbove(uint64_t minimum, uint64_t count)
{
    uint64_t size = 32;
    while (size < minimum || static_cast<uint64_t>(size * 0.5f) <= count)
        size *= 2;
    return size;
}
} // namespace

template <class Key> typename GfxDoubleCache<Key>::Table* GfxDoubleCache<Key>::NewTable(uint64_t buckets)
{
    Table* table = new Table;
    table->bucketCount = buckets;
    table->slots = new AtomicWord128[buckets];
    for (uint64_t i = 0; i < buckets; ++i)
        table->slots[i].Store(
            AtomicWord128::Pair{static_cast<uintptr_t>(GfxDoubleCacheMarkers<Key>::kEmpty), 0});
    SetThresholds(*table);
    return table;
}

template <class Key> void GfxDoubleCache<Key>::FreeTable(Table* table)
{
    delete[] table->slots;
    delete table;
}

template <class Key> void GfxDoubleCache<Key>::SetThresholds(Table& table)
{
    table.shrinkThreshold = static_cast<uint64_t>(table.bucketCount * 0.2f);
    table.enlargeThreshold = static_cast<uint64_t>(table.bucketCount * 0.5f);
    table.considerShrink = false;
}

template <class Key> GfxDoubleCache<Key>::GfxDoubleCache() : m_Table(NewTable(kMinBuckets))
{
}

template <class Key> GfxDoubleCache<Key>::~GfxDoubleCache()
{
    for (Table* table : m_RetiredThisFrame)
        FreeTable(table);
    for (Table* table : m_RetiredEarlier)
        FreeTable(table);
    FreeTable(m_Table.load(std::memory_order_relaxed));
}

// Walks the key's probe path. Answers its slot, or null; *insertAt receives the first deleted slot on the
// path (when the table has any) or the empty slot that ended it.
template <class Key>
AtomicWord128* GfxDoubleCache<Key>::Probe(const Table& table, Key key, AtomicWord128** insertAt)
{
    const uint64_t mask = table.bucketCount - 1;
    uint64_t bucket = GfxGenericHash(&key, sizeof(key)) & mask;
    AtomicWord128* firstDeleted = nullptr;
    for (uint64_t probe = 1; probe <= table.bucketCount; ++probe)
    {
        AtomicWord128& slot = table.slots[bucket];
        const Key found = static_cast<Key>(LoadSlot(slot).word);
        if (found == GfxDoubleCacheMarkers<Key>::kEmpty)
        {
            if (insertAt != nullptr)
                *insertAt = firstDeleted != nullptr ? firstDeleted : &slot;
            return nullptr;
        }
        if (found == key)
            return &slot;
        if (found == GfxDoubleCacheMarkers<Key>::kDeleted && firstDeleted == nullptr &&
            table.deletedCount > 0)
            firstDeleted = &slot;
        bucket = (bucket + probe) & mask;
    }
    // The load factor keeps empty slots, so a full walk does not happen; refuse to insert if it did.
    if (insertAt != nullptr)
        *insertAt = firstDeleted;
    return nullptr;
}

template <class Key>
typename GfxDoubleCache<Key>::Value GfxDoubleCache<Key>::Find(const Table* table, Key key, Value defaultValue)
{
    if (table->elementCount == table->deletedCount)
        return defaultValue;
    AtomicWord128* slot = Probe(*table, key, nullptr);
    if (slot == nullptr)
        return defaultValue;
    const AtomicWord128::Pair pair = LoadSlot(*slot);
    // The slot may have changed since the probe saw it: the pair read as a whole decides.
    if (static_cast<Key>(pair.word) != key || pair.tag == 0)
        return defaultValue;
    return static_cast<Value>(pair.tag);
}

template <class Key>
typename GfxDoubleCache<Key>::Value GfxDoubleCache<Key>::Get(Key key, Value defaultValue) const
{
    return Find(m_Table.load(std::memory_order_acquire), key, defaultValue);
}

template <class Key>
typename GfxDoubleCache<Key>::Value GfxDoubleCache<Key>::View::Get(Key key, Value defaultValue) const
{
    return Find(static_cast<const Table*>(m_Table), key, defaultValue);
}

template <class Key>
typename GfxDoubleCache<Key>::Table* GfxDoubleCache<Key>::CopyTable(const Table& source, uint64_t minimumSize)
{
    const uint64_t live = source.elementCount - source.deletedCount;
    Table* copy = NewTable(SmallestSizeAbove(minimumSize, live));
    const uint64_t mask = copy->bucketCount - 1;
    for (uint64_t i = 0; i < source.bucketCount; ++i)
    {
        const AtomicWord128::Pair pair = LoadSlot(source.slots[i]);
        const Key key = static_cast<Key>(pair.word);
        if (key == GfxDoubleCacheMarkers<Key>::kEmpty || key == GfxDoubleCacheMarkers<Key>::kDeleted)
            continue;
        uint64_t bucket = GfxGenericHash(&key, sizeof(key)) & mask;
        for (uint64_t probe = 1;
             static_cast<Key>(LoadSlot(copy->slots[bucket]).word) != GfxDoubleCacheMarkers<Key>::kEmpty;
             ++probe)
            bucket = (bucket + probe) & mask;
        copy->slots[bucket].Store(pair);
        ++copy->elementCount;
    }
    return copy;
}

// The new bucket count for one more element, or 0 when the table keeps its size.
template <class Key> uint64_t GfxDoubleCache<Key>::ResizeTarget(const Table& table) const
{
    const uint64_t live = table.elementCount - table.deletedCount;
    if (table.considerShrink && live < table.shrinkThreshold && table.bucketCount > kMinBuckets)
    {
        uint64_t size = table.bucketCount / 2;
        while (size > kMinBuckets && static_cast<uint64_t>(size * 0.2f) > live)
            size /= 2;
        return size < kMinBuckets ? kMinBuckets : size;
    }
    if (table.elementCount + 1 > table.enlargeThreshold)
    {
        const uint64_t target = SmallestSizeAbove(0, table.elementCount + 1);
        if (target > table.bucketCount)
            return SmallestSizeAbove(0, table.elementCount + 1 - table.deletedCount);
    }
    return 0;
}

template <class Key> typename GfxDoubleCache<Key>::Value GfxDoubleCache<Key>::Set(Key key, Value value)
{
    if (key == GfxDoubleCacheMarkers<Key>::kEmpty || key == GfxDoubleCacheMarkers<Key>::kDeleted)
        return 0;
    Mutex::AutoLock lock(m_Mutex);
    Table* table = m_Table.load(std::memory_order_acquire);
    AtomicWord128* insertAt = nullptr;
    if (AtomicWord128* slot = Probe(*table, key, &insertAt))
        return static_cast<Value>(LoadSlot(*slot).tag);
    if (const uint64_t size = ResizeTarget(*table))
    {
        Table* bigger = CopyTable(*table, size);
        m_Table.store(bigger, std::memory_order_release);
        m_RetiredThisFrame.push_back(table);
        table = bigger;
        Probe(*table, key, &insertAt);
    }
    if (insertAt == nullptr)
        return 0;
    const bool reusesDeleted =
        static_cast<Key>(LoadSlot(*insertAt).word) == GfxDoubleCacheMarkers<Key>::kDeleted;
    insertAt->Store(AtomicWord128::Pair{static_cast<uintptr_t>(key), static_cast<uint64_t>(value)});
    if (reusesDeleted)
        --table->deletedCount;
    else
        ++table->elementCount;
    return value;
}

template <class Key> void GfxDoubleCache<Key>::Erase(Key key)
{
    Mutex::AutoLock lock(m_Mutex);
    Table* table = m_Table.load(std::memory_order_acquire);
    if (table->elementCount == table->deletedCount)
        return;
    AtomicWord128* slot = Probe(*table, key, nullptr);
    if (slot == nullptr)
        return;
    slot->Store(AtomicWord128::Pair{static_cast<uintptr_t>(GfxDoubleCacheMarkers<Key>::kDeleted), 0});
    ++table->deletedCount;
    table->considerShrink = true;
}

template <class Key> void GfxDoubleCache<Key>::OnFrameBoundary()
{
    Mutex::AutoLock lock(m_Mutex);
    for (Table* table : m_RetiredEarlier)
        FreeTable(table);
    m_RetiredEarlier.swap(m_RetiredThisFrame);
    m_RetiredThisFrame.clear();
}

template <class Key> uint64_t GfxDoubleCache<Key>::GetBucketCount() const
{
    return m_Table.load(std::memory_order_acquire)->bucketCount;
}

template <class Key> uint64_t GfxDoubleCache<Key>::GetLiveCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    const Table* table = m_Table.load(std::memory_order_acquire);
    return table->elementCount - table->deletedCount;
}

template <class Key> size_t GfxDoubleCache<Key>::GetRetiredTableCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_RetiredThisFrame.size() + m_RetiredEarlier.size();
}

template class GfxDoubleCache<uint32_t>;
template class GfxDoubleCache<uint64_t>;
