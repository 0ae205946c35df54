#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
typedef ThreadedStreamBuffer::size_type StreamSize;

// The same sequence of pieces on both sides: sizes 1 to maxSize, assorted alignments, and now and then
// a block much larger than the ring that goes through the chunked operations.
struct StreamTestPieces
{
    explicit StreamTestPieces(StreamSize maxSize) : maxSize(maxSize) {}

    struct Piece
    {
        StreamSize size;
        StreamSize alignment;
        bool chunked;
        uint32_t seed;
    };

    Piece Next()
    {
        static const StreamSize kAlignments[] = {1, 2, 4, 8, 16, 64};
        uint32_t random = NextRandom();
        Piece piece;
        piece.seed = index++;
        piece.chunked = random % 97 == 0;
        piece.size = piece.chunked ? 9000 + random % 7000 : 1 + (random >> 8) % maxSize;
        piece.alignment = kAlignments[(random >> 4) % 6];
        return piece;
    }

    uint32_t NextRandom()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    StreamSize maxSize;
    uint32_t state = 2463534242u;
    uint32_t index = 0;
};

uint8_t StreamTestByte(uint32_t seed, StreamSize offset)
{
    return static_cast<uint8_t>(seed * 131u + offset * 7u + (offset >> 8));
}

void StreamTestFill(uint8_t* bytes, StreamSize size, uint32_t seed)
{
    for (StreamSize i = 0; i < size; ++i)
        bytes[i] = StreamTestByte(seed, i);
}

StreamSize StreamTestCountWrongBytes(const uint8_t* bytes, StreamSize size, uint32_t seed)
{
    StreamSize wrong = 0;
    for (StreamSize i = 0; i < size; ++i)
        wrong += bytes[i] != StreamTestByte(seed, i);
    return wrong;
}

struct StreamTestReader
{
    ThreadedStreamBuffer* stream;
    int pieces;
    StreamSize maxPieceSize;
    uint64_t wrongBytes = 0;
    int nullPieces = 0;
    uint64_t bytesRead = 0;
};

void* StreamTestReadPieces(void* data)
{
    StreamTestReader& reader = *static_cast<StreamTestReader*>(data);
    StreamTestPieces pieces(reader.maxPieceSize);
    std::vector<uint8_t> block;
    for (int n = 0; n < reader.pieces; ++n)
    {
        StreamTestPieces::Piece piece = pieces.Next();
        if (piece.chunked)
        {
            // Every other large block is read without a destination: it is only skipped.
            bool discard = piece.seed % 2 == 0;
            block.assign(piece.size, 0);
            reader.stream->ReadChunked(discard ? nullptr : block.data(), piece.size, piece.alignment, 1500);
            if (!discard)
                reader.wrongBytes += StreamTestCountWrongBytes(block.data(), piece.size, piece.seed);
        }
        else
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(reader.stream->GetReadDataPointer(piece.size, piece.alignment));
            if (bytes == nullptr)
            {
                ++reader.nullPieces;
                return nullptr;
            }
            reader.wrongBytes += StreamTestCountWrongBytes(bytes, piece.size, piece.seed);
            reader.stream->PublishReads();
        }
        reader.bytesRead += piece.size;
    }
    return nullptr;
}

// Writes the pieces on the calling thread while a reader thread reads them.
void StreamTestTransfer(ThreadedStreamBuffer& stream, int count, StreamSize maxPieceSize, StreamTestReader& reader)
{
    reader.stream = &stream;
    reader.pieces = count;
    reader.maxPieceSize = maxPieceSize;
    Thread thread;
    thread.Run(StreamTestReadPieces, &reader);
    StreamTestPieces pieces(maxPieceSize);
    std::vector<uint8_t> block;
    for (int n = 0; n < count; ++n)
    {
        StreamTestPieces::Piece piece = pieces.Next();
        if (piece.chunked)
        {
            block.resize(piece.size);
            StreamTestFill(block.data(), piece.size, piece.seed);
            stream.WriteChunked(block.data(), piece.size, piece.alignment, 1500);
        }
        else
        {
            uint8_t* bytes = static_cast<uint8_t*>(stream.GetWriteDataPointer(piece.size, piece.alignment));
            ASSERT_NE(nullptr, bytes);
            StreamTestFill(bytes, piece.size, piece.seed);
            stream.PublishWrites();
        }
    }
    thread.WaitForExit(false);
}
}

TEST(ThreadedStreamBuffer, WriterAndReaderThreadsPassEveryByteIntact)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096, kMemDefault);
    EXPECT_EQ(2048u, stream.GetMaxUnchunkedSize());
    StreamTestReader reader;
    StreamTestTransfer(stream, 20000, stream.GetMaxUnchunkedSize(), reader);
    EXPECT_EQ(0, reader.nullPieces);
    EXPECT_EQ(0u, reader.wrongBytes);
    // Far more than the ring went through it, wrapping many times.
    EXPECT_GT(reader.bytesRead, 100u * 4096u);
    EXPECT_EQ(stream.GetWriteTotal(), stream.GetReadTotal());
}

TEST(ThreadedStreamBuffer, SmallPiecesThroughATinyRing)
{
    // Many waits on both sides: the ring holds only a few pieces at a time.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256, kMemDefault);
    StreamTestReader reader;
    StreamTestTransfer(stream, 20000, 48, reader);
    EXPECT_EQ(0, reader.nullPieces);
    EXPECT_EQ(0u, reader.wrongBytes);
}

namespace
{
struct StreamTestChunkedReader
{
    ThreadedStreamBuffer* stream;
    std::vector<uint8_t> received;
    StreamSize alignment;
    StreamSize chunkSize;
};
}

TEST(ThreadedStreamBuffer, ChunkedDataLargerThanTheRingPassesWhileTheReaderReads)
{
    struct Case
    {
        StreamSize alignment;
        StreamSize chunkSize;
    };
    // A chunk size above half the ring is cut to half the ring.
    const Case cases[] = {{4, 4096}, {4, 1000}, {16, 1000}, {64, 333}, {1, 0}};
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096, kMemDefault);
        std::vector<uint8_t> sent(20000);
        StreamTestFill(sent.data(), 20000, 77);
        StreamTestChunkedReader reader{&stream, std::vector<uint8_t>(20000), c.alignment, c.chunkSize};
        Thread thread;
        thread.Run(
            [](void* data) -> void* {
                StreamTestChunkedReader& r = *static_cast<StreamTestChunkedReader*>(data);
                r.stream->ReadChunked(r.received.data(), StreamSize(r.received.size()), r.alignment, r.chunkSize);
                return nullptr;
            },
            &reader);
        stream.WriteChunked(sent.data(), 20000, c.alignment, c.chunkSize);
        thread.WaitForExit(false);
        EXPECT_EQ(sent, reader.received) << c.alignment << " " << c.chunkSize;
        EXPECT_EQ(stream.GetWriteTotal(), stream.GetReadTotal());
    }
}

TEST(ThreadedStreamBuffer, PieceThatDoesNotFitBeforeTheEndMovesToTheStart)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64, kMemDefault);
    const uint8_t* start = static_cast<const uint8_t*>(stream.GetReadBuffer());
    for (int i = 0; i < 2; ++i)
    {
        uint8_t* bytes = static_cast<uint8_t*>(stream.GetWriteDataPointer(24, 4));
        EXPECT_EQ(start + 24 * i, bytes);
        StreamTestFill(bytes, 24, i);
        stream.PublishWrites();
        const uint8_t* read = static_cast<const uint8_t*>(stream.GetReadDataPointer(24, 4));
        EXPECT_EQ(0u, StreamTestCountWrongBytes(read, 24, i));
        stream.PublishReads();
    }
    // 48 + 24 > 64: the third piece is written at the start, the tail of 16 bytes is skipped.
    uint8_t* bytes = static_cast<uint8_t*>(stream.GetWriteDataPointer(24, 4));
    EXPECT_EQ(start, bytes);
    StreamTestFill(bytes, 24, 2);
    stream.PublishWrites();
    EXPECT_EQ(24u, stream.GetWritePosition());
    EXPECT_EQ(64u + 24u, stream.GetWriteTotal());
    // The reader asks for the same piece and reads it from the start.
    const uint8_t* read = static_cast<const uint8_t*>(stream.GetReadDataPointer(24, 4));
    EXPECT_EQ(start, read);
    EXPECT_EQ(0u, StreamTestCountWrongBytes(read, 24, 2));
    stream.PublishReads();
    EXPECT_EQ(64u + 24u, stream.GetReadTotal());
}

TEST(ThreadedStreamBuffer, GrowableBufferGrowsAndIsReadThroughAFixedOne)
{
    ThreadedStreamBuffer recorder(ThreadedStreamBuffer::kModeGrowable, 0, kMemDefault);
    EXPECT_EQ(0u, recorder.GetCapacity());
    uint8_t* first = static_cast<uint8_t*>(recorder.GetWriteDataPointer(10, 1));
    ASSERT_NE(nullptr, first);
    StreamTestFill(first, 10, 1);
    EXPECT_EQ(4096u, recorder.GetCapacity());
    EXPECT_EQ(10u, recorder.GetCurrentSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(recorder.GetReadBuffer()) % 64);

    std::vector<uint8_t> block(5000);
    StreamTestFill(block.data(), 5000, 2);
    recorder.WriteChunked(block.data(), 5000, 4, 4096);
    EXPECT_EQ(8192u, recorder.GetCapacity());
    EXPECT_TRUE(recorder.WriteValueType(uint32_t(0xfeedf00d)));
    StreamSize recorded = recorder.GetCurrentSize();
    // 10 bytes, the 4-byte size, 5000 bytes in chunks of 4096 and 904, 2 bytes of padding to align the
    // 4-byte marker.
    EXPECT_EQ(10u + 4u + 4096u + 904u + 2u + 4u, recorded);

    ThreadedStreamBuffer replay(recorder.GetReadBuffer(), recorded);
    EXPECT_EQ(ThreadedStreamBuffer::kModeFixed, replay.GetMode());
    const uint8_t* bytes = static_cast<const uint8_t*>(replay.GetReadDataPointer(10, 1));
    EXPECT_EQ(0u, StreamTestCountWrongBytes(bytes, 10, 1));
    std::vector<uint8_t> back(5000);
    replay.ReadChunked(back.data(), 5000, 4, 4096);
    EXPECT_EQ(block, back);
    uint32_t marker = 0;
    EXPECT_TRUE(replay.ReadValueType(marker));
    EXPECT_EQ(0xfeedf00du, marker);

    // Recorded again from the start; the buffer stays.
    recorder.RestartRecording();
    EXPECT_EQ(0u, recorder.GetCurrentSize());
    EXPECT_EQ(0u, recorder.GetWriteTotal());
    EXPECT_EQ(8192u, recorder.GetCapacity());
    EXPECT_EQ(recorder.GetReadBuffer(), recorder.GetWriteDataPointer(4, 4));
}

TEST(ThreadedStreamBuffer, ReadChunkedWithoutDestinationSkipsTheData)
{
    ThreadedStreamBuffer recorder(ThreadedStreamBuffer::kModeGrowable, 0, kMemDefault);
    std::vector<uint8_t> block(3000, 0xab);
    recorder.WriteChunked(block.data(), 3000, 16, 1024);
    recorder.WriteValueType(uint64_t(42));
    recorder.WriteChunked(nullptr, 0, 4, 1024); // size 0: only the size
    recorder.WriteValueType(uint64_t(43));

    ThreadedStreamBuffer replay(recorder.GetReadBuffer(), recorder.GetCurrentSize());
    replay.ReadChunked(nullptr, 3000, 16, 1024);
    uint64_t value = 0;
    EXPECT_TRUE(replay.ReadValueType(value));
    EXPECT_EQ(42u, value);
    replay.ReadChunked(nullptr, 0, 4, 1024);
    EXPECT_TRUE(replay.ReadValueType(value));
    EXPECT_EQ(43u, value);
    EXPECT_EQ(recorder.GetCurrentSize(), replay.GetReadPosition());
}

TEST(ThreadedStreamBuffer, FixedBufferReadsExistingBytesAndStopsAtTheirEnd)
{
    // Built by hand: a 32-bit count of 3, three 16-bit values, padding to 8, one 64-bit value.
    const uint8_t bytes[] = {3, 0, 0, 0, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00, 0, 0, 0, 0, 0, 0,
                             0xef, 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01};
    ThreadedStreamBuffer stream(bytes, sizeof(bytes));
    EXPECT_EQ(ThreadedStreamBuffer::kUnlimitedUnchunkedSize, stream.GetMaxUnchunkedSize());
    uint32_t count = 0;
    ASSERT_TRUE(stream.ReadValueType(count));
    ASSERT_EQ(3u, count);
    uint16_t values[3];
    for (uint16_t& value : values)
        ASSERT_TRUE(stream.ReadValueType(value));
    EXPECT_EQ(0x11, values[0]);
    EXPECT_EQ(0x22, values[1]);
    EXPECT_EQ(0x33, values[2]);
    uint64_t wide = 0;
    ASSERT_TRUE(stream.ReadValueType(wide, 8));
    EXPECT_EQ(0x0123456789abcdefull, wide);

    // Nothing more to read: the read fails at once instead of waiting or reading past the bytes.
    LogCapture capture;
    EXPECT_FALSE(stream.ReadValueType(count));
    EXPECT_EQ(nullptr, stream.GetReadDataPointer(1, 1));
    EXPECT_EQ(2, capture.Count("past the 24 bytes written"));
    EXPECT_EQ(sizeof(bytes), stream.GetReadPosition());

    // A fixed buffer has nothing to write into.
    EXPECT_EQ(nullptr, stream.GetWriteDataPointer(4, 4));
    EXPECT_EQ(1, capture.Count("past the end of a 0-byte buffer"));
}

TEST(ThreadedStreamBuffer, PiecesLargerThanHalfTheRingAreRefused)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096, kMemDefault);
    LogCapture capture;
    EXPECT_EQ(nullptr, stream.GetWriteDataPointer(2049, 1));
    EXPECT_EQ(nullptr, stream.GetReadDataPointer(4000, 1));
    EXPECT_EQ(2, capture.Count("pass unchunked"));
    EXPECT_TRUE(capture.Has("cannot write a piece of 2049 bytes at 0 (at most 2048 bytes pass unchunked)", kLogModeError))
        << capture.Messages();
    EXPECT_EQ(0u, stream.GetWritePosition());
    // The largest piece that may pass does.
    EXPECT_NE(nullptr, stream.GetWriteDataPointer(2048, 1));
}

namespace
{
// Wait and idle callbacks of one test at a time.
std::atomic<int> gStreamTestReaderWaits{0};
std::atomic<int> gStreamTestReaderWakes{0};
std::atomic<int> gStreamTestWriterWaits{0};
std::atomic<int> gStreamTestWriterWakes{0};
std::atomic<int> gStreamTestIdleCalls{0};
std::atomic<int> gStreamTestPolls{0};

void StreamTestReaderWait(bool waiting)
{
    (waiting ? gStreamTestReaderWaits : gStreamTestReaderWakes).fetch_add(1);
}

void StreamTestWriterWait(bool waiting)
{
    (waiting ? gStreamTestWriterWaits : gStreamTestWriterWakes).fetch_add(1);
}

void StreamTestIdle(ThreadedStreamBuffer&)
{
    gStreamTestIdleCalls.fetch_add(1);
}

bool StreamTestPoll()
{
    gStreamTestPolls.fetch_add(1);
    return false;
}
}

TEST(ThreadedStreamBuffer, SidesSleepUntilTheOtherPublishes)
{
    for (std::atomic<int>* counter : {&gStreamTestReaderWaits, &gStreamTestReaderWakes, &gStreamTestWriterWaits,
                                      &gStreamTestWriterWakes, &gStreamTestIdleCalls, &gStreamTestPolls})
        counter->store(0);
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256, kMemDefault);
    stream.SetReaderWaitCallback(StreamTestReaderWait);
    stream.SetWriterWaitCallback(StreamTestWriterWait);
    stream.SetReaderIdleCallback(StreamTestIdle);
    stream.SetReaderPollCallback(StreamTestPoll);

    // The reader finds nothing, spins (idle and poll callbacks on each pass), then sleeps.
    Thread reader;
    reader.Run(
        [](void* data) -> void* {
            ThreadedStreamBuffer& s = *static_cast<ThreadedStreamBuffer*>(data);
            uint32_t value = 0;
            s.ReadValueType(value);
            s.PublishReads();
            return reinterpret_cast<void*>(uintptr_t(value));
        },
        &stream);
    while (gStreamTestReaderWaits.load() == 0)
        Thread::Sleep(0);
    EXPECT_EQ(ThreadedStreamBuffer::kSpinPasses, gStreamTestPolls.load());
    EXPECT_EQ(0, gStreamTestReaderWakes.load());
    stream.WriteValueType(uint32_t(5));
    stream.PublishWrites(); // wakes the sleeping reader
    reader.WaitForExit(false);
    EXPECT_EQ(1, gStreamTestReaderWakes.load());
    // Each spin pass, then once before and once after the sleep.
    EXPECT_GE(gStreamTestIdleCalls.load(), ThreadedStreamBuffer::kSpinPasses + 2);
    EXPECT_EQ(4u, stream.GetReadTotal());

    // The writer fills the ring (4 + 128 + 120 bytes) and sleeps on the next piece.
    ASSERT_NE(nullptr, stream.GetWriteDataPointer(128, 4));
    ASSERT_NE(nullptr, stream.GetWriteDataPointer(120, 4));
    stream.PublishWrites();
    Thread writer;
    writer.Run(
        [](void* data) -> void* {
            ThreadedStreamBuffer& s = *static_cast<ThreadedStreamBuffer*>(data);
            memset(s.GetWriteDataPointer(100, 4), 7, 100);
            s.PublishWrites();
            return nullptr;
        },
        &stream);
    while (gStreamTestWriterWaits.load() == 0)
        Thread::Sleep(0);
    EXPECT_EQ(0, gStreamTestWriterWakes.load());
    ASSERT_NE(nullptr, stream.GetReadDataPointer(128, 4));
    ASSERT_NE(nullptr, stream.GetReadDataPointer(120, 4));
    stream.PublishReads(); // wakes the sleeping writer
    writer.WaitForExit(false);
    EXPECT_EQ(1, gStreamTestWriterWakes.load());
    const uint8_t* piece = static_cast<const uint8_t*>(stream.GetReadDataPointer(100, 4));
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(7, piece[0]);
    EXPECT_EQ(7, piece[99]);
}

// Each side writes or reads two pieces without publishing, then needs a third that only the other side's
// progress makes possible. A side about to sleep must have published what it did: otherwise both sleep,
// each waiting for the other. The wait callbacks run on the sleeping side's own thread just before it
// sleeps; they count a side that would sleep on unpublished progress, and publish for it so that the
// test ends either way.
namespace
{
ThreadedStreamBuffer* gUnpublishedStream = nullptr;
StreamSize gWriterDone = 0; // written by the writer thread only
StreamSize gReaderDone = 0; // written by the reader thread only
std::atomic<int> gSleptOnUnpublishedWrites{0};
std::atomic<int> gSleptOnUnpublishedReads{0};

void StreamTestWriterSleeps(bool waiting)
{
    if (waiting && gUnpublishedStream->GetWriteTotal() < gWriterDone)
    {
        gSleptOnUnpublishedWrites.fetch_add(1);
        gUnpublishedStream->PublishWrites();
    }
}

void StreamTestReaderSleeps(bool waiting)
{
    if (waiting && gUnpublishedStream->GetReadTotal() < gReaderDone)
    {
        gSleptOnUnpublishedReads.fetch_add(1);
        gUnpublishedStream->PublishReads();
    }
}

void* StreamTestReadThreeWithoutPublishing(void* data)
{
    ThreadedStreamBuffer& stream = *static_cast<ThreadedStreamBuffer*>(data);
    uint64_t wrong = 0;
    for (uint32_t piece = 0; piece < 3; ++piece)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetReadDataPointer(100, 4));
        if (bytes == nullptr)
            return reinterpret_cast<void*>(uintptr_t(1000));
        wrong += StreamTestCountWrongBytes(bytes, 100, piece);
        gReaderDone += 100;
    }
    stream.PublishReads();
    return reinterpret_cast<void*>(uintptr_t(wrong));
}
} // namespace

TEST(ThreadedStreamBuffer, SideAboutToSleepHasPublishedItsProgress)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256, kMemDefault);
    gUnpublishedStream = &stream;
    gWriterDone = gReaderDone = 0;
    gSleptOnUnpublishedWrites.store(0);
    gSleptOnUnpublishedReads.store(0);
    stream.SetWriterWaitCallback(StreamTestWriterSleeps);
    stream.SetReaderWaitCallback(StreamTestReaderSleeps);

    std::atomic<uintptr_t> wrongBytes{0};
    struct ReaderRun
    {
        ThreadedStreamBuffer* stream;
        std::atomic<uintptr_t>* wrong;
    } run{&stream, &wrongBytes};
    Thread reader;
    reader.Run(
        [](void* data) -> void* {
            ReaderRun& r = *static_cast<ReaderRun*>(data);
            r.wrong->store(reinterpret_cast<uintptr_t>(StreamTestReadThreeWithoutPublishing(r.stream)));
            return nullptr;
        },
        &run);
    // The third piece moves to the buffer start, where the reader's first two pieces still lie.
    for (uint32_t piece = 0; piece < 3; ++piece)
    {
        uint8_t* bytes = static_cast<uint8_t*>(stream.GetWriteDataPointer(100, 4));
        ASSERT_NE(nullptr, bytes);
        StreamTestFill(bytes, 100, piece);
        gWriterDone += 100;
    }
    stream.PublishWrites();
    reader.WaitForExit(false);
    gUnpublishedStream = nullptr;
    EXPECT_EQ(0u, wrongBytes.load());
    EXPECT_EQ(0, gSleptOnUnpublishedWrites.load());
    EXPECT_EQ(0, gSleptOnUnpublishedReads.load());
    EXPECT_EQ(300u + 56u, stream.GetReadTotal()); // the skipped tail of the first lap counts as read
}

TEST(ThreadedStreamBuffer, ResetToEmptyForgetsTheBufferWithoutFreeingIt)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 128, kMemDefault);
    void* buffer = const_cast<void*>(stream.GetReadBuffer());
    ASSERT_NE(nullptr, stream.GetWriteDataPointer(16, 4));
    stream.ResetToEmpty();
    EXPECT_EQ(ThreadedStreamBuffer::kModeFixed, stream.GetMode());
    EXPECT_EQ(nullptr, stream.GetReadBuffer());
    EXPECT_EQ(0u, stream.GetCapacity());
    EXPECT_EQ(0u, stream.GetWritePosition());
    EXPECT_EQ(0u, stream.GetWriteTotal());
    // The buffer now belongs to whoever took it.
    FreeWithLabel(buffer, kMemDefault);
}
