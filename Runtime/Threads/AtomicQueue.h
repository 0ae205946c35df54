#pragma once
// A lock-free first-in first-out queue of caller-owned AtomicNodes. The queue always holds one dummy
// node at its head; Dequeue hands back the old dummy carrying the payload of the node that follows it,
// which becomes the new dummy. Any number of threads may enqueue and dequeue at once: the head is a
// {node, tag} pair whose tag grows with every dequeue, so a dequeued node is never the dummy still
// reachable from the head. Nothing blocks and, after creation, nothing is allocated.
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicWord128.h"

class AtomicQueue
{
public:
    // Takes the first dummy node, already unlinked.
    AtomicQueue(AtomicNode* dummy, MemLabelId label);

    bool IsEmpty() const;
    // The node's payload must be set before it is enqueued; its link is overwritten.
    void Enqueue(AtomicNode* node);
    // Enqueues a chain first..last, already linked through Link(), as one step.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // Null when empty. The returned node belongs to the caller and carries the payload of the node
    // that was first in the queue (which stays in the queue as its new dummy).
    AtomicNode* Dequeue();

    AtomicNode* GetDummyNode() const { return reinterpret_cast<AtomicNode*>(m_Head.LoadWord()); }
    MemLabelId GetLabel() const { return m_Label; }

private:
    AtomicWord128 m_Head; // {dummy node, tag}
    AtomicNode* m_Tail;
    MemLabelId m_Label;
};

// Allocates the queue (alignment 16) and its first dummy node under the label.
AtomicQueue* CreateAtomicQueue(MemLabelId label);
// Frees the current dummy under the queue's label, then the queue under the given label. The queue
// must be empty (the nodes still in it belong to the caller).
void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label);
