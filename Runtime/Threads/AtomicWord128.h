#pragma once
// A {word, tag} pair of 64-bit values that is read and changed as one 16-byte value: the head of the
// lock-free containers (AtomicStack, AtomicQueue, TaggedList). The word is a node pointer; the tag is a
// counter or version that changes with the head, so that a compare-and-swap made with a stale pair fails.
//
// With g++ 12, std::atomic and the __atomic builtins on 16 bytes call libatomic and are not lock-free;
// the __sync builtins on __int128 inline `lock cmpxchg16b` when compiled with -mcx16 (the project's
// flags). Every 16-byte operation here is therefore built on __sync_val_compare_and_swap:
// - CompareAndSwap: the one primitive (a full barrier);
// - Load: an exact 16-byte read, done as a compare-and-swap of 0 with 0 (it writes back the value it
//   found when that was zero, so it needs writable memory and takes the cache line);
// - LoadForUpdate: a split read, tag first, then word, each with acquire order. The pair may be torn,
//   but only ever as {newer word, older tag}; every caller hands the pair to CompareAndSwap, which then
//   fails because the tag (or version) it holds no longer matches, or succeeds against a real state;
// - Exchange and Store: compare-and-swap loops.
// The thread sanitizer sees the compare-and-swap as its 16-byte atomic and the halves as 8-byte
// atomics, so the containers need no special road under it.
#include <cstdint>

#if !defined(__x86_64__) && !defined(__aarch64__)
#error "AtomicWord128 needs a 64-bit target with a 16-byte compare-and-swap"
#endif

struct AtomicWord128
{
    struct Pair
    {
        uintptr_t word;
        uint64_t tag;
    };

    static_assert(sizeof(uintptr_t) == 8, "the word half must be 64 bits");

    AtomicWord128() : whole(0) {}
    AtomicWord128(const AtomicWord128&) = delete;
    AtomicWord128& operator=(const AtomicWord128&) = delete;

    // The tag half alone, and the word half alone (8-byte atomic reads).
    uint64_t LoadTag() const { return __atomic_load_n(&halves.tag, __ATOMIC_ACQUIRE); }
    uintptr_t LoadWord() const { return __atomic_load_n(&halves.word, __ATOMIC_ACQUIRE); }

    Pair LoadForUpdate() const
    {
        Pair pair;
        pair.tag = __atomic_load_n(&halves.tag, __ATOMIC_ACQUIRE);
        pair.word = __atomic_load_n(&halves.word, __ATOMIC_ACQUIRE);
        return pair;
    }

    Pair Load() { return Unpack(__sync_val_compare_and_swap(&whole, Whole(0), Whole(0))); }

    bool CompareAndSwap(Pair expected, Pair desired)
    {
        return __sync_bool_compare_and_swap(&whole, Pack(expected), Pack(desired));
    }

    Pair Exchange(Pair desired)
    {
        Whole expected = Pack(LoadForUpdate());
        for (;;)
        {
            Whole found = __sync_val_compare_and_swap(&whole, expected, Pack(desired));
            if (found == expected)
                return Unpack(found);
            expected = found;
        }
    }

    void Store(Pair desired) { Exchange(desired); }

private:
    typedef unsigned __int128 Whole;

    static Whole Pack(Pair pair) { return (static_cast<Whole>(pair.tag) << 64) | pair.word; }
    static Pair Unpack(Whole value)
    {
        return Pair{static_cast<uintptr_t>(value), static_cast<uint64_t>(value >> 64)};
    }

    // Little-endian: the low 8 bytes of the 16-byte value are the word, the high 8 bytes the tag.
    union alignas(16)
    {
        Whole whole;
        struct
        {
            uintptr_t word;
            uint64_t tag;
        } halves;
    };
};

static_assert(sizeof(AtomicWord128) == 16 && alignof(AtomicWord128) == 16, "AtomicWord128 is one aligned 16-byte value");
