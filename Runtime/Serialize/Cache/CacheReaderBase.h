#pragma once
// The read-only source under a read cursor, cut into blocks of one size. A block is made available
// with LockBlock and stays valid until UnlockBlock; whole blocks can also be copied straight into the
// caller's memory with ReadDirect, bypassing the block cache.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class CacheReaderBase
{
  public:
    CacheReaderBase() = default;
    virtual ~CacheReaderBase() = default;
    CacheReaderBase(const CacheReaderBase&) = delete;
    CacheReaderBase& operator=(const CacheReaderBase&) = delete;

    // Copies size bytes from the absolute position into destination. False when the bytes could not
    // be read; destination then holds zeros, never bytes of an earlier read.
    virtual bool ReadDirect(void* destination, uint64_t position, size_t size) = 0;
    // Makes the block available: begin is its first byte, end one past its last valid byte. A block
    // that starts at or past the end of the source is empty (begin == end). False when the block's
    // bytes could not be read; the block then reads as zeros.
    virtual bool LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) = 0;
    virtual void UnlockBlock(int32_t block) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    // Names the source in messages.
    virtual core::string GetPath() const = 0;
    virtual uint64_t GetFileSize() const = 0;
    // The whole content when it is one contiguous memory range. Sources that are not log an error and
    // answer null.
    virtual void* GetAddressOfMemory();
};
