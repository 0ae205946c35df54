#include "Runtime/Jobs/JobFenceList.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"

// Header and the room for the fences, in one TempJobAlloc block.
struct alignas(16) JobFenceList::Block
{
    unsigned capacity;
    unsigned count;

    JobFence* Fences() { return reinterpret_cast<JobFence*>(this + 1); }
};

void JobFenceList::SyncAllAndFree(void* userData)
{
    Block* block = static_cast<Block*>(userData);
    JobFence* fences = block->Fences();
    for (unsigned i = 0; i < block->count; ++i)
        SyncFence(fences[i]);
    VELMO_FREE(kMemTempJobAlloc, block);
}

JobFenceList::JobFenceList(JobFence& fence, unsigned capacity) : m_Fence(fence), m_Block(nullptr)
{
    SyncFence(m_Fence);
    static_assert(sizeof(Block) % alignof(JobFence) == 0, "fences follow the header");
    m_Block = static_cast<Block*>(VELMO_MALLOC(kMemTempJobAlloc, sizeof(Block) + sizeof(JobFence) * capacity));
    m_Block->capacity = capacity;
    m_Block->count = 0;
}

JobFenceList::~JobFenceList()
{
    Finish();
}

void JobFenceList::AddJobForEach(JobForEachFunction function, void* userData, unsigned count, JobFunction completion,
                                 const JobFence& dependsOn, int flags)
{
    JobFence local;
    ScheduleJobForEachDepends(local, function, userData, count, completion, dependsOn, flags);
    if (m_Block == nullptr)
    {
        ErrorString("A job was added to a finished fence list; it is waited for at once");
        SyncFence(local);
        return;
    }
    if (m_Block->count == m_Block->capacity)
    {
        ErrorString("A fence list is full; the added job is waited for at once");
        SyncFence(local);
        return;
    }
    m_Block->Fences()[m_Block->count++] = local;
}

void JobFenceList::Finish()
{
    if (m_Block == nullptr)
        return;
    // The block now belongs to the job that waits for its fences and frees it.
    Block* block = m_Block;
    m_Block = nullptr;
    ScheduleJob(m_Fence, &JobFenceList::SyncAllAndFree, block, kJobScheduleImmediate | kJobScheduleIndependent);
}

unsigned JobFenceList::GetCount() const
{
    return m_Block != nullptr ? m_Block->count : 0;
}

unsigned JobFenceList::GetCapacity() const
{
    return m_Block != nullptr ? m_Block->capacity : 0;
}
