// Threads and synchronisation: the engine Mutex against std::mutex and against the recursive pthread
// mutex (one thread and eight contending threads); the threaded stream buffer carrying bytes from a
// writer to a reader thread against a plain single-producer single-consumer byte ring doing the same;
// the lock-free stack against a std::mutex-guarded std::vector (one thread and eight).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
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
static_assert((kStreamBenchRingSize & (kStreamBenchRingSize - 1)) == 0, "the reference ring masks its offsets");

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

// The reference: a ring of the same size between the same two threads. Each side keeps a running byte
// total, publishes it with a release store about every 4 KiB (and before it waits), and waits for the
// other side by spinning, then yielding. A piece may wrap at the end of the ring (two copies).
class SpscByteRing
{
public:
    // size: a power of two.
    explicit SpscByteRing(uint32_t size) : m_Bytes(size), m_Mask(size - 1) {}

    void Write(const void* data, uint32_t size)
    {
        if (m_WriteTotal + size - m_SeenRead > m_Bytes.size())
        {
            PublishWrites();
            m_SeenRead =
                WaitFor(m_ReadTotal, [&](uint64_t read) { return m_WriteTotal + size - read <= m_Bytes.size(); });
        }
        const size_t at = RingOffset(m_WriteTotal);
        const size_t first = std::min<size_t>(size, m_Bytes.size() - at);
        memcpy(m_Bytes.data() + at, data, first);
        memcpy(m_Bytes.data(), static_cast<const char*>(data) + first, size - first);
        m_WriteTotal += size;
    }
    void PublishWrites() { m_WrittenTotal.store(m_WriteTotal, std::memory_order_release); }

    void Read(void* data, uint32_t size)
    {
        if (m_SeenWritten - m_ReadPosition < size)
        {
            PublishReads();
            m_SeenWritten =
                WaitFor(m_WrittenTotal, [&](uint64_t written) { return written - m_ReadPosition >= size; });
        }
        const size_t at = RingOffset(m_ReadPosition);
        const size_t first = std::min<size_t>(size, m_Bytes.size() - at);
        memcpy(data, m_Bytes.data() + at, first);
        memcpy(static_cast<char*>(data) + first, m_Bytes.data(), size - first);
        m_ReadPosition += size;
    }
    void PublishReads() { m_ReadTotal.store(m_ReadPosition, std::memory_order_release); }

private:
    template <class Ready> static uint64_t WaitFor(const std::atomic<uint64_t>& total, Ready ready)
    {
        for (int spin = 0;; ++spin)
        {
            const uint64_t value = total.load(std::memory_order_acquire);
            if (ready(value))
                return value;
            if (spin >= 1000)
                std::this_thread::yield();
#if defined(__x86_64__) || defined(__i386__)
            else
                __builtin_ia32_pause();
#endif
        }
    }

    size_t RingOffset(uint64_t total) const { return static_cast<size_t>(total & m_Mask); }

    std::vector<char> m_Bytes;
    uint64_t m_Mask;
    alignas(64) std::atomic<uint64_t> m_WrittenTotal{0};
    alignas(64) std::atomic<uint64_t> m_ReadTotal{0};
    // The writer's own state.
    alignas(64) uint64_t m_WriteTotal = 0;
    uint64_t m_SeenRead = 0;
    // The reader's own state.
    alignas(64) uint64_t m_ReadPosition = 0;
    uint64_t m_SeenWritten = 0;
};

void StreamBufferRingReader(SpscByteRing& ring, std::vector<char>& sink)
{
    uint32_t unpublished = 0;
    for (;;)
    {
        uint32_t length = 0;
        ring.Read(&length, sizeof(length));
        if (length == 0)
            break;
        ring.Read(sink.data(), length);
        unpublished += length;
        if (unpublished >= kStreamBenchPublishEvery)
        {
            ring.PublishReads();
            unpublished = 0;
        }
    }
    ring.PublishReads();
}

void StreamBufferRing(benchmark::State& state)
{
    uint32_t pieceSize = static_cast<uint32_t>(state.range(0));
    std::vector<char> source(pieceSize, 'x');
    SpscByteRing ring(kStreamBenchRingSize);
    std::vector<char> sink(pieceSize);
    std::thread reader(StreamBufferRingReader, std::ref(ring), std::ref(sink));
    uint32_t unpublished = 0;
    for (auto _ : state)
    {
        for (uint32_t sent = 0; sent < kStreamBenchBytesPerIteration; sent += pieceSize)
        {
            ring.Write(&pieceSize, sizeof(pieceSize));
            ring.Write(source.data(), pieceSize);
            unpublished += pieceSize;
            if (unpublished >= kStreamBenchPublishEvery)
            {
                ring.PublishWrites();
                unpublished = 0;
            }
        }
    }
    const uint32_t end = 0;
    ring.Write(&end, sizeof(end));
    ring.PublishWrites();
    reader.join();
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
            benchmark::RegisterBenchmark(name, ours ? StreamBufferOurs : StreamBufferRing)
                ->Arg(64)
                ->Arg(1024)
                ->Arg(16384)
                ->UseRealTime();
        }
    }
};
ThreadsBenchmarkRegistration gThreadsBenchmarkRegistration;
}

// The engine's primitives should cost no more than what the standard library or a plain implementation
// offers, alone and with eight threads contending: a quarter of slack against std::mutex, the
// mutex-guarded vector and the plain ring; none against the recursive pthread mutex it is built like.
VELMO_BENCHMARK_GOAL("Mutex", 1.25);
VELMO_BENCHMARK_GOAL("MutexThreads", 1.25);
VELMO_BENCHMARK_GOAL("MutexWithWork", 1.25);
VELMO_BENCHMARK_GOAL("MutexVsRecursivePthread", 1.0);
VELMO_BENCHMARK_GOAL("MutexVsRecursivePthreadThreads", 1.0);
VELMO_BENCHMARK_GOAL("AtomicStackPushPop", 1.25);
VELMO_BENCHMARK_GOAL("AtomicStackPushPopThreads", 1.25);
VELMO_BENCHMARK_GOAL("StreamBufferTransfer", 1.25);
