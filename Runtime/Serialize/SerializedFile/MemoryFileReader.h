#pragma once
// A block source over a copy of bytes in memory: serialized files held in memory (tests, the fuzz entry
// point, data handed over from elsewhere) open through it like files.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Cache/CacheReaderBase.h"

class MemoryFileReader : public CacheReaderBase
{
  public:
    MemoryFileReader(const uint8_t* data, size_t size, const char* path, uint64_t blockSize = 4096);

    bool ReadDirect(void* destination, uint64_t position, size_t size) override;
    bool LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(int32_t) override {}
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return m_Path; }
    uint64_t GetFileSize() const override { return m_Bytes.size(); }
    void* GetAddressOfMemory() override { return m_Bytes.data(); }

  private:
    dynamic_array<uint8_t> m_Bytes;
    core::string m_Path;
    uint64_t m_BlockSize;
};
