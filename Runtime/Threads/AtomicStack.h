#pragma once
// A lock-free stack of caller-owned AtomicNodes (last pushed, first popped). The head is one
// {node, tag} pair; the tag grows with every successful change, so a node popped and pushed again
// between another thread's read and its compare-and-swap makes that compare-and-swap fail.
// Any number of threads may push and pop at once; nothing blocks and nothing is allocated.
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicWord128.h"

class AtomicStack
{
public:
    AtomicStack() = default;

    bool IsEmpty() const { return m_Top.LoadWord() == 0; }
    void Push(AtomicNode* node);
    // Pushes a chain first..last, already linked through Link(), as one step (first on top).
    void PushAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Pop();
    // Takes the whole chain (linked by Next(), last-pushed first); null when empty.
    AtomicNode* PopAll();

private:
    AtomicWord128 m_Top; // {head node, tag}
};

// Allocated with label Thread (11), alignment 16.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
