#include "Runtime/Threads/AtomicStack.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    for (;;)
    {
        AtomicWord128::Pair top = m_Top.LoadForUpdate();
        last->Link(reinterpret_cast<AtomicNode*>(top.word));
        if (m_Top.CompareAndSwap(top, {reinterpret_cast<uintptr_t>(first), top.tag + 1}))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    for (;;)
    {
        AtomicWord128::Pair top = m_Top.LoadForUpdate();
        AtomicNode* head = reinterpret_cast<AtomicNode*>(top.word);
        if (head == nullptr)
            return nullptr;
        // The head may already have been taken by another thread, which may be relinking it: the
        // compare-and-swap below then fails and the link read here is thrown away.
        AtomicNode* next = SpeculativeReadNext(head);
        if (m_Top.CompareAndSwap(top, {reinterpret_cast<uintptr_t>(next), top.tag + 1}))
            return head;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    for (;;)
    {
        AtomicWord128::Pair top = m_Top.LoadForUpdate();
        if (top.word == 0)
            return nullptr;
        if (m_Top.CompareAndSwap(top, {0, top.tag + 1}))
            return reinterpret_cast<AtomicNode*>(top.word);
    }
}

AtomicStack* CreateAtomicStack()
{
    void* memory = VELMO_MALLOC_ALIGNED(kMemThread, sizeof(AtomicStack), 16);
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    VELMO_FREE(kMemThread, stack);
}
