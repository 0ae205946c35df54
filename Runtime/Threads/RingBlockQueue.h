#pragma once
// A lock-free queue for one producer thread and one consumer thread, built as a linked list of ring
// blocks. Each block is a power-of-two byte buffer with a write counter (advanced by the producer) and a
// read counter (advanced by the consumer). An element never wraps around the end of a buffer: when fewer
// bytes than one element remain before the end, both sides skip them. When the producer's block is
// full it appends a new block whose capacity is the smallest power of two not below the queue's total
// capacity (so capacities double); the consumer frees a block once it has read it empty and a next
// block exists. Neither side takes a lock; a new block is allocated only when the current ones are full.
//
// The loading thread hands loaded objects to the main thread through these queues.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Allocator/MemoryManager.h"

template <class T> class RingBlockQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied as bytes");

  public:
    // firstBlockBytes is rounded up to a power of two that holds at least one element.
    RingBlockQueue(MemLabelId label, uint32_t firstBlockBytes)
        : m_Label(label), m_First(nullptr), m_Last(nullptr), m_TotalCapacity(0)
    {
        m_First = m_Last = NewBlock(firstBlockBytes);
    }
    ~RingBlockQueue() { FreeAll(); }
    RingBlockQueue(const RingBlockQueue&) = delete;
    RingBlockQueue& operator=(const RingBlockQueue&) = delete;

    // Producer.
    void Push(const T& value)
    {
        for (;;)
        {
            Block* block = m_Last;
            const uint64_t position = block->written.load(std::memory_order_relaxed);
            const uint32_t skip = SkipBefore(*block, position);
            const uint64_t end = position + skip + sizeof(T);
            if (end - block->read.load(std::memory_order_acquire) <= block->capacity)
            {
                std::memcpy(block->data + ((position + skip) & (block->capacity - 1)), &value, sizeof(T));
                block->written.store(end, std::memory_order_release);
                return;
            }
            Block* next = NewBlock(static_cast<uint32_t>(m_TotalCapacity));
            block->next.store(next, std::memory_order_release);
            m_Last = next;
        }
    }

    // Consumer: the front element, or false when the queue is empty (for now).
    bool Peek(T& value)
    {
        const uint8_t* front = Front();
        if (front == nullptr)
            return false;
        std::memcpy(&value, front, sizeof(T));
        return true;
    }
    // Consumer: removes the front element (Peek must have returned true).
    void Pop()
    {
        Block* block = m_First;
        const uint64_t position = block->read.load(std::memory_order_relaxed);
        block->read.store(position + SkipBefore(*block, position) + sizeof(T), std::memory_order_release);
    }
    bool Pop(T& value)
    {
        if (!Peek(value))
            return false;
        Pop();
        return true;
    }
    // Consumer: nothing left to read (for now).
    bool IsEmpty() { return Front() == nullptr; }

    // Only when neither side is using the queue: frees every block (the queue is then unusable).
    void FreeAll()
    {
        for (Block* block = m_First; block != nullptr;)
        {
            Block* next = block->next.load(std::memory_order_relaxed);
            VELMO_FREE(m_Label, block->data);
            VELMO_DELETE(block, m_Label);
            block = next;
        }
        m_First = m_Last = nullptr;
        m_TotalCapacity = 0;
    }

    // Blocks in the list and their capacity (tests).
    size_t GetBlockCount() const
    {
        size_t count = 0;
        for (Block* block = m_First; block != nullptr; block = block->next.load(std::memory_order_acquire))
            ++count;
        return count;
    }

  private:
    struct Block
    {
        uint8_t* data;
        uint32_t capacity;
        std::atomic<uint64_t> written{0};
        std::atomic<uint64_t> read{0};
        std::atomic<Block*> next{nullptr};
    };

    Block* NewBlock(uint32_t minimumBytes)
    {
        uint32_t capacity = 16;
        while (capacity < minimumBytes || capacity < sizeof(T))
            capacity *= 2;
        Block* block = VELMO_NEW(Block, m_Label)();
        block->data = static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(m_Label, capacity, 16));
        block->capacity = capacity;
        m_TotalCapacity += capacity;
        return block;
    }

    // Bytes skipped at a position so that the element does not wrap around the buffer's end.
    static uint32_t SkipBefore(const Block& block, uint64_t position)
    {
        const uint32_t offset = static_cast<uint32_t>(position & (block.capacity - 1));
        return block.capacity - offset < sizeof(T) ? block.capacity - offset : 0;
    }

    const uint8_t* Front()
    {
        for (;;)
        {
            Block* block = m_First;
            if (block == nullptr)
                return nullptr;
            const uint64_t position = block->read.load(std::memory_order_relaxed);
            if (position != block->written.load(std::memory_order_acquire))
                return block->data + ((position + SkipBefore(*block, position)) & (block->capacity - 1));
            // Read empty: the producer leaves a block for good once it links the next one (its last write
            // to the block is visible once the link is), so the block is finished when a next block exists
            // and its write counter still equals the read position.
            Block* next = block->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return nullptr;
            if (position != block->written.load(std::memory_order_acquire))
                continue;
            m_First = next;
            VELMO_FREE(m_Label, block->data);
            VELMO_DELETE(block, m_Label);
        }
    }

    MemLabelId m_Label;
    Block* m_First; // the consumer's
    Block* m_Last;  // the producer's
    // Bytes of every block allocated so far (the producer's; it only grows, so new blocks double).
    uint64_t m_TotalCapacity;
};
