#pragma once
// Reads back an array of equally sized memory blocks (the blocks of a BlockMemoryCacheWriter): block
// i is blocks[i], the last one holding what is left of the total size.
#include <cstddef>
#include <cstdint>
#include "Runtime/Serialize/Cache/CacheReaderBase.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
  public:
    // The block array is not owned and must hold every block of the total size. A negative total
    // size reads as empty.
    MemoryCacherReadBlocks(uint8_t* const* blocks, int32_t totalSize, uint64_t blockSize);

    bool ReadDirect(void* destination, uint64_t position, size_t size) override;
    bool LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(int32_t block) override {}
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return core::string("none"); }
    uint64_t GetFileSize() const override { return m_TotalSize; }
    void* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

  private:
    uint8_t* const* m_Blocks;
    uint64_t m_TotalSize;
    uint64_t m_BlockSize;
};
