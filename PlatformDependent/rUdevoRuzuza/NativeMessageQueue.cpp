#include "PlatformDependent/rUdevoRuzuza/NativeMessageQueue.h"
#include <atomic>
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<NativeMessageDeliveryFunction> gDeliveryFunction{nullptr};
} // namespace

void SetNativeMessageDeliveryFunction(NativeMessageDeliveryFunction function)
{
    gDeliveryFunction.store(function, std::memory_order_release);
}

NativeMessageDeliveryFunction GetNativeMessageDeliveryFunction()
{
    return gDeliveryFunction.load(std::memory_order_acquire);
}

void NativeMessageQueue::Push(const NativeMessage* messages, size_t count)
{
    if (messages == nullptr || count == 0)
        return;
    // Copy outside the lock; only the append is guarded.
    std::vector<NativeMessage> copies(messages, messages + count);
    Mutex::AutoLock lock(m_Mutex);
    for (NativeMessage& message : copies)
        m_Messages.push_back(std::move(message));
}

size_t NativeMessageQueue::GetPendingCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Messages.size();
}

void NativeMessageQueue::Deliver()
{
    // A local list: a receiver that drains again (it should not) cannot disturb this loop.
    std::vector<NativeMessage> delivering;
    {
        Mutex::AutoLock lock(m_Mutex);
        delivering.swap(m_Messages);
    }
    NativeMessageDeliveryFunction deliver = GetNativeMessageDeliveryFunction();
    for (const NativeMessage& message : delivering)
    {
        const char* objectName = message.objectName.GetText();
        const char* methodName = message.methodName.GetText();
        NativeMessageDeliveryResult result =
            deliver != nullptr ? deliver(objectName, methodName, message.argument) : kNativeMessageObjectNotFound;
        if (result == kNativeMessageObjectNotFound)
            PrintConsole("SendMessage: object %s not found!\n", objectName);
        else if (result == kNativeMessageNoReceiver)
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
    }
    // Destroyed from the last to the first.
    while (!delivering.empty())
        delivering.pop_back();
}

NativeMessageQueue& GetNativeMessageQueue()
{
    static NativeMessageQueue queue;
    return queue;
}

void QueueNativeMessage(const char* objectName, const char* methodName, const char* text)
{
    NativeMessage message;
    message.objectName.Assign(objectName);
    message.methodName.Assign(methodName);
    message.argument = NativeMessageArgument::String(text != nullptr ? text : "");
    GetNativeMessageQueue().Push(&message, 1);
}

void DeliverNativeMessages(NativeMessageQueue& queue)
{
    queue.Deliver();
}

void DeliverNativeMessages()
{
    GetNativeMessageQueue().Deliver();
}
