// Threads and synchronisation: the engine Mutex against std::mutex and against the recursive pthread
// mutex (one thread and eight contending threads); the threaded stream buffer carrying bytes from a
// writer to a reader thread against one plain memcpy of the same bytes; the lock-free stack against a
// std::mutex-guarded std::vector (one thread and eight).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// The engine always runs several threads. A process with one thread lets the C library take its locks
// without atomic instructions, which would flatter the references: a thread that only sleeps keeps the
// process multi-threaded for the whole run.
void* ThreadsBenchmarkIdleEntry(void*)
{
    for (;;)
        pause();
    return nullptr;
}

struct ThreadsBenchmarkStartup
{
    ThreadsBenchmarkStartup()
    {
        StartMainThreadForBenchmarks();
        pthread_t idle;
        pthread_create(&idle, nullptr, ThreadsBenchmarkIdleEntry, nullptr);
        pthread_detach(idle);
    }
};
ThreadsBenchmarkStartup gThreadsBenchmarkStartup;

// ---- Mutex ------------------------------------------------------------------------------------------

// A short critical section, as in the allocators: a few loads and stores of shared data.
struct alignas(64) SharedCounters
{
    uint64_t values[4];
};
SharedCounters gMutexBenchCounters;

inline void MutexBenchCriticalSection()
{
    for (uint64_t& value : gMutexBenchCounters.values)
        ++value;
    benchmark::ClobberMemory();
}

Mutex gOurMutex;
std::mutex gStdMutex;

struct RecursivePthreadMutex
{
    RecursivePthreadMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    pthread_mutex_t mutex;
};
RecursivePthreadMutex gPthreadMutex;

void MutexOurs(benchmark::State& state)
{
    for (auto _ : state)
    {
        Mutex::AutoLock lock(gOurMutex);
        MutexBenchCriticalSection();
    }
}

// Work outside the lock between two critical sections (about a hundred nanoseconds).
inline void MutexBenchOutsideWork()
{
    uint64_t value = 1;
    for (int i = 0; i < 64; ++i)
    {
        value = value * 6364136223846793005ull + 1442695040888963407ull;
        benchmark::DoNotOptimize(value);
    }
}

void MutexOursWithWork(benchmark::State& state)
{
    for (auto _ : state)
    {
        {
            Mutex::AutoLock lock(gOurMutex);
            MutexBenchCriticalSection();
        }
        MutexBenchOutsideWork();
    }
}

void MutexStdWithWork(benchmark::State& state)
{
    for (auto _ : state)
    {
        {
            std::lock_guard<std::mutex> lock(gStdMutex);
            MutexBenchCriticalSection();
        }
        MutexBenchOutsideWork();
    }
}

void MutexStd(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> lock(gStdMutex);
        MutexBenchCriticalSection();
    }
}

void MutexPthreadRecursive(benchmark::State& state)
{
    for (auto _ : state)
    {
        pthread_mutex_lock(&gPthreadMutex.mutex);
        MutexBenchCriticalSection();
        pthread_mutex_unlock(&gPthreadMutex.mutex);
    }
}

// ---- Threaded stream buffer -------------------------------------------------------------------------

constexpr uint32_t kStreamBenchBytesPerIteration = 256 * 1024;
constexpr uint32_t kStreamBenchRingSize = 64 * 1024;

struct StreamBenchReader
{
    ThreadedStreamBuffer* stream;
    std::vector<char> sink;
};

// Both sides publish their progress about every 4 KiB, as a command stream does per batch.
constexpr uint32_t kStreamBenchPublishEvery = 4096;

// Reads pieces (a 32-bit length, then that many bytes) until a length of 0.
void* StreamBenchReaderEntry(void* userData)
{
    StreamBenchReader& reader = *static_cast<StreamBenchReader*>(userData);
    uint32_t unpublished = 0;
    for (;;)
    {
        uint32_t length = 0;
        reader.stream->ReadValueType(length);
        if (length == 0)
            break;
        const void* piece = reader.stream->GetReadDataPointer(length, 4);
        memcpy(reader.sink.data(), piece, length);
        unpublished += length;
        if (unpublished >= kStreamBenchPublishEvery)
        {
            reader.stream->PublishReads();
            unpublished = 0;
        }
    }
    reader.stream->PublishReads();
    return nullptr;
}

void StreamBufferOurs(benchmark::State& state)
{
    uint32_t pieceSize = static_cast<uint32_t>(state.range(0));
    std::vector<char> source(pieceSize, 'x');
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kStreamBenchRingSize, kMemDefault);
    StreamBenchReader reader{&stream, std::vector<char>(pieceSize)};
    Thread thread;
    thread.Run(StreamBenchReaderEntry, &reader);
    uint32_t unpublished = 0;
    for (auto _ : state)
    {
        for (uint32_t sent = 0; sent < kStreamBenchBytesPerIteration; sent += pieceSize)
        {
            stream.WriteValueType(pieceSize);
            memcpy(stream.GetWriteDataPointer(pieceSize, 4), source.data(), pieceSize);
            unpublished += pieceSize;
            if (unpublished >= kStreamBenchPublishEvery)
            {
                stream.PublishWrites();
                unpublished = 0;
            }
        }
    }
    stream.WriteValueType(uint32_t(0));
    stream.PublishWrites();
    thread.WaitForExit(false);
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamBenchBytesPerIteration);
}

void StreamBufferMemcpy(benchmark::State& state)
{
    uint32_t pieceSize = static_cast<uint32_t>(state.range(0));
    std::vector<char> source(kStreamBenchBytesPerIteration, 'x');
    std::vector<char> sink(kStreamBenchBytesPerIteration);
    for (auto _ : state)
    {
        for (uint32_t sent = 0; sent < kStreamBenchBytesPerIteration; sent += pieceSize)
            memcpy(sink.data() + sent, source.data() + sent, pieceSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamBenchBytesPerIteration);
}

// ---- Lock-free stack --------------------------------------------------------------------------------

AtomicStack gBenchStack;
std::mutex gBenchVectorMutex;
std::vector<AtomicNode*> gBenchVector;

void AtomicStackOurs(benchmark::State& state)
{
    AtomicNode nodes[4] = {};
    for (auto _ : state)
    {
        for (AtomicNode& node : nodes)
            gBenchStack.Push(&node);
        for (int i = 0; i < 4; ++i)
            benchmark::DoNotOptimize(gBenchStack.Pop());
    }
}

void AtomicStackVector(benchmark::State& state)
{
    AtomicNode nodes[4] = {};
    for (auto _ : state)
    {
        for (AtomicNode& node : nodes)
        {
            std::lock_guard<std::mutex> lock(gBenchVectorMutex);
            gBenchVector.push_back(&node);
        }
        for (int i = 0; i < 4; ++i)
        {
            std::lock_guard<std::mutex> lock(gBenchVectorMutex);
            AtomicNode* node = gBenchVector.back();
            gBenchVector.pop_back();
            benchmark::DoNotOptimize(node);
        }
    }
}

struct ThreadsBenchmarkRegistration
{
    ThreadsBenchmarkRegistration()
    {
        gBenchVector.reserve(1024);
        for (int threads : {1, 8})
        {
            std::string suffix = threads == 1 ? "" : "Threads";
            benchmark::internal::Benchmark* runs[] = {
                benchmark::RegisterBenchmark(("Mutex" + suffix + "_Ours").c_str(), MutexOurs),
                benchmark::RegisterBenchmark(("Mutex" + suffix + "_Ref").c_str(), MutexStd),
                benchmark::RegisterBenchmark(("MutexVsRecursivePthread" + suffix + "_Ours").c_str(), MutexOurs),
                benchmark::RegisterBenchmark(("MutexVsRecursivePthread" + suffix + "_Ref").c_str(), MutexPthreadRecursive),
                benchmark::RegisterBenchmark(("AtomicStackPushPop" + suffix + "_Ours").c_str(), AtomicStackOurs),
                benchmark::RegisterBenchmark(("AtomicStackPushPop" + suffix + "_Ref").c_str(), AtomicStackVector),
            };
            if (threads != 1)
                for (benchmark::internal::Benchmark* run : runs)
                    run->Threads(threads)->UseRealTime();
        }
        for (int threads : {2, 4, 8})
        {
            benchmark::RegisterBenchmark("MutexWithWork_Ours", MutexOursWithWork)->Threads(threads)->UseRealTime();
            benchmark::RegisterBenchmark("MutexWithWork_Ref", MutexStdWithWork)->Threads(threads)->UseRealTime();
        }
        for (const char* name : {"StreamBufferTransfer_Ours", "StreamBufferTransfer_Ref"})
        {
            bool ours = strstr(name, "_Ours") != nullptr;
            benchmark::RegisterBenchmark(name, ours ? StreamBufferOurs : StreamBufferMemcpy)
                ->Arg(64)
                ->Arg(1024)
                ->Arg(16384)
                ->UseRealTime();
        }
    }
};
ThreadsBenchmarkRegistration gThreadsBenchmarkRegistration;
}

// One uncontended lock and unlock should cost no more than the standard library's.
VELMO_BENCHMARK_GOAL("Mutex", 1.25);
VELMO_BENCHMARK_GOAL("MutexVsRecursivePthread", 1.0);
