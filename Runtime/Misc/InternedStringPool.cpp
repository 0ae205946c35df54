#include "Runtime/Misc/InternedStringPool.h"
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/CommonStrings.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace InternedStringPoolState
{
std::atomic<InternedStringPool*> gPool{nullptr};

void CreatePoolCallback(void*)
{
    InternedStringPool::CreateGlobal();
}

void DestroyPoolCallback(void*)
{
    InternedStringPool::DestroyGlobal();
}

RegisterRuntimeInitializeAndCleanup gPoolRegistration(CreatePoolCallback, DestroyPoolCallback, -1);
} // namespace InternedStringPoolState

uint32_t InternedStringPool::Hash(const char* text)
{
    uint32_t hash = 0x811C9DC5u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c)
    {
        hash ^= *c;
        hash *= 16777619u;
    }
    return hash;
}

InternedStringPool::InternedStringPool() : m_Buckets()
{
    // The common strings are fixed, so each bucket is sized exactly once instead of grown and shrunk.
    int counts[kBucketCount] = {};
    for (int i = 0; i < kCommonStringCount; ++i)
        ++counts[Hash(GetCommonString(i)) % kBucketCount];
    for (int b = 0; b < kBucketCount; ++b)
    {
        if (counts[b] != 0)
            m_Buckets[b].entries = static_cast<Entry*>(MallocWithLabel(
                sizeof(Entry) * counts[b], 16, kMemString, kAllocateOptionNone, "", __LINE__));
    }
    for (int i = 0; i < kCommonStringCount; ++i)
    {
        const char* text = GetCommonString(i);
        uint32_t hash = Hash(text);
        Bucket& bucket = m_Buckets[hash % kBucketCount];
        bucket.entries[bucket.count++] = Entry{hash, text};
    }
}

InternedStringPool::~InternedStringPool()
{
    for (Bucket& bucket : m_Buckets)
    {
        if (bucket.entries != nullptr)
            FreeWithLabel(bucket.entries, kMemString);
    }
}

const char* InternedStringPool::Find(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    if (IsInCommonStringBlock(text))
        return text;
    uint32_t hash = Hash(text);
    const Bucket& bucket = m_Buckets[hash % kBucketCount];
    for (int i = 0; i < bucket.count; ++i)
    {
        if (bucket.entries[i].hash == hash && strcmp(bucket.entries[i].text, text) == 0)
            return bucket.entries[i].text;
    }
    return nullptr;
}

InternedStringPool* InternedStringPool::Get()
{
    return InternedStringPoolState::gPool.load(std::memory_order_acquire);
}

void InternedStringPool::CreateGlobal()
{
    if (Get() != nullptr)
        return;
    InternedStringPool* pool = VELMO_NEW_ALIGNED(InternedStringPool, kMemString, 16)();
    InternedStringPoolState::gPool.store(pool, std::memory_order_release);
}

void InternedStringPool::DestroyGlobal()
{
    InternedStringPool* pool = InternedStringPoolState::gPool.exchange(nullptr, std::memory_order_acq_rel);
    VELMO_DELETE(pool, kMemString);
}

const char* InternedStringPool::FindGlobal(const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (IsInCommonStringBlock(text))
        return text;
    InternedStringPool* pool = Get();
    return pool != nullptr ? pool->Find(text) : nullptr;
}
