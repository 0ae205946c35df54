#include "Platform/Korlex/Tests/KorlexTestSupport.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"

namespace KorlexTests
{
namespace
{
void FinalizeNode(Korlex::Object* self)
{
    FinalizerLog& log = GetFinalizerLog();
    log.runs.fetch_add(1);
    if (!Korlex::IsFinalizerThread())
        log.runsOffFinalizerThread.fetch_add(1);
    log.sumOfValues.fetch_add(static_cast<Node*>(self)->value);
}

Korlex::Class gNodeClass{.name = "Node",
                         .nameSpace = "KorlexTests",
                         .parent = &Korlex::gObjectClass,
                         .instanceSize = sizeof(Node),
                         .construct = &Korlex::ConstructAs<Node>};
Korlex::Class gFinalizedNodeClass{.name = "FinalizedNode",
                                  .nameSpace = "KorlexTests",
                                  .parent = &gNodeClass,
                                  .instanceSize = sizeof(FinalizedNode),
                                  .construct = &Korlex::ConstructAs<FinalizedNode>,
                                  .finalize = &FinalizeNode};
} // namespace

Korlex::Class* Node::StaticClass()
{
    return &gNodeClass;
}

Korlex::Class* FinalizedNode::StaticClass()
{
    return &gFinalizedNodeClass;
}

FinalizerLog& GetFinalizerLog()
{
    static FinalizerLog log;
    return log;
}

void RunOnAttachedThread(const std::function<void()>& body)
{
    std::thread thread([&body] {
        ASSERT_TRUE(Korlex::AttachCurrentThread());
        body();
        Korlex::DetachCurrentThread();
    });
    thread.join();
}

namespace
{
__attribute__((noinline)) void WipeStackBelow()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); ++i)
        area[i] = 0;
}
} // namespace

void CollectWithCleanStack()
{
    WipeStackBelow();
    Korlex::Collect();
}

Korlex::Exception* CaptureManaged(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const Korlex::ManagedThrow& thrown)
    {
        return thrown.Get();
    }
    return nullptr;
}

std::optional<RaisedException> Raised(const std::function<void()>& body)
{
    Korlex::Exception* exception = CaptureManaged(body);
    if (exception == nullptr)
        return std::nullopt;
    RaisedException raised;
    raised.type = Korlex::GetFullClassName(exception->GetClass());
    if (exception->GetMessage() != nullptr)
        raised.message = Korlex::ToUtf8(exception->GetMessage());
    return raised;
}
} // namespace KorlexTests
