#pragma once
// Deleting many objects at once, off the main thread. The main thread takes the objects out of every
// engine list (listeners told, id erased from the id map, CleanupBeforeDelete, managed wrapper cut
// loose) under the id map's lock; the thread "BatchDeleteObjects" then runs their destructors and frees
// their memory.
//
// Rules that keep this sound:
//   - Destructors run on the deletion thread. A class whose destructor would touch shared engine state
//     (device resources, managed handles, registries, other objects) does that work in
//     CleanupBeforeDelete, which runs on the committing thread.
//   - While the thread is not running (before StartBatchDeleteThread, after StopBatchDeleteThread) a
//     commit deletes on the calling thread.
//   - StopBatchDeleteThread deletes every committed batch before it joins the thread.
//
// Creating and committing batches, starting and stopping the thread: main thread only.
#include <cstddef>
#include <cstdint>

class Object;

struct BatchDelete
{
    // The most objects one batch holds; callers split larger sets.
    static constexpr size_t kMaxObjects = 256;

    // Appends the object; null keeps an empty slot. Beyond the count the batch was created for, the
    // object is refused with a logged error (and stays alive).
    void Add(Object* object);

    uint32_t reservedCount;
    uint32_t objectCount;
    BatchDelete* next; // the deletion queue's link
    Object* objects[kMaxObjects];
};

// Opens a batch for at most count objects (null, with a logged error, when count exceeds kMaxObjects).
BatchDelete* CreateBatchDelete(size_t count);
// Takes the batch's objects out of the engine (see above) and hands the batch to the deletion thread,
// or deletes it at once while the thread is not running. The batch belongs to the deletion afterwards.
void CommitBatchDelete(BatchDelete* batch);
// Deletes the live objects of the ids, resolved through the id map (never loaded); ids that name no
// live object become empty slots. Committed in batches of kMaxObjects; returns the number of batches.
size_t BatchDeleteObjectsByID(const int32_t* instanceIDs, size_t count);

// Starts the thread "BatchDeleteObjects" (nothing when it runs already).
void StartBatchDeleteThread();
// Deletes every queued batch, then joins the thread. Nothing when it is not running.
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();
// Returns once every committed batch has been deleted.
void WaitForBatchDeleteIdle();

// The batch deletion's messages.
inline constexpr const char kBatchDeleteTooManyObjects[] = "CreateBatchDelete: a batch holds at most 256 objects";
inline constexpr const char kBatchDeleteFull[] = "BatchDelete::Add: the batch is full";
