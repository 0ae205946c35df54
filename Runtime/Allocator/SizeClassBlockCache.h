#pragma once
// A small cache of freed system-heap (malloc) blocks, filed by length in steps of 16 bytes up to a
// little over 4 KiB, so that a block freed and allocated again on one thread does not go back to the
// system heap in between. Not thread-safe: one thread uses it at a time. Trivially destructible (it can
// live in thread-local storage without a guard); ReleaseAll returns every block to the system heap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct SizeClassBlockCache
{
    static constexpr size_t kStep = 16;
    static constexpr size_t kClasses = 4160 / kStep;
    static constexpr uint32_t kBlocksPerClass = 32;
    static constexpr size_t kMaxBytes = 256 * 1024;

    // A block of at least length bytes (a multiple of the step), or null.
    void* Take(size_t length)
    {
        size_t index = length / kStep;
        if (index >= kClasses || blocks[index] == nullptr)
            return nullptr;
        void* block = blocks[index];
        blocks[index] = *static_cast<void**>(block);
        --counts[index];
        bytes -= index * kStep;
        return block;
    }

    // Keeps a block of at least length bytes (a multiple of the step); false when it does not fit
    // (the caller frees it).
    bool Keep(void* block, size_t length)
    {
        size_t index = length / kStep;
        if (index >= kClasses || counts[index] >= kBlocksPerClass || bytes + index * kStep > kMaxBytes)
            return false;
        *static_cast<void**>(block) = blocks[index];
        blocks[index] = block;
        ++counts[index];
        bytes += index * kStep;
        return true;
    }

    void ReleaseAll()
    {
        for (size_t i = 0; i < kClasses; ++i)
        {
            while (void* block = blocks[i])
            {
                blocks[i] = *static_cast<void**>(block);
                free(block);
            }
            counts[i] = 0;
        }
        bytes = 0;
    }

    size_t bytes;
    void* blocks[kClasses];
    uint32_t counts[kClasses];
};
