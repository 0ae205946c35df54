#pragma once
// Writes into a growable byte array that the caller owns: block i is the 256 bytes at offset i * 256
// of the array. Locking a block grows the array to the block's end (its capacity at least doubling);
// bytes a block brings in are zero until written. CompleteWriting cuts the array to the written size.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Cache/CacheWriterBase.h"

class MemoryCacheWriter : public CacheWriterBase
{
  public:
    static constexpr uint64_t kBlockSize = 256;

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data) {}

    bool CompleteWriting(uint64_t size) override;
    void LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(int32_t block) override { --m_LockCount; }
    uint64_t GetBlockSize() const override { return kBlockSize; }
    core::string GetPath() const override { return core::string("MemoryStream"); }
    void* GetAddressOfMemory() override { return m_Data.data(); }

    int GetLockCount() const { return m_LockCount; }

  private:
    dynamic_array<uint8_t>& m_Data;
    int m_LockCount = 0;
};
