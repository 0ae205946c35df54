#pragma once
// The 128-bit SpookyHash (version 2) of a byte range. The two 64-bit values are the seeds on entry and
// the hash on return, so a content hash can be accumulated over several fields by passing each result
// on as the next call's seeds. The values are fixed by the published algorithm and must stay
// bit-exact: inputs below 192 bytes take the short path, longer ones are mixed in 96-byte blocks.
#include <cstddef>
#include <cstdint>

class SpookyHash
{
  public:
    static void Hash128(const void* bytes, size_t length, uint64_t* hash1, uint64_t* hash2);

    static constexpr size_t kNumVars = 12;                // state words of the long path
    static constexpr size_t kBlockSize = kNumVars * 8;    // 96 bytes mixed per step
    static constexpr size_t kShortLimit = 2 * kBlockSize; // below this the short path runs
    static constexpr uint64_t kConst = 0xdeadbeefdeadbeefULL;

  private:
    static void Short(const uint8_t* bytes, size_t length, uint64_t* hash1, uint64_t* hash2);
};
