#pragma once
// The growable sink under a write cursor, cut into blocks of one size. LockBlock makes a block
// writable, creating it and every block before it when they do not exist yet.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class CacheWriterBase
{
  public:
    CacheWriterBase() = default;
    virtual ~CacheWriterBase() = default;
    CacheWriterBase(const CacheWriterBase&) = delete;
    CacheWriterBase& operator=(const CacheWriterBase&) = delete;

    // Fixes the final size of the written data; true on success.
    virtual bool CompleteWriting(uint64_t size) = 0;
    // Kept for the order of the writer's operations; no writer overrides it and nothing calls it.
    virtual bool Reserved() { return false; }
    virtual void LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) = 0;
    virtual void UnlockBlock(int32_t block) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    virtual core::string GetPath() const = 0;
    // Writers whose content is not one contiguous memory range log an error and answer null.
    virtual void* GetAddressOfMemory();
};
