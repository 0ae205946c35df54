#include "Runtime/Jobs/JobRanges.h"
#include <algorithm>
#include "Runtime/Jobs/JobSystem.h"

int ComputeJobRanges(JobRange (&ranges)[kMaxJobRanges], size_t count, size_t minimumPerJob)
{
    return ComputeJobRangesForWorkers(ranges, count, minimumPerJob, GetJobQueueThreadCount());
}

int ComputeJobRangesForWorkers(JobRange (&ranges)[kMaxJobRanges], size_t count, size_t minimumPerJob, int workerCount)
{
    size_t jobs = 1;
    if (workerCount > 0)
    {
        size_t minimum = std::max<size_t>(minimumPerJob, 1);
        size_t wanted = count / minimum + (count % minimum != 0 ? 1 : 0);
        jobs = std::min<size_t>({2 * static_cast<size_t>(workerCount) + 2, wanted, kMaxJobRanges});
    }
    return SplitJobRanges(ranges, count, static_cast<int>(jobs));
}

int SplitJobRanges(JobRange (&ranges)[kMaxJobRanges], size_t count, int jobCount)
{
    size_t jobs = static_cast<size_t>(std::clamp(jobCount, 0, kMaxJobRanges));
    size_t perJob = jobs != 0 ? (count + jobs - 1) / jobs : 0;
    size_t rangeCount = perJob != 0 ? (count + perJob - 1) / perJob : 0;
    for (size_t i = 0; i < rangeCount; ++i)
    {
        ranges[i].start = i * perJob;
        ranges[i].count = i + 1 < rangeCount ? perJob : count - i * perJob;
        ranges[i].rangeCount = rangeCount;
    }
    return static_cast<int>(rangeCount);
}
