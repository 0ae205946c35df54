#pragma once
// A lock-free list head with a version: {head node, version} read and changed as one 16-byte value.
// Nodes are added only while the version is the one the caller expects, and the whole list is taken
// only when both head and version still match, so that a list that was emptied and refilled under a
// new version is never taken by a thread that saw the old one. Job groups keep their pending jobs in
// one. Nothing blocks and nothing is allocated.
#include <cstdint>
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicWord128.h"

class TaggedList
{
public:
    struct Snapshot
    {
        AtomicNode* head;
        uint64_t version;
    };

    // {null, 0}.
    TaggedList() = default;
    void Init() { Store(nullptr, 0); }

    uint64_t GetVersion() const { return m_Pair.LoadTag(); }
    AtomicNode* GetHead() const { return reinterpret_cast<AtomicNode*>(m_Pair.LoadWord()); }
    // Both halves from one 16-byte read.
    Snapshot Load();

    // Adds the chain first..last (linked through Link()) in front of the list while the version is the
    // expected one; false, with nothing changed, once it is not.
    bool AddIfVersion(AtomicNode* first, AtomicNode* last, uint64_t version);
    // Empties the list and sets the version; returns the old head.
    AtomicNode* ClearAndSetVersion(uint64_t version);
    void Store(AtomicNode* head, uint64_t version);
    // When the pair is still {head, version}: empties the list, moves to version + 1 and returns head;
    // otherwise null.
    AtomicNode* TakeIfMatch(AtomicNode* head, uint64_t version);

private:
    AtomicWord128 m_Pair; // {head node, version}
};

inline TaggedList::Snapshot TaggedList::Load()
{
    AtomicWord128::Pair pair = m_Pair.Load();
    return Snapshot{reinterpret_cast<AtomicNode*>(pair.word), pair.tag};
}

inline bool TaggedList::AddIfVersion(AtomicNode* first, AtomicNode* last, uint64_t version)
{
    for (;;)
    {
        AtomicWord128::Pair pair = m_Pair.LoadForUpdate();
        if (pair.tag != version)
            return false;
        last->Link(reinterpret_cast<AtomicNode*>(pair.word));
        if (m_Pair.CompareAndSwap(pair, {reinterpret_cast<uintptr_t>(first), pair.tag}))
            return true;
    }
}

inline AtomicNode* TaggedList::ClearAndSetVersion(uint64_t version)
{
    return reinterpret_cast<AtomicNode*>(m_Pair.Exchange({0, version}).word);
}

inline void TaggedList::Store(AtomicNode* head, uint64_t version)
{
    m_Pair.Store({reinterpret_cast<uintptr_t>(head), version});
}

inline AtomicNode* TaggedList::TakeIfMatch(AtomicNode* head, uint64_t version)
{
    if (m_Pair.CompareAndSwap({reinterpret_cast<uintptr_t>(head), version}, {0, version + 1}))
        return head;
    return nullptr;
}
