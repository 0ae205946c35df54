#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/TaggedList.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Payload word 0 of the test nodes: an identifier.
uintptr_t AtomicTestId(const AtomicNode* node)
{
    return reinterpret_cast<uintptr_t>(node->data[0]);
}

void AtomicTestSetId(AtomicNode* node, uintptr_t id)
{
    node->data[0] = reinterpret_cast<void*>(id);
}

// Destroys an empty queue whose current dummy belongs to the test: a node of the queue's label takes its
// place first, so that the queue frees a node it may free.
void AtomicTestDestroyQueue(AtomicQueue* queue)
{
    AtomicNode* ownDummy = static_cast<AtomicNode*>(MallocWithLabel(sizeof(AtomicNode), 16, queue->GetLabel()));
    queue->Enqueue(ownDummy);
    queue->Dequeue();
    DestroyAtomicQueue(queue, kMemThread);
}

template <class Function> void AtomicTestRunThreads(int count, Function function)
{
    struct Job
    {
        Function* function;
        int index;
    };
    std::vector<Job> jobs(count);
    std::unique_ptr<Thread[]> threads(new Thread[count]);
    for (int i = 0; i < count; ++i)
    {
        jobs[i] = Job{&function, i};
        threads[i].Run([](void* data) -> void* {
            Job& job = *static_cast<Job*>(data);
            (*job.function)(job.index);
            return nullptr;
        }, &jobs[i]);
    }
    for (int i = 0; i < count; ++i)
        threads[i].WaitForExit();
}
}

TEST(AtomicWord128, PairChangesAsOne)
{
    AtomicWord128 word;
    AtomicWord128::Pair zero = word.Load();
    EXPECT_EQ(0u, zero.word);
    EXPECT_EQ(0u, zero.tag);

    EXPECT_TRUE(word.CompareAndSwap({0, 0}, {0x1234, 7}));
    EXPECT_FALSE(word.CompareAndSwap({0x1234, 6}, {0x9999, 8})); // stale tag
    EXPECT_FALSE(word.CompareAndSwap({0x1235, 7}, {0x9999, 8})); // stale word
    AtomicWord128::Pair pair = word.LoadForUpdate();
    EXPECT_EQ(0x1234u, pair.word);
    EXPECT_EQ(7u, pair.tag);
    EXPECT_EQ(0x1234u, word.LoadWord());
    EXPECT_EQ(7u, word.LoadTag());

    AtomicWord128::Pair old = word.Exchange({~uintptr_t(0), ~uint64_t(0)});
    EXPECT_EQ(0x1234u, old.word);
    EXPECT_EQ(7u, old.tag);
    word.Store({5, uint64_t(1) << 63});
    pair = word.Load();
    EXPECT_EQ(5u, pair.word);
    EXPECT_EQ(uint64_t(1) << 63, pair.tag);
}

TEST(AtomicStack, PopsLastPushedFirst)
{
    AtomicStack* stack = CreateAtomicStack();
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stack) % 16);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(nullptr, stack->Pop());
    EXPECT_EQ(nullptr, stack->PopAll());

    AtomicNode nodes[5] = {};
    for (int i = 0; i < 3; ++i)
        stack->Push(&nodes[i]);
    EXPECT_FALSE(stack->IsEmpty());
    // PopAll: the whole chain, last pushed first.
    AtomicNode* chain = stack->PopAll();
    EXPECT_TRUE(stack->IsEmpty());
    ASSERT_EQ(&nodes[2], chain);
    EXPECT_EQ(&nodes[1], chain->Next());
    EXPECT_EQ(&nodes[0], chain->Next()->Next());
    EXPECT_EQ(nullptr, chain->Next()->Next()->Next());

    // PushAll puts a linked chain on top in one step.
    stack->Push(&nodes[0]);
    nodes[3].Link(&nodes[4]);
    stack->PushAll(&nodes[3], &nodes[4]);
    EXPECT_EQ(&nodes[3], stack->Pop());
    EXPECT_EQ(&nodes[4], stack->Pop());
    EXPECT_EQ(&nodes[0], stack->Pop());
    EXPECT_EQ(nullptr, stack->Pop());
    DestroyAtomicStack(stack);
}

TEST(AtomicStack, ManyThreadsPushAndPopWithoutLossOrDuplicates)
{
    constexpr int kThreads = 8;
    constexpr int kNodes = 64;
    constexpr int kRounds = 100000;
    AtomicStack* stack = CreateAtomicStack();
    std::vector<AtomicNode> nodes(kNodes);
    // Set while a thread holds the node: two holders at once would mean a node handed out twice.
    std::vector<std::atomic<int>> held(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        AtomicTestSetId(&nodes[i], i);
        held[i].store(0);
        stack->Push(&nodes[i]);
    }
    std::atomic<int> doubleHolds{0};
    std::atomic<int64_t> pops{0};
    AtomicTestRunThreads(kThreads, [&](int) {
        for (int round = 0; round < kRounds; ++round)
        {
            AtomicNode* node = stack->Pop();
            if (node == nullptr)
                continue;
            pops.fetch_add(1, std::memory_order_relaxed);
            uintptr_t id = AtomicTestId(node);
            if (held[id].exchange(1) != 0)
                doubleHolds.fetch_add(1);
            held[id].store(0);
            stack->Push(node);
        }
    });
    EXPECT_EQ(0, doubleHolds.load());
    EXPECT_GT(pops.load(), 0);

    std::vector<int> seen(kNodes, 0);
    int count = 0;
    for (AtomicNode* node = stack->PopAll(); node != nullptr && count <= kNodes; node = node->Next(), ++count)
        ++seen[AtomicTestId(node)];
    EXPECT_EQ(kNodes, count);
    for (int i = 0; i < kNodes; ++i)
        EXPECT_EQ(1, seen[i]) << i;
    DestroyAtomicStack(stack);
}

TEST(AtomicQueue, DequeueHandsBackTheOldDummyWithThePayload)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(queue) % 16);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());
    AtomicNode* firstDummy = queue->GetDummyNode();

    AtomicNode node = {};
    node.data[0] = reinterpret_cast<void*>(uintptr_t(11));
    node.data[1] = reinterpret_cast<void*>(uintptr_t(22));
    node.data[2] = reinterpret_cast<void*>(uintptr_t(33));
    queue->Enqueue(&node);
    EXPECT_FALSE(queue->IsEmpty());
    AtomicNode* out = queue->Dequeue();
    // The caller gets the old dummy carrying the payload; the enqueued node is the dummy now.
    EXPECT_EQ(firstDummy, out);
    EXPECT_EQ(uintptr_t(11), reinterpret_cast<uintptr_t>(out->data[0]));
    EXPECT_EQ(uintptr_t(22), reinterpret_cast<uintptr_t>(out->data[1]));
    EXPECT_EQ(uintptr_t(33), reinterpret_cast<uintptr_t>(out->data[2]));
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(&node, queue->GetDummyNode());
    EXPECT_EQ(nullptr, queue->Dequeue());

    // First in, first out, also for a chain enqueued in one step.
    AtomicNode more[4] = {};
    for (int i = 0; i < 4; ++i)
        AtomicTestSetId(&more[i], 100 + i);
    queue->Enqueue(&more[0]);
    more[1].Link(&more[2]);
    more[2].Link(&more[3]);
    queue->EnqueueAll(&more[1], &more[3]);
    std::vector<AtomicNode*> returned = {out};
    for (int i = 0; i < 4; ++i)
    {
        AtomicNode* next = queue->Dequeue();
        ASSERT_NE(nullptr, next);
        EXPECT_EQ(uintptr_t(100 + i), AtomicTestId(next));
        returned.push_back(next);
    }
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(&more[3], queue->GetDummyNode());
    // The caller owns every returned node, the first dummy among them; the queue keeps its current one.
    FreeWithLabel(firstDummy, kMemThread);
    AtomicTestDestroyQueue(queue);
}

TEST(AtomicQueue, ProducersAndConsumersPassEveryPayloadOnce)
{
    constexpr int kProducers = 4;
    constexpr int kConsumers = 4;
    constexpr int kPerProducer = 100000;
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    AtomicNode* firstDummy = queue->GetDummyNode();
    std::vector<AtomicNode> nodes(size_t(kProducers) * kPerProducer);
    // How often each payload was received, and how often each node was returned.
    std::vector<std::atomic<uint8_t>> received(nodes.size());
    std::vector<std::atomic<uint8_t>> returnedNodes(nodes.size());
    std::atomic<int> firstDummyReturned{0};
    std::atomic<int64_t> consumed{0};
    std::atomic<int> outOfOrder{0};

    AtomicTestRunThreads(kProducers + kConsumers, [&](int index) {
        if (index < kProducers)
        {
            for (int i = 0; i < kPerProducer; ++i)
            {
                AtomicNode* node = &nodes[size_t(index) * kPerProducer + i];
                node->data[0] = reinterpret_cast<void*>(uintptr_t(index) * kPerProducer + i);
                node->data[1] = reinterpret_cast<void*>(uintptr_t(index));
                node->data[2] = reinterpret_cast<void*>(uintptr_t(i));
                queue->Enqueue(node);
            }
            return;
        }
        std::vector<int64_t> lastSeen(kProducers, -1);
        while (consumed.load(std::memory_order_relaxed) < int64_t(nodes.size()))
        {
            AtomicNode* node = queue->Dequeue();
            if (node == nullptr)
            {
                Thread::Sleep(0);
                continue;
            }
            consumed.fetch_add(1);
            uintptr_t payload = AtomicTestId(node);
            uintptr_t producer = reinterpret_cast<uintptr_t>(node->data[1]);
            int64_t sequence = int64_t(reinterpret_cast<uintptr_t>(node->data[2]));
            received[payload].fetch_add(1);
            // One consumer sees the items of one producer in the order they were enqueued.
            if (sequence <= lastSeen[producer])
                outOfOrder.fetch_add(1);
            lastSeen[producer] = sequence;
            if (node == firstDummy)
                firstDummyReturned.fetch_add(1);
            else
                returnedNodes[size_t(node - nodes.data())].fetch_add(1);
        }
    });

    EXPECT_EQ(int64_t(nodes.size()), consumed.load());
    EXPECT_EQ(0, outOfOrder.load());
    EXPECT_EQ(1, firstDummyReturned.load());
    size_t badPayloads = 0, badNodes = 0, keptNodes = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        badPayloads += received[i].load() != 1;
        if (&nodes[i] == queue->GetDummyNode())
            keptNodes += returnedNodes[i].load() == 0;
        else
            badNodes += returnedNodes[i].load() != 1;
    }
    EXPECT_EQ(0u, badPayloads);
    EXPECT_EQ(0u, badNodes);
    EXPECT_EQ(1u, keptNodes); // the last node enqueued stays as the dummy
    EXPECT_TRUE(queue->IsEmpty());
    FreeWithLabel(firstDummy, kMemThread);
    AtomicTestDestroyQueue(queue);
}

TEST(TaggedList, ChangesOnlyUnderTheExpectedVersion)
{
    TaggedList list;
    list.Init();
    EXPECT_EQ(nullptr, list.GetHead());
    EXPECT_EQ(0u, list.GetVersion());

    AtomicNode nodes[4] = {};
    EXPECT_TRUE(list.AddIfVersion(&nodes[0], &nodes[0], 0));
    nodes[1].Link(&nodes[2]);
    EXPECT_TRUE(list.AddIfVersion(&nodes[1], &nodes[2], 0));
    EXPECT_EQ(&nodes[1], list.GetHead());
    EXPECT_EQ(&nodes[0], nodes[2].Next()); // the chain's last node now leads to the old head
    EXPECT_FALSE(list.AddIfVersion(&nodes[3], &nodes[3], 1));
    EXPECT_EQ(&nodes[1], list.GetHead());
    EXPECT_EQ(0u, list.GetVersion());

    EXPECT_EQ(&nodes[1], list.ClearAndSetVersion(5));
    TaggedList::Snapshot snapshot = list.Load();
    EXPECT_EQ(nullptr, snapshot.head);
    EXPECT_EQ(5u, snapshot.version);

    list.Store(&nodes[3], 7);
    EXPECT_EQ(nullptr, list.TakeIfMatch(&nodes[2], 7)); // other head
    EXPECT_EQ(nullptr, list.TakeIfMatch(&nodes[3], 6)); // other version
    EXPECT_EQ(&nodes[3], list.GetHead());
    EXPECT_EQ(&nodes[3], list.TakeIfMatch(&nodes[3], 7));
    snapshot = list.Load();
    EXPECT_EQ(nullptr, snapshot.head);
    EXPECT_EQ(8u, snapshot.version);
}

TEST(TaggedList, NodesAddedBeforeTheVersionChangeAreTakenAndLaterOnesRefused)
{
    constexpr int kAdders = 4;
    constexpr int kPerAdder = 20000;
    TaggedList list;
    std::vector<AtomicNode> nodes(size_t(kAdders) * kPerAdder);
    std::vector<uint8_t> accepted(nodes.size(), 0); // each adder writes only its own range
    std::atomic<int> added{0};
    AtomicNode* taken = nullptr;

    AtomicTestRunThreads(kAdders + 1, [&](int index) {
        if (index == kAdders)
        {
            // Change the version somewhere in the middle of the adding.
            while (added.load() < kAdders * kPerAdder / 3)
                Thread::Sleep(0);
            taken = list.ClearAndSetVersion(1);
            return;
        }
        for (int i = 0; i < kPerAdder; ++i)
        {
            size_t id = size_t(index) * kPerAdder + i;
            AtomicTestSetId(&nodes[id], id);
            if (!list.AddIfVersion(&nodes[id], &nodes[id], 0))
                return; // refused from now on
            accepted[id] = 1;
            added.fetch_add(1);
        }
    });

    EXPECT_EQ(nullptr, list.GetHead());
    EXPECT_EQ(1u, list.GetVersion());
    std::vector<int> inChain(nodes.size(), 0);
    size_t count = 0;
    for (AtomicNode* node = taken; node != nullptr && count <= nodes.size(); node = node->Next(), ++count)
        ++inChain[AtomicTestId(node)];
    size_t mismatches = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        mismatches += inChain[i] != accepted[i];
    EXPECT_EQ(0u, mismatches);
    EXPECT_EQ(size_t(added.load()), count);
}
