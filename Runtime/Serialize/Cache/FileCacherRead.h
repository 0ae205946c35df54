#pragma once
// Caches a file in two block buffers filled through the asynchronous file reader. The object holds no
// open file of its own: every block is a read request of the reader, which keeps the file open in its
// cache until the cacher is destroyed. With prefetching on, locking block n starts the background read
// of block n + 1 into the other buffer, so the two alternate.
//
// A block whose read fails is handed out as zeros and LockBlock answers false (the cursor then reports
// the file as corrupt); the slot is emptied so that a later lock reads it again.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/Cache/CacheReaderBase.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"

class FileCacherRead : public CacheReaderBase
{
  public:
    // Serialized files are read with 7168-byte blocks and no prefetching.
    static constexpr uint64_t kSerializedFileBlockSize = 7168;

    // Takes the file's size from the file system; a missing file has size 0.
    FileCacherRead(MemLabelId label, const core::string& path, uint64_t blockSize, bool prefetch);
    ~FileCacherRead() override;

    bool ReadDirect(void* destination, uint64_t position, size_t size) override;
    bool LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(int32_t block) override;
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return m_Path; }
    uint64_t GetFileSize() const override { return m_FileSize; }

    // For tests: the block held by a slot (-1 empty), and whether its read is still queued.
    int32_t GetSlotBlock(int slot) const { return m_Slots[slot].block; }
    bool IsSlotLoading(int slot) const { return m_Requests[slot].GetStatus() == kAsyncReadInProgress; }

  private:
    static constexpr int kSlotCount = 2;
    static constexpr int kDirectRequest = 2;

    struct BlockSlot
    {
        uint8_t* buffer;
        int32_t block;
        int32_t locked;
    };

    // Fills the slot's request for the block; false when the block starts at or past the end of the
    // file (nothing is read). A synchronous load answers whether the read succeeded.
    bool LoadBlock(int32_t block, int slot, bool synchronous);
    int FindOrLoadBlock(int32_t block);
    bool IsQueued(int slot) const { return m_Requests[slot].GetStatus() == kAsyncReadInProgress; }

    MemLabelId m_Label;
    uint64_t m_BlockSize;
    uint64_t m_FileSize;
    core::string m_Path;
    bool m_Prefetch;
    BlockSlot m_Slots[kSlotCount];
    AsyncReadRequest m_Requests[kSlotCount + 1];
};
