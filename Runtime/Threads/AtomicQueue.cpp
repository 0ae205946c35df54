#include "Runtime/Threads/AtomicQueue.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

AtomicQueue::AtomicQueue(AtomicNode* dummy, MemLabelId label) : m_Tail(dummy), m_Label(label)
{
    dummy->Link(nullptr);
    m_Head.Store({reinterpret_cast<uintptr_t>(dummy), 0});
}

bool AtomicQueue::IsEmpty() const
{
    return GetDummyNode()->Next() == nullptr;
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->Link(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this store the chain is invisible to the consumers: the queue looks as if it ended at
    // the previous tail.
    previous->Link(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    for (;;)
    {
        AtomicWord128::Pair head = m_Head.LoadForUpdate();
        AtomicNode* dummy = reinterpret_cast<AtomicNode*>(head.word);
        // The dummy and its successor may already have been dequeued (and be reused by their new
        // owners); the compare-and-swap below then fails and the values read here are thrown away.
        AtomicNode* next = SpeculativeReadNext(dummy);
        if (next == nullptr)
            return nullptr;
        void* payload[3];
        SpeculativeReadPayload(next, payload);
        if (m_Head.CompareAndSwap(head, {reinterpret_cast<uintptr_t>(next), head.tag + 1}))
        {
            for (int i = 0; i < 3; ++i)
                dummy->data[i] = payload[i];
            return dummy;
        }
    }
}

AtomicQueue* CreateAtomicQueue(MemLabelId label)
{
    void* memory = VELMO_MALLOC_ALIGNED(label, sizeof(AtomicQueue), 16);
    AtomicNode* dummy = static_cast<AtomicNode*>(VELMO_MALLOC_ALIGNED(label, sizeof(AtomicNode), 16));
    return new (memory) AtomicQueue(dummy, label);
}

void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label)
{
    if (queue == nullptr)
        return;
    VELMO_FREE(queue->GetLabel(), queue->GetDummyNode());
    queue->~AtomicQueue();
    VELMO_FREE(label, queue);
}
