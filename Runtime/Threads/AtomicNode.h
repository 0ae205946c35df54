#pragma once
// The node of the lock-free containers (AtomicStack, AtomicQueue, TaggedList): a link followed by three
// words of payload. The stack and the tagged list use only the link; the queue also moves the payload.
// Nodes belong to the callers, who keep their own free lists: the containers never allocate a node
// (except the queue's first dummy) and never free one while a container may still reach it.
// Callers link chains (for PushAll, EnqueueAll, TaggedList::AddIfVersion) with Link().
struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }
    void Link(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELEASE); }
};

#if defined(VELMO_TSAN)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#define VELMO_SPECULATIVE_READS_BEGIN() AnnotateIgnoreReadsBegin("", __LINE__)
#define VELMO_SPECULATIVE_READS_END() AnnotateIgnoreReadsEnd("", __LINE__)
#else
#define VELMO_SPECULATIVE_READS_BEGIN() ((void)0)
#define VELMO_SPECULATIVE_READS_END() ((void)0)
#endif

// Reads of a node that another thread may already have taken and be rewriting, made only before a
// compare-and-swap that throws the values away when the node was taken. The thread sanitizer is told
// to ignore them, since the rewriting owner may use plain stores.
inline AtomicNode* SpeculativeReadNext(const AtomicNode* node)
{
    VELMO_SPECULATIVE_READS_BEGIN();
    AtomicNode* next = node->Next();
    VELMO_SPECULATIVE_READS_END();
    return next;
}

inline void SpeculativeReadPayload(const AtomicNode* node, void* (&payload)[3])
{
    VELMO_SPECULATIVE_READS_BEGIN();
    for (int i = 0; i < 3; ++i)
        payload[i] = __atomic_load_n(&node->data[i], __ATOMIC_RELAXED);
    VELMO_SPECULATIVE_READS_END();
}
