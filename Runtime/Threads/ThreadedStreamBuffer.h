#pragma once
// A byte stream from one writer thread to one reader thread through a ring buffer, without locks: each
// side owns its own position and publishes a running byte total that the other side reads. The same
// class serves, on one thread, as a growable recording buffer and as a read-only cursor over bytes that
// already exist.
//
// Modes:
// - kModeThreaded (0): a ring of fixed size between two threads. Pieces of at most GetMaxUnchunkedSize()
//   (half the ring) pass in one go; larger data goes through WriteChunked/ReadChunked. A side that runs
//   out of data or room publishes its own progress, spins, then sleeps on its semaphore until the other
//   side publishes.
// - kModeFixed (1): reading bytes that already exist (or were written before on the same thread).
//   Nothing wraps or waits: a read past the end fails.
// - kModeGrowable (2): single-threaded recording; the buffer grows instead of waiting.
//
// Protocol of a side (what GetWriteDataPointer/GetReadDataPointer do inline): align the position as the
// data needs, end = position + size; when end lies beyond the window, call the side's wait operation,
// which may move the piece to the buffer start; use buffer + position; store end as the position.
// PublishWrites/PublishReads make the progress visible to the other side: the writer publishes where
// the reader should see data, the reader where the writer may reuse space. A side that must wait (the
// threaded mode's wait operations) publishes its progress first, so the two sides never both wait on
// progress the other has not published: a reader is therefore done with the pieces it took once it asks
// for the next one. Both sides must cut the stream into the same pieces, with the same alignments, so
// that both wrap at the same places.
//
// Totals are 32-bit and compared by subtraction: the two sides must stay less than 2^31 bytes apart.
#include <atomic>
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/MemoryLabels.h"

class Semaphore;

class ThreadedStreamBuffer
{
public:
    typedef uint32_t size_type;

    enum Mode
    {
        kModeThreaded = 0,
        kModeFixed = 1,
        kModeGrowable = 2,
    };

    // Profiler markers: true just before the side sleeps, false after it wakes.
    typedef void (*WaitCallback)(bool waiting);
    // Called on each spin of a waiting reader: true means progress elsewhere (the spin count restarts),
    // false lets the reader yield the processor.
    typedef bool (*PollCallback)();
    // Called with the buffer on each spin of a waiting reader and right before and after it sleeps.
    typedef void (*IdleCallback)(ThreadedStreamBuffer& buffer);

    static constexpr size_type kUnlimitedUnchunkedSize = 0x7fffffff;
    static constexpr int kSpinPasses = 10000;
    static constexpr size_type kMinGrowCapacity = 4096;
    static constexpr size_type kChunkedSizeHeader = 4;

    ThreadedStreamBuffer(Mode mode, size_type size, MemLabelId label);
    // kModeFixed, nothing allocated.
    explicit ThreadedStreamBuffer(MemLabelId label);
    // kModeFixed over existing bytes (not copied, not owned): all of them are readable.
    ThreadedStreamBuffer(const void* data, size_type size);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    // Sets the mode and empties both sides; a size other than 0 (re)allocates the buffer (alignment 64,
    // under the label). The threaded mode creates its two semaphores once.
    void Create(Mode mode, size_type size);

    virtual void WakeReader();
    void WakeWriter();
    // Every field back to zero and kModeFixed; nothing is freed (the buffer, if owned, has been handed
    // on). The semaphores are kept for the destructor.
    virtual void ResetToEmpty();
    // Makes [position, end) readable, waiting in the threaded mode (after publishing the reads so far);
    // may move the piece to the buffer start (both values change). False, with an error logged, when the
    // piece can never be read: past the end of a fixed buffer, or larger than GetMaxUnchunkedSize() in
    // the threaded mode.
    virtual bool WaitForReadableData(size_type& position, size_type& end);
    // Makes [position, end) writable: grows a growable buffer, waits in the threaded mode (after
    // publishing the writes so far). False, with an error logged, when the piece can never be written
    // (see WaitForReadableData).
    virtual bool WaitForWritableSpace(size_type& position, size_type& end);

    void PublishWrites();
    void PublishReads();

    // Data of any size: a 4-byte size, then chunks of at most chunkSize bytes (at most
    // GetMaxUnchunkedSize() in the threaded mode), each started at the alignment when it is 5 or more,
    // padded to a multiple of max(4, alignment) and published at once, so that data larger than the
    // ring passes while the reader reads. The reader must pass the same size, alignment and chunk size.
    void WriteChunked(const void* data, size_type size, size_type alignment = 4, size_type chunkSize = 4096);
    // A null destination discards the data.
    void ReadChunked(void* destination, size_type size, size_type alignment = 4, size_type chunkSize = 4096);

    // A growable buffer is recorded again from the start.
    void RestartRecording();
    // kModeGrowable: the bytes recorded; otherwise the writer's capacity.
    size_type GetCurrentSize() const;
    const void* GetReadBuffer() const { return m_Reader.buffer; }

    // The inline protocol of each side. Null (with an error logged) when the piece can never pass.
    inline void* GetWriteDataPointer(size_type size, size_type alignment);
    inline const void* GetReadDataPointer(size_type size, size_type alignment);
    template <class T> bool WriteValueType(const T& value, size_type alignment = alignof(T));
    // False, with value untouched, when it cannot be read.
    template <class T> bool ReadValueType(T& value, size_type alignment = alignof(T));

    Mode GetMode() const { return m_Mode; }
    size_type GetMaxUnchunkedSize() const { return m_MaxUnchunkedSize; }
    size_type GetCapacity() const { return m_Writer.capacity; }
    MemLabelId GetLabel() const { return m_Label; }
    size_type GetReadTotal() const { return m_ReadTotal.value.load(std::memory_order_acquire); }
    size_type GetWriteTotal() const { return m_WriteTotal.value.load(std::memory_order_acquire); }
    size_type GetReadPosition() const { return m_Reader.position; }
    size_type GetWritePosition() const { return m_Writer.position; }

    void SetReaderWaitCallback(WaitCallback callback) { m_ReaderWaitCallback = callback; }
    void SetWriterWaitCallback(WaitCallback callback) { m_WriterWaitCallback = callback; }
    void SetReaderPollCallback(PollCallback callback) { m_ReaderPollCallback = callback; }
    void SetReaderIdleCallback(IdleCallback callback) { m_ReaderIdleCallback.store(callback, std::memory_order_release); }

private:
    struct alignas(64) SharedTotal
    {
        std::atomic<size_type> value{0};
    };

    // One side's cursor, in a cache line of its own; otherWaiting is the other side's "about to sleep"
    // flag, which this side takes back when it publishes.
    struct alignas(64) SideState
    {
        char* buffer = nullptr;
        size_type position = 0;
        size_type windowEnd = 0;
        size_type capacity = 0;
        size_type wrapBase = 0;
        std::atomic<int32_t> otherWaiting{0};
        // The side's last wrap, as totals: from the end of its last piece before the buffer end to the
        // start of the next lap (used by the writer's window).
        size_type skipFromTotal = 0;
        size_type skipToTotal = 0;

        void Clear()
        {
            buffer = nullptr;
            position = windowEnd = capacity = wrapBase = skipFromTotal = skipToTotal = 0;
            otherWaiting.store(0, std::memory_order_relaxed);
        }
    };

    static size_type AlignUp(size_type value, size_type alignment)
    {
        if (alignment <= 1)
            return value;
        // Alignments are powers of two in practice: a mask instead of a division on every piece.
        if ((alignment & (alignment - 1)) == 0)
            return (value + alignment - 1) & ~(alignment - 1);
        return (value + alignment - 1) / alignment * alignment;
    }
    bool IsPieceTooLarge(size_type position, size_type end, const char* side) const;
    void ApplyWrapRule(SideState& side, size_type& position, size_type& end);
    // The windows; each also returns the other side's total it was computed from.
    size_type ComputeReadWindow(size_type& writeTotal) const;
    size_type ComputeWriteWindow(size_type& readTotal) const;
    bool GrowForWrite(size_type end);
    // A side about to sleep on its semaphore raises its waiting flag (kept in the other side's state),
    // then re-checks the other side's total, and wakes the other side if that one waits too.
    void AnnounceSleep(std::atomic<int32_t>& ownFlag, const SharedTotal& otherTotal, size_type seenTotal,
                       Semaphore* ownSemaphore, std::atomic<int32_t>& otherFlag, Semaphore* otherSemaphore);
    void CallReaderIdleCallback();
    // The chunk length both sides use, and the piece [start, end) of a chunk from the side's position.
    size_type GetEffectiveChunkSize(size_type alignment, size_type chunkSize) const;
    static void GetChunkPiece(size_type position, size_type length, size_type alignment, size_type& start, size_type& end);
    void FreeOwnedBuffer();

    Mode m_Mode;
    size_type m_MaxUnchunkedSize;
    char* m_Buffer;
    bool m_OwnsBuffer;
    MemLabelId m_Label;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    SharedTotal m_ReadTotal;  // written only by the reader: reader wrapBase + position at its last publish
    SharedTotal m_WriteTotal; // written only by the writer
    SideState m_Reader;       // otherWaiting: the writer is about to sleep
    SideState m_Writer;       // otherWaiting: the reader is about to sleep
    WaitCallback m_ReaderWaitCallback;
    WaitCallback m_WriterWaitCallback;
    PollCallback m_ReaderPollCallback;
    std::atomic<IdleCallback> m_ReaderIdleCallback;
};

inline void* ThreadedStreamBuffer::GetWriteDataPointer(size_type size, size_type alignment)
{
    size_type position = AlignUp(m_Writer.position, alignment);
    size_type end = position + size;
    if ((end > m_Writer.windowEnd || size > m_MaxUnchunkedSize) && !WaitForWritableSpace(position, end))
        return nullptr;
    m_Writer.position = end;
    return m_Writer.buffer + position;
}

inline const void* ThreadedStreamBuffer::GetReadDataPointer(size_type size, size_type alignment)
{
    size_type position = AlignUp(m_Reader.position, alignment);
    size_type end = position + size;
    if ((end > m_Reader.windowEnd || size > m_MaxUnchunkedSize) && !WaitForReadableData(position, end))
        return nullptr;
    m_Reader.position = end;
    return m_Reader.buffer + position;
}

template <class T> bool ThreadedStreamBuffer::WriteValueType(const T& value, size_type alignment)
{
    void* destination = GetWriteDataPointer(sizeof(T), alignment);
    if (destination == nullptr)
        return false;
    memcpy(destination, &value, sizeof(T));
    return true;
}

template <class T> bool ThreadedStreamBuffer::ReadValueType(T& value, size_type alignment)
{
    const void* source = GetReadDataPointer(sizeof(T), alignment);
    if (source == nullptr)
        return false;
    memcpy(&value, source, sizeof(T));
    return true;
}
