#pragma once
// Finds the common string (Runtime/Misc/CommonStrings.h) equal to a text: 20 buckets of {FNV-1a hash,
// pointer into the common-string block}. The process's pool is made in the runtime initialisation pass
// (order -1) and freed in the cleanup pass; it is read-only in between.
#include <cstdint>

class InternedStringPool
{
  public:
    static constexpr int kBucketCount = 20;

    InternedStringPool();
    ~InternedStringPool();
    InternedStringPool(const InternedStringPool&) = delete;
    InternedStringPool& operator=(const InternedStringPool&) = delete;

    // Null for null text; the text itself when it already points into the common-string block;
    // otherwise the block's copy of an equal common string, or null.
    const char* Find(const char* text) const;

    int GetBucketSize(int bucket) const { return m_Buckets[bucket].count; }

    // The process's pool; null outside the initialisation and cleanup passes.
    static InternedStringPool* Get();
    static void CreateGlobal();
    static void DestroyGlobal();
    // Find on the process's pool; before it exists only the block check applies.
    static const char* FindGlobal(const char* text);

    static uint32_t Hash(const char* text);

  private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    struct Bucket
    {
        Entry* entries;
        int count;
    };

    Bucket m_Buckets[kBucketCount];
};
