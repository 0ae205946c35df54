#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveBlockCache.h"

ArchiveCacheSlot* ArchiveBlockCache::FindLocked(uint32_t block)
{
    for (ArchiveCacheSlot& slot : m_Slots)
    {
        if (slot.block == block)
            return &slot;
    }
    return nullptr;
}

ArchiveCacheSlot* ArchiveBlockCache::TakeVictimLocked(std::unique_lock<std::mutex>& lock)
{
    for (;;)
    {
        ArchiveCacheSlot* victim = nullptr;
        for (ArchiveCacheSlot& slot : m_Slots)
        {
            if (slot.pins == 0 && !slot.loading && (victim == nullptr || slot.lastUse < victim->lastUse))
                victim = &slot;
        }
        if (victim != nullptr)
        {
            victim->block = ArchiveCacheSlot::kNoBlock;
            victim->pins = 1;
            victim->lastUse = ++m_UseCounter;
            return victim;
        }
        m_Changed.wait(lock);
    }
}

ArchiveCacheSlot* ArchiveBlockCache::Pin(uint32_t block)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        ArchiveCacheSlot* slot = FindLocked(block);
        if (slot == nullptr)
            break;
        if (!slot->loading)
        {
            ++slot->pins;
            slot->lastUse = ++m_UseCounter;
            return slot;
        }
        // Another thread expands it: wait, then look again (its load may also have failed).
        m_Changed.wait(lock);
    }
    ArchiveCacheSlot* slot = TakeVictimLocked(lock);
    slot->block = block;
    slot->loading = true;
    lock.unlock();
    // The slot is this thread's alone while it is loading: nobody else touches its buffers.
    bool loaded = m_Loader.LoadBlock(block, slot->data, slot->scratch);
    lock.lock();
    slot->loading = false;
    if (!loaded)
    {
        slot->block = ArchiveCacheSlot::kNoBlock;
        slot->pins = 0;
        slot = nullptr;
    }
    m_Changed.notify_all();
    return slot;
}

ArchiveCacheSlot* ArchiveBlockCache::PinIfCached(uint32_t block)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    ArchiveCacheSlot* slot = FindLocked(block);
    if (slot == nullptr || slot->loading)
        return nullptr;
    ++slot->pins;
    slot->lastUse = ++m_UseCounter;
    return slot;
}

ArchiveCacheSlot* ArchiveBlockCache::PinScratch()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    return TakeVictimLocked(lock);
}

void ArchiveBlockCache::Unpin(ArchiveCacheSlot* slot)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (--slot->pins == 0)
        m_Changed.notify_all();
}
