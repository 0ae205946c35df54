#pragma once
// Writes into a list of separately allocated 256-byte blocks (the copy buffer of object
// instantiation), read back through a MemoryCacherReadBlocks over GetBlocks. Blocks are zero until
// written.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Cache/CacheWriterBase.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
  public:
    static constexpr uint64_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;

    // Records the size and keeps size / 256 + 1 blocks; true.
    bool CompleteWriting(uint64_t size) override;
    void LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(int32_t block) override { --m_LockCount; }
    uint64_t GetBlockSize() const override { return kBlockSize; }
    core::string GetPath() const override { return core::string("MemoryStream"); }
    // The size recorded by CompleteWriting.
    uint64_t GetFileSize() const { return m_Size; }

    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

  private:
    // Frees the blocks from n on and allocates zeroed blocks up to n.
    void Resize(size_t n);

    uint64_t m_Size = 0;
    int32_t m_LockCount = 0;
    MemLabelId m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
