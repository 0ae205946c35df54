#pragma once
// The message handler: which engine class handles which engine message, and how.
//
// Classes register native callbacks for the messages they handle (from their class initialise
// callbacks); one class (the script component) registers a fallback that handles, for every message
// scripts may receive, what the class has no native callback for. At start-up the handler turns the
// registrations into a bit matrix (class x message): a class handles a message when it or one of its
// bases registered a callback for it, or when it has a fallback (its own or inherited) and the message
// may go to scripts. Sending a message to a game object then costs one bit test per component.
//
// Start-up order (main thread):
//   1. runtime initialisation: the message list receives every declared message, the handler exists;
//   2. after the class tree is numbered: Initialize(Object's record) numbers the messages;
//   3. class initialise callbacks: RegisterCallback / RegisterFallback;
//   4. graphics start-up: BuildTables. Messages may be sent from here on; the tables are read-only.
//   5. shut-down: Clear.
#include <cstdint>
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageDescriptor.h"
#include "Runtime/BaseClasses/ObjectForward.h"
#include "Runtime/Containers/dynamic_array.h"

// A native callback: (receiver component, message index, value).
typedef void (*MessageCallback)(Component* receiver, int messageIndex, MessageData& data);
// Whether a class's fallback handles a message for this receiver.
typedef bool (*MessageCanHandleCallback)(Component* receiver, int messageIndex);

class MessageHandler
{
  public:
    explicit MessageHandler(MemLabelId label = kMemPermanent);
    ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Stores the root type and numbers the messages of the list (the engine's message list when null):
    // conflicting declarations of one name are reported, the list is sorted (messages with a mask bit
    // first, then by name in byte order) and each message's index is its position. Parameter types
    // given by ClassID are resolved here.
    void Initialize(const RuntimeTypeRecord* rootType, MessageDescriptorList* messages = nullptr);

    // Stores the class's callback for the message and the parameter type it expects (null: any).
    void RegisterCallback(const RuntimeTypeRecord* classType, const MessageDescriptor& message,
                          MessageCallback callback, const RuntimeTypeRecord* parameterType);
    // Stores the class's fallback and its predicate.
    void RegisterFallback(const RuntimeTypeRecord* classType, MessageCallback fallback,
                          MessageCanHandleCallback canHandle);

    // Copies bases' callbacks and fallbacks into their subclasses and fills the bit matrix. A callback
    // whose parameter type differs from the message's is reported and its bit left clear.
    void BuildTables();
    // Drops the root type, the matrix and every class entry.
    void Clear();

    // The bit of (class index, message index); false for indices outside the tables.
    bool HasMessageCallback(uint32_t classIndex, int messageIndex) const
    {
        if (classIndex >= m_ClassCount || messageIndex < 0 || static_cast<uint32_t>(messageIndex) >= m_MessageCount)
            return false;
        const size_t bit = classIndex + static_cast<size_t>(m_ClassCount) * static_cast<uint32_t>(messageIndex);
        return ((m_Matrix[bit >> 5] >> (bit & 31)) & 1u) != 0;
    }
    // Calls the class's callback for the message, or its fallback when it has none. The fallback is not
    // called for a component whose enabled state is off when the message reaches scripts only while
    // enabled. The caller has tested the bit.
    void InvokeMessage(Component* receiver, uint32_t classIndex, int messageIndex, MessageData& data) const;
    // The bit test with the component's cached class index, then InvokeMessage.
    void SendMessageToComponent(Component* component, const MessageDescriptor& message, MessageData& data) const;
    // Whether the component's class has the message's bit and either a native callback for it or a
    // fallback whose predicate accepts the component (for messages scripts may receive).
    bool WillHandleMessage(Component* component, int messageIndex) const;

    MessageCallback GetCallback(uint32_t classIndex, int messageIndex) const;
    const MessageDescriptor* GetDescriptor(int messageIndex) const;
    // The numbered list (null before Initialize).
    const MessageDescriptorList* GetMessages() const { return m_Messages; }
    const RuntimeTypeRecord* GetRootType() const { return m_RootType; }
    uint32_t GetClassCount() const { return m_ClassCount; }
    uint32_t GetMessageCount() const { return m_MessageCount; }
    // How many messages have a mask bit; they hold the indices 0 to this count - 1.
    uint32_t GetMaskMessageCount() const { return m_MaskMessageCount; }

  private:
    struct ClassEntry
    {
        dynamic_array<MessageCallback> callbacks;
        dynamic_array<const RuntimeTypeRecord*> parameterTypes;
        MessageCallback fallback = nullptr;
        MessageCanHandleCallback canHandle = nullptr;
    };

    void CheckRepeatedNames() const;
    ClassEntry* EnsureClassEntry(const RuntimeTypeRecord* classType);
    void InheritFromBases(uint32_t classIndex);

    MemLabelId m_Label;
    const RuntimeTypeRecord* m_RootType;
    MessageDescriptorList* m_Messages;
    dynamic_array<ClassEntry> m_Classes;
    dynamic_array<uint32_t> m_Matrix;
    uint32_t m_ClassCount;
    uint32_t m_MessageCount;
    uint32_t m_MaskMessageCount;
};

// The engine's handler (created in the runtime initialisation, label "Permanent").
MessageHandler& GetMessageHandler();
bool HasMessageHandler();
// GetMessageHandler().GetMaskMessageCount().
uint32_t GetMaskMessageCount();

// Adapts a member function void T::Method(MessageData&) to a MessageCallback.
template <class T, void (T::*Method)(MessageData&)>
void MessageCallbackForMember(Component* receiver, int messageIndex, MessageData& data)
{
    (static_cast<T*>(receiver)->*Method)(data);
}

// Registers T::Method with the engine's handler for T's class:
//     RegisterMessageCallback<Rigidbody, &Rigidbody::OnLayersChanged>(kOnLayersChanged);
template <class T, void (T::*Method)(MessageData&)>
void RegisterMessageCallback(const MessageDescriptor& message, const RuntimeTypeRecord* parameterType = nullptr)
{
    GetMessageHandler().RegisterCallback(T::GetTypeStatic(), message, &MessageCallbackForMember<T, Method>,
                                         parameterType);
}
