#include "Runtime/Jobs/JobBatchDispatcher.h"
#include <algorithm>
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"

JobBatchDispatcher::JobBatchDispatcher(int flags, int kickThreshold, JobQueue* queue)
    : m_Queue(queue != nullptr ? queue : GetJobQueue())
    , m_FirstGroup(nullptr)
    , m_LastGroup(nullptr)
    , m_Flags(flags & kJobScheduleIndependent)
    , m_KickThreshold(kickThreshold)
    , m_PendingCount(0)
{
    if (m_Queue != nullptr && (flags & kJobScheduleIndependent) == 0)
        m_Dependency = m_Queue->GetNoDependency();
    if (kickThreshold == -2)
        m_KickThreshold = std::max(m_Queue != nullptr ? m_Queue->GetThreadCount() : 0, 1);
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    if (m_FirstGroup != nullptr)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn)
{
    JobFence dependency = dependsOn.group != nullptr ? dependsOn : m_Dependency;
    if (m_Queue == nullptr)
    {
        ::ScheduleJobDepends(fence, function, userData, dependency);
        return;
    }
    JobQueue::SyncFence(fence);
    Prepare(fence, m_Queue->CreateSingleJobGroup(function, userData, dependency, m_Flags));
}

void JobBatchDispatcher::ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData,
                                            unsigned count, JobFunction completion, const JobFence& dependsOn)
{
    JobFence dependency = dependsOn.group != nullptr ? dependsOn : m_Dependency;
    if (m_Queue == nullptr)
    {
        ::ScheduleJobForEachDepends(fence, function, userData, count, completion, dependency);
        return;
    }
    JobQueue::SyncFence(fence);
    if (JobGroup* group = m_Queue->CreateForEachJobGroup(function, userData, count, completion, dependency, m_Flags))
        Prepare(fence, group);
}

void JobBatchDispatcher::Prepare(JobFence& fence, JobGroup* group)
{
    unsigned jobCount = 0;
    fence = m_Queue->PrepareBatchGroup(group, jobCount);
    if (m_LastGroup != nullptr)
        JobQueue::LinkBatchGroups(m_LastGroup, group);
    else
        m_FirstGroup = group;
    m_LastGroup = group;
    m_PendingCount += static_cast<int>(jobCount);
    if (m_KickThreshold != -1 && m_PendingCount >= m_KickThreshold)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup != nullptr && m_PendingCount > 0)
        m_Queue->KickBatch(m_FirstGroup, m_LastGroup, static_cast<unsigned>(m_PendingCount));
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_PendingCount = 0;
}
