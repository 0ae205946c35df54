#pragma once
// A few expanded blocks of one archive, shared by every thread that reads it. A reader pins the slot
// of the block it copies from; a pinned slot is never refilled. The block is expanded outside the
// cache's lock, so threads that read different blocks expand them at the same time; a thread that wants
// a block another thread is expanding waits for it, and one that finds every slot pinned waits for one
// to come free (a thread pins one slot at a time, so this always ends).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct ArchiveCacheSlot
{
    static constexpr uint32_t kNoBlock = UINT32_MAX;

    uint32_t block = kNoBlock;
    bool loading = false;
    int pins = 0;
    uint64_t lastUse = 0;
    // The expanded block, and room for its compressed bytes while it is expanded.
    std::vector<uint8_t> data;
    std::vector<uint8_t> scratch;
};

class ArchiveBlockLoader
{
  public:
    // Expands the block into data (resized to the block's size), reading its compressed bytes through
    // scratch; false when it cannot be read or does not expand to its size.
    virtual bool LoadBlock(uint32_t block, std::vector<uint8_t>& data, std::vector<uint8_t>& scratch) = 0;

  protected:
    ~ArchiveBlockLoader() = default;
};

class ArchiveBlockCache
{
  public:
    static constexpr int kSlotCount = 4;

    explicit ArchiveBlockCache(ArchiveBlockLoader& loader) : m_Loader(loader) {}

    // The pinned slot holding the block, expanded through the loader when no slot holds it; null when
    // the block cannot be loaded.
    ArchiveCacheSlot* Pin(uint32_t block);
    // The pinned slot holding the block when it is already expanded, else null (nothing is loaded).
    ArchiveCacheSlot* PinIfCached(uint32_t block);
    // A pinned slot for its scratch buffer; whatever block it held is forgotten.
    ArchiveCacheSlot* PinScratch();
    void Unpin(ArchiveCacheSlot* slot);

  private:
    ArchiveCacheSlot* FindLocked(uint32_t block);
    // The least recently used slot that nobody pins or fills, waiting until there is one.
    ArchiveCacheSlot* TakeVictimLocked(std::unique_lock<std::mutex>& lock);

    ArchiveBlockLoader& m_Loader;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    ArchiveCacheSlot m_Slots[kSlotCount];
    uint64_t m_UseCounter = 0;
};
