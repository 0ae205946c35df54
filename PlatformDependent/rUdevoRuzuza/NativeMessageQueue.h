#pragma once
// The process-wide queue of messages from native code to script objects. Any thread appends; the player
// loop drains it once per frame on the main thread and delivers every message in arrival order.
//
// The drain takes the pending messages out under the lock and delivers them with the lock released:
// script code never runs while the queue is locked, so writers on other threads never wait for scripts,
// and a receiver that queues again (from any thread) adds to the next drain instead of growing the one
// being delivered, which could otherwise never end.
#include <vector>
#include "PlatformDependent/rUdevoRuzuza/NativeMessage.h"
#include "Runtime/Threads/Mutex.h"

enum NativeMessageDeliveryResult
{
    kNativeMessageObjectNotFound,
    kNativeMessageNoReceiver,
    kNativeMessageDelivered,
};

// Finds the game object by name or path and sends it the message through the scripting bridge. Until the
// bridge installs one, every object counts as not found.
typedef NativeMessageDeliveryResult (*NativeMessageDeliveryFunction)(const char* objectName, const char* methodName,
                                                                     const NativeMessageArgument& argument);
void SetNativeMessageDeliveryFunction(NativeMessageDeliveryFunction function);
NativeMessageDeliveryFunction GetNativeMessageDeliveryFunction();

class NativeMessageQueue
{
  public:
    // Appends copies of count consecutive messages, in order.
    void Push(const NativeMessage* messages, size_t count);
    // Delivers every message queued before the call, in order, and drops them; main thread only.
    void Deliver();
    size_t GetPendingCount() const;

  private:
    mutable Mutex m_Mutex;
    std::vector<NativeMessage> m_Messages;
};

// The queue, created on first use.
NativeMessageQueue& GetNativeMessageQueue();
// Queues (object name, method name, text) with the text as a string argument; null names are stored
// empty, a null text as the empty string. Any thread.
void QueueNativeMessage(const char* objectName, const char* methodName, const char* text);
// The player loop's native-message phase.
void DeliverNativeMessages(NativeMessageQueue& queue);
void DeliverNativeMessages();
