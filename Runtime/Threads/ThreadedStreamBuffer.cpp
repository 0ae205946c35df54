#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include <algorithm>
#include <cstdio>
#include <sched.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Semaphore.h"

// The totals and the waiting flags are sequentially consistent atomics: a publish stores the total and
// then swaps the other side's waiting flag, a side about to sleep raises its flag and then reads the
// other side's total, so one of the two always sees the other. The data written before a publish is
// visible to the side that reads the new total.

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, size_type size, MemLabelId label)
    : ThreadedStreamBuffer(label)
{
    Create(mode, size);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label)
    : m_Mode(kModeFixed)
    , m_MaxUnchunkedSize(0)
    , m_Buffer(nullptr)
    , m_OwnsBuffer(false)
    , m_Label(label)
    , m_WriterSemaphore(nullptr)
    , m_ReaderSemaphore(nullptr)
    , m_ReaderWaitCallback(nullptr)
    , m_WriterWaitCallback(nullptr)
    , m_ReaderPollCallback(nullptr)
    , m_ReaderIdleCallback(nullptr)
{
}

ThreadedStreamBuffer::ThreadedStreamBuffer(const void* data, size_type size) : ThreadedStreamBuffer(kMemDefault)
{
    m_Reader.buffer = static_cast<char*>(const_cast<void*>(data));
    m_Reader.windowEnd = size;
    m_Reader.capacity = size;
    m_WriteTotal.value.store(size, std::memory_order_release);
    m_MaxUnchunkedSize = kUnlimitedUnchunkedSize;
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    FreeOwnedBuffer();
    DestroyThreadSemaphore(m_WriterSemaphore);
    DestroyThreadSemaphore(m_ReaderSemaphore);
}

void ThreadedStreamBuffer::FreeOwnedBuffer()
{
    if (m_OwnsBuffer)
        VELMO_FREE(m_Label, m_Buffer);
    m_Buffer = nullptr;
    m_OwnsBuffer = false;
}

void ThreadedStreamBuffer::Create(Mode mode, size_type size)
{
    m_Mode = mode;
    m_ReadTotal.value.store(0, std::memory_order_relaxed);
    m_WriteTotal.value.store(0, std::memory_order_relaxed);
    m_Reader.Clear();
    m_Writer.Clear();
    if (size != 0)
    {
        if (!m_OwnsBuffer)
            m_Buffer = nullptr; // bytes of someone else are never reallocated
        m_Buffer = static_cast<char*>(VELMO_REALLOC_ALIGNED(m_Label, m_Buffer, size, 64));
        m_OwnsBuffer = true;
        m_Reader.buffer = m_Writer.buffer = m_Buffer;
        m_Reader.capacity = m_Writer.capacity = size;
        m_Writer.windowEnd = size;
    }
    if (mode == kModeThreaded && m_ReaderSemaphore == nullptr)
    {
        m_WriterSemaphore = CreateThreadSemaphore();
        m_ReaderSemaphore = CreateThreadSemaphore();
    }
    m_MaxUnchunkedSize = mode == kModeThreaded ? size / 2 : kUnlimitedUnchunkedSize;
}

void ThreadedStreamBuffer::ResetToEmpty()
{
    m_Mode = kModeFixed;
    m_MaxUnchunkedSize = 0;
    m_Buffer = nullptr;
    m_OwnsBuffer = false;
    m_ReadTotal.value.store(0, std::memory_order_relaxed);
    m_WriteTotal.value.store(0, std::memory_order_relaxed);
    m_Reader.Clear();
    m_Writer.Clear();
    m_ReaderWaitCallback = nullptr;
    m_WriterWaitCallback = nullptr;
    m_ReaderPollCallback = nullptr;
    m_ReaderIdleCallback.store(nullptr, std::memory_order_release);
}

void ThreadedStreamBuffer::WakeReader()
{
    if (m_ReaderSemaphore != nullptr)
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::WakeWriter()
{
    if (m_WriterSemaphore != nullptr)
        m_WriterSemaphore->Signal();
}

// The waiting flag is swapped only when it reads as set: a plain read is enough to see a flag raised
// before the store of the total (both are sequentially consistent), and it keeps the publish at one
// locked instruction when nobody sleeps.
void ThreadedStreamBuffer::PublishWrites()
{
    m_WriteTotal.value.store(m_Writer.wrapBase + m_Writer.position, std::memory_order_seq_cst);
    if (m_Writer.otherWaiting.load(std::memory_order_seq_cst) != 0 &&
        m_Writer.otherWaiting.exchange(0, std::memory_order_seq_cst) != 0)
        WakeReader();
}

void ThreadedStreamBuffer::PublishReads()
{
    m_ReadTotal.value.store(m_Reader.wrapBase + m_Reader.position, std::memory_order_seq_cst);
    if (m_Reader.otherWaiting.load(std::memory_order_seq_cst) != 0 &&
        m_Reader.otherWaiting.exchange(0, std::memory_order_seq_cst) != 0)
        WakeWriter();
}

void ThreadedStreamBuffer::RestartRecording()
{
    m_Writer.position = 0;
    m_WriteTotal.value.store(0, std::memory_order_release);
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.position : m_Writer.capacity;
}

bool ThreadedStreamBuffer::IsPieceTooLarge(size_type position, size_type end, const char* side) const
{
    size_type length = end - position;
    // The ring passes pieces of up to half its size: a larger piece can need more room at the buffer
    // start than the reader can free before it reaches the piece, and both sides would wait forever.
    // The other modes keep every position below 2^31.
    if (length <= m_MaxUnchunkedSize && static_cast<uint64_t>(position) + length <= kUnlimitedUnchunkedSize)
        return false;
    char message[192];
    snprintf(message, sizeof(message),
             "ThreadedStreamBuffer: cannot %s a piece of %u bytes at %u (at most %u bytes pass unchunked)", side,
             length, position, m_MaxUnchunkedSize);
    ErrorString(message);
    return true;
}

void ThreadedStreamBuffer::ApplyWrapRule(SideState& side, size_type& position, size_type& end)
{
    if (end <= side.capacity)
        return;
    end -= position;
    position = 0;
    side.skipFromTotal = side.wrapBase + side.position;
    side.wrapBase += side.capacity;
    side.skipToTotal = side.wrapBase;
    side.position = 0;
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ComputeReadWindow(size_type& writeTotal) const
{
    writeTotal = m_WriteTotal.value.load(std::memory_order_seq_cst);
    int32_t available = static_cast<int32_t>(writeTotal - m_Reader.wrapBase);
    if (available < 0)
        return 0;
    return std::min(m_Reader.capacity, static_cast<size_type>(available));
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ComputeWriteWindow(size_type& readTotal) const
{
    readTotal = m_ReadTotal.value.load(std::memory_order_seq_cst);
    // A reader that has read up to where the writer skipped the tail of the buffer has read the whole
    // lap: the skipped tail holds nothing it will read. Without this, a piece moved to the buffer start
    // that is longer than the part of the lap before the skip (alignment padding makes that possible
    // even for pieces of half the buffer) would wait for reads that can never come, and both sides
    // would wait forever.
    size_type consumed = readTotal == m_Writer.skipFromTotal ? m_Writer.skipToTotal : readTotal;
    int32_t available = static_cast<int32_t>(consumed + m_Reader.capacity - m_Writer.wrapBase);
    if (available < 0)
        return 0;
    return std::min(m_Writer.capacity, static_cast<size_type>(available));
}

void ThreadedStreamBuffer::CallReaderIdleCallback()
{
    if (IdleCallback idle = m_ReaderIdleCallback.load(std::memory_order_acquire))
        idle(*this);
}

void ThreadedStreamBuffer::AnnounceSleep(std::atomic<int32_t>& ownFlag, const SharedTotal& otherTotal, size_type seenTotal,
                                         Semaphore* ownSemaphore, std::atomic<int32_t>& otherFlag,
                                         Semaphore* otherSemaphore)
{
    ownFlag.fetch_add(1, std::memory_order_seq_cst);
    // The other side published since the window was computed: take the flag back (signalling for the
    // other side when it has not taken it already) so that the coming wait returns at once.
    if (otherTotal.value.load(std::memory_order_seq_cst) != seenTotal && ownFlag.exchange(0, std::memory_order_seq_cst) != 0)
        ownSemaphore->Signal();
    // The other side, when it waits too, is woken before this side sleeps.
    if (otherFlag.exchange(0, std::memory_order_seq_cst) != 0)
        otherSemaphore->Signal();
}

bool ThreadedStreamBuffer::WaitForReadableData(size_type& position, size_type& end)
{
    if (IsPieceTooLarge(position, end, "read"))
        return false;
    size_type writeTotal;
    if (m_Mode != kModeThreaded)
    {
        // Nothing else will write: the data is there or it is not.
        m_Reader.windowEnd = ComputeReadWindow(writeTotal);
        if (end <= m_Reader.windowEnd)
            return true;
        char message[160];
        snprintf(message, sizeof(message), "ThreadedStreamBuffer: read of bytes %u to %u past the %u bytes written",
                 position, end, m_Reader.windowEnd);
        ErrorString(message);
        return false;
    }

    // Before waiting, the reader gives back what it has read: a writer waiting for that room while this
    // side waits for data it has not published would otherwise wait for ever, and so would this side.
    // (Only new progress is published: a publish also wakes a waiting writer, for nothing when unchanged.)
    if (m_ReadTotal.value.load(std::memory_order_relaxed) != m_Reader.wrapBase + m_Reader.position)
        PublishReads();
    ApplyWrapRule(m_Reader, position, end);
    m_Reader.windowEnd = ComputeReadWindow(writeTotal);
    if (end <= m_Reader.windowEnd)
        return true;

    PollCallback poll = m_ReaderPollCallback;
    for (int pass = 0; pass < kSpinPasses; ++pass)
    {
        CallReaderIdleCallback();
        if (poll != nullptr)
        {
            if (poll())
                pass = -1; // progress elsewhere: spin again in full
            else
                sched_yield();
        }
        m_Reader.windowEnd = ComputeReadWindow(writeTotal);
        if (end <= m_Reader.windowEnd)
            return true;
    }

    for (;;)
    {
        AnnounceSleep(m_Writer.otherWaiting, m_WriteTotal, writeTotal, m_ReaderSemaphore, m_Reader.otherWaiting,
                      m_WriterSemaphore);
        if (m_ReaderWaitCallback != nullptr)
            m_ReaderWaitCallback(true);
        CallReaderIdleCallback();
        m_ReaderSemaphore->WaitForSignal();
        CallReaderIdleCallback();
        if (m_ReaderWaitCallback != nullptr)
            m_ReaderWaitCallback(false);
        m_Reader.windowEnd = ComputeReadWindow(writeTotal);
        if (end <= m_Reader.windowEnd)
            return true;
    }
}

bool ThreadedStreamBuffer::GrowForWrite(size_type end)
{
    size_type capacity = std::max<size_type>(std::max<size_type>(m_Writer.capacity * 2, end), kMinGrowCapacity);
    capacity = std::min(capacity, kUnlimitedUnchunkedSize);
    if (!m_OwnsBuffer)
        m_Buffer = nullptr;
    char* grown = static_cast<char*>(VELMO_REALLOC_ALIGNED(m_Label, m_Buffer, capacity, 64));
    if (grown == nullptr)
        return false;
    m_Buffer = grown;
    m_OwnsBuffer = true;
    m_Reader.buffer = m_Writer.buffer = grown;
    m_Reader.capacity = m_Writer.capacity = capacity;
    m_Writer.windowEnd = capacity;
    return true;
}

bool ThreadedStreamBuffer::WaitForWritableSpace(size_type& position, size_type& end)
{
    if (IsPieceTooLarge(position, end, "write"))
        return false;
    if (m_Mode == kModeGrowable)
        return GrowForWrite(end);
    size_type readTotal;
    if (m_Mode != kModeThreaded)
    {
        m_Writer.windowEnd = ComputeWriteWindow(readTotal);
        if (end <= m_Writer.windowEnd)
            return true;
        char message[160];
        snprintf(message, sizeof(message), "ThreadedStreamBuffer: write of bytes %u to %u past the end of a %u-byte buffer",
                 position, end, m_Writer.windowEnd);
        ErrorString(message);
        return false;
    }

    // Before waiting, the writer publishes what it has written, for the same reason.
    if (m_WriteTotal.value.load(std::memory_order_relaxed) != m_Writer.wrapBase + m_Writer.position)
        PublishWrites();
    ApplyWrapRule(m_Writer, position, end);
    m_Writer.windowEnd = ComputeWriteWindow(readTotal);
    if (end <= m_Writer.windowEnd)
        return true;
    for (int pass = 0; pass < kSpinPasses; ++pass)
    {
        m_Writer.windowEnd = ComputeWriteWindow(readTotal);
        if (end <= m_Writer.windowEnd)
            return true;
    }

    for (;;)
    {
        AnnounceSleep(m_Reader.otherWaiting, m_ReadTotal, readTotal, m_WriterSemaphore, m_Writer.otherWaiting,
                      m_ReaderSemaphore);
        if (m_WriterWaitCallback != nullptr)
            m_WriterWaitCallback(true);
        m_WriterSemaphore->WaitForSignal();
        if (m_WriterWaitCallback != nullptr)
            m_WriterWaitCallback(false);
        m_Writer.windowEnd = ComputeWriteWindow(readTotal);
        if (end <= m_Writer.windowEnd)
            return true;
    }
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::GetEffectiveChunkSize(size_type alignment, size_type chunkSize) const
{
    // Chunks are padded to a multiple of max(4, alignment); in the ring a padded chunk must stay within
    // the unchunked limit. Both sides compute the same length from the same arguments.
    size_type granule = std::max<size_type>(4, alignment);
    size_type limit = m_MaxUnchunkedSize / granule * granule;
    if (chunkSize == 0 || chunkSize > limit)
        chunkSize = limit;
    return chunkSize != 0 ? chunkSize : granule;
}

void ThreadedStreamBuffer::GetChunkPiece(size_type position, size_type length, size_type alignment, size_type& start,
                                         size_type& end)
{
    start = alignment >= 5 ? AlignUp(position, alignment) : position;
    end = start + AlignUp(length, std::max<size_type>(4, alignment));
}

void ThreadedStreamBuffer::WriteChunked(const void* data, size_type size, size_type alignment, size_type chunkSize)
{
    size_type position = m_Writer.position;
    size_type end = position + kChunkedSizeHeader;
    if (end > m_Writer.windowEnd && !WaitForWritableSpace(position, end))
        return;
    memcpy(m_Writer.buffer + position, &size, kChunkedSizeHeader);
    m_Writer.position = end;
    // Published at once: the first chunk may need the space that the reader frees by reading the size.
    PublishWrites();

    const char* source = static_cast<const char*>(data);
    size_type chunk = GetEffectiveChunkSize(alignment, chunkSize);
    for (size_type remaining = size; remaining != 0;)
    {
        size_type length = std::min(chunk, remaining);
        GetChunkPiece(m_Writer.position, length, alignment, position, end);
        if (end > m_Writer.windowEnd && !WaitForWritableSpace(position, end))
            return;
        memcpy(m_Writer.buffer + position, source, length);
        m_Writer.position = end;
        PublishWrites();
        source += length;
        remaining -= length;
    }
}

void ThreadedStreamBuffer::ReadChunked(void* destination, size_type size, size_type alignment, size_type chunkSize)
{
    size_type position = m_Reader.position;
    size_type end = position + kChunkedSizeHeader;
    if (end > m_Reader.windowEnd && !WaitForReadableData(position, end))
        return;
    size_type writtenSize;
    memcpy(&writtenSize, m_Reader.buffer + position, kChunkedSizeHeader);
    if (writtenSize != size)
    {
        char message[128];
        snprintf(message, sizeof(message), "ThreadedStreamBuffer: chunked read of %u bytes where %u were written", size,
                 writtenSize);
        ErrorString(message);
    }
    m_Reader.position = end;
    PublishReads();

    char* target = static_cast<char*>(destination);
    size_type chunk = GetEffectiveChunkSize(alignment, chunkSize);
    for (size_type remaining = size; remaining != 0;)
    {
        size_type length = std::min(chunk, remaining);
        GetChunkPiece(m_Reader.position, length, alignment, position, end);
        if (end > m_Reader.windowEnd && !WaitForReadableData(position, end))
            return;
        if (target != nullptr)
        {
            memcpy(target, m_Reader.buffer + position, length);
            target += length;
        }
        m_Reader.position = end;
        PublishReads();
        remaining -= length;
    }
}
