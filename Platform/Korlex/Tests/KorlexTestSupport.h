#pragma once
// Shared pieces of the runtime's tests: a small managed class with a reference field and a finaliser, and
// helpers that run code on an attached thread and check a raised managed exception.
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Object.h"
#include "Platform/Korlex/String.h"

namespace KorlexTests
{
// A managed node: a reference to another object and a number. Its finaliser counts its runs.
class Node : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
    Korlex::Object* next;
    int32_t value;
};

// The same with a finaliser that records how often, and on which kind of thread, it ran.
class FinalizedNode : public Node
{
  public:
    static Korlex::Class* StaticClass();
};

struct FinalizerLog
{
    std::atomic<int> runs{0};
    std::atomic<int> runsOffFinalizerThread{0};
    std::atomic<int> sumOfValues{0};
};
FinalizerLog& GetFinalizerLog();

// Runs the function on a new attached thread and waits for it; the thread's stack is gone afterwards, so
// objects that only it referenced are unreachable.
void RunOnAttachedThread(const std::function<void()>& body);

// A full collection after wiping the dead part of this thread's stack: the collector scans stacks
// conservatively, and a stale copy of a pointer left there by earlier calls would keep an object alive
// whose address it happens to hold.
void CollectWithCleanStack();

// The managed exception the body raised (null when it raised none).
Korlex::Exception* CaptureManaged(const std::function<void()>& body);

// "Namespace.Name" of the raised exception's class and its message ("" when it has none).
struct RaisedException
{
    std::string type;
    std::optional<std::string> message;
};
std::optional<RaisedException> Raised(const std::function<void()>& body);

#define KORLEX_SKIP_WITHOUT_COLLECTOR()                                                                      \
    do                                                                                                        \
    {                                                                                                         \
        if (!Korlex::CollectorEnabled())                                                                      \
            GTEST_SKIP() << "the collector does not reclaim in sanitizer builds";                             \
    } while (0)
} // namespace KorlexTests
