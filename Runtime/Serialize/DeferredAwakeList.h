#pragma once
// The objects of a scene that a load read ahead of time, waiting for the scene's activation: kept in the
// awake queue's 20 lists (the first holds the scene-level and global managers), entered into the
// id-to-object map in one step and woken, list by list, as loaded from disk.
#include "Runtime/Serialize/AwakeQueue.h"

class DeferredAwakeList : public AwakeQueue
{
  public:
    explicit DeferredAwakeList(MemLabelId label = kMemDynamicArray) : AwakeQueue(label) {}

    // Enters every object into the id-to-object map (under its lock, taken once).
    void RegisterAll();
    // AwakeFromLoad as loaded from disk, after the consistency pass, list by list.
    void AwakeAll() { AwakeQueue::AwakeAll(kDidLoadFromDisk, true); }
};
