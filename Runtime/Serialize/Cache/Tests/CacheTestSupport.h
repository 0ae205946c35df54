#pragma once
// Test helpers for the block caches: an in-memory block source whose blocks can be made to fail, and
// a byte pattern whose every position is recognisable.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Serialize/Cache/CacheReaderBase.h"

namespace cache_test
{
// Byte i of the pattern: distinct for neighbouring positions and across blocks of any small size.
inline std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Blocks are slices of a byte vector. Records every ReadDirect; blocks listed in failBlocks fail to
// lock (their bytes come back as zeros), as a real file's failed read does.
class VectorBlockReader : public CacheReaderBase
{
  public:
    VectorBlockReader(std::vector<uint8_t> bytes, uint64_t blockSize) : m_Bytes(std::move(bytes)), m_BlockSize(blockSize)
    {
    }

    bool ReadDirect(void* destination, uint64_t position, size_t size) override
    {
        directReads.push_back({position, size});
        std::memcpy(destination, m_Bytes.data() + position, size);
        return true;
    }
    bool LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) override
    {
        ++locks;
        uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
        if (start >= m_Bytes.size())
        {
            begin = end = m_Bytes.data();
            return true;
        }
        uint64_t length = std::min<uint64_t>(m_BlockSize, m_Bytes.size() - start);
        m_Scratch.assign(m_Bytes.begin() + start, m_Bytes.begin() + start + length);
        bool fails = failBlocks.count(block) != 0;
        if (fails)
            std::fill(m_Scratch.begin(), m_Scratch.end(), 0);
        begin = m_Scratch.data();
        end = begin + length;
        return !fails;
    }
    void UnlockBlock(int32_t block) override { ++unlocks; }
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return core::string("test/blocks.bin"); }
    uint64_t GetFileSize() const override { return m_Bytes.size(); }

    struct DirectRead
    {
        uint64_t position;
        size_t size;
    };
    std::vector<DirectRead> directReads;
    std::set<int32_t> failBlocks;
    int locks = 0;
    int unlocks = 0;

  private:
    std::vector<uint8_t> m_Bytes;
    std::vector<uint8_t> m_Scratch;
    uint64_t m_BlockSize;
};

inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t start, size_t n)
{
    return std::vector<uint8_t>(bytes.begin() + start, bytes.begin() + start + n);
}
} // namespace cache_test
