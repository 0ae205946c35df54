// The single-producer, single-consumer queue of ring blocks: order across blocks, elements that would
// straddle a block's end, blocks freed once read, and a producer and a consumer on two threads.
#include <gtest/gtest.h>
#include <cstdint>
#include <thread>
#include "Runtime/Threads/RingBlockQueue.h"

namespace
{
// 24 bytes: does not divide the power-of-two block sizes, so elements are skipped past block ends.
struct Record
{
    uint64_t a;
    uint64_t b;
    int32_t id;
    int32_t pad;
};

TEST(RingBlockQueueTest, ElementsComeOutInOrderAcrossGrowingBlocksAndReadBlocksAreFreed)
{
    RingBlockQueue<Record> queue(kMemDefault, 64);
    for (int32_t i = 0; i < 100; ++i)
        queue.Push(Record{uint64_t(i) * 3, uint64_t(i) * 7, i, 0});
    EXPECT_GT(queue.GetBlockCount(), 2u) << "a full block makes the producer append a larger one";
    Record record;
    for (int32_t i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(queue.Pop(record));
        EXPECT_EQ(i, record.id);
        EXPECT_EQ(uint64_t(i) * 3, record.a);
        EXPECT_EQ(uint64_t(i) * 7, record.b);
    }
    EXPECT_FALSE(queue.Pop(record));
    EXPECT_EQ(1u, queue.GetBlockCount()) << "blocks read empty are freed while a next one exists";
}

TEST(RingBlockQueueTest, ABlockIsReusedAsARingWhileTheConsumerKeepsUp)
{
    RingBlockQueue<int32_t> queue(kMemDefault, 16);
    int32_t value = 0;
    for (int32_t i = 0; i < 1000; ++i)
    {
        queue.Push(i);
        queue.Push(-i);
        ASSERT_TRUE(queue.Pop(value));
        EXPECT_EQ(i, value);
        ASSERT_TRUE(queue.Pop(value));
        EXPECT_EQ(-i, value);
    }
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(1u, queue.GetBlockCount());
}

TEST(RingBlockQueueTest, AProducerAndAConsumerThreadSeeEveryElementOnceInOrder)
{
    constexpr int32_t kCount = 200000;
    RingBlockQueue<Record> queue(kMemDefault, 32768);
    std::thread producer([&] {
        for (int32_t i = 0; i < kCount; ++i)
            queue.Push(Record{uint64_t(i), ~uint64_t(i), i, 0});
    });
    Record record;
    int32_t expected = 0;
    while (expected < kCount)
    {
        if (!queue.Peek(record))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(expected, record.id);
        ASSERT_EQ(~uint64_t(expected), record.b);
        queue.Pop();
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(queue.IsEmpty());
}
} // namespace
