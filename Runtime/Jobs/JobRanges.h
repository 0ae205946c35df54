#pragma once
// Cutting a count of items into job ranges: at most 16 consecutive ranges of at least a minimum number
// of items each (except the last), fewer when the job system has few workers.
#include <cstddef>

inline constexpr int kMaxJobRanges = 16;

struct JobRange
{
    size_t start;
    size_t count;
    size_t rangeCount; // the number of ranges of the split, in every range
};

// Fills ranges[0..n) and returns n: one job when the job system has no worker threads, otherwise
// min(2 x workers + 2, ceil(count / minimumPerJob)) jobs and at most 16; every range but the last gets
// ceil(count / jobs) items. A count of 0 gives no range; a minimum of 0 counts as 1.
int ComputeJobRanges(JobRange (&ranges)[kMaxJobRanges], size_t count, size_t minimumPerJob);
// The same for a given number of worker threads.
int ComputeJobRangesForWorkers(JobRange (&ranges)[kMaxJobRanges], size_t count, size_t minimumPerJob, int workerCount);
// Splits count into ranges for jobCount jobs (1 to 16) as above.
int SplitJobRanges(JobRange (&ranges)[kMaxJobRanges], size_t count, int jobCount);
