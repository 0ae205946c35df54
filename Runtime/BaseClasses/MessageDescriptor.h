#pragma once
// One engine message ("OnLayersChanged", "OnTriggerEnter", ...), declared once as a static object. The
// name is also the name of the script method that receives it. At start-up every declared message is
// on the engine's message list; MessageHandler::Initialize sorts that list and gives each message its
// index (see MessageHandler.h).
//
//     MessageDescriptor kOnSomething("OnSomething", kMessageSendToScripts);
//     MessageDescriptor kOnHit("OnHit", kMessageSendToScripts, MessageParameterType::ByClassID(56));
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

struct RuntimeTypeRecord;

enum MessageOptions : uint32_t
{
    kMessageNativeOnly = 0,
    // Scripts may receive the message.
    kMessageSendToScripts = 1,
    // A script receives it only while its behaviour is enabled.
    kMessageSendToScriptsOnlyEnabled = 4,
    // The message has a bit (its index) in the per-component 32-bit message mask.
    kMessageUsedInMask = 8,
};

// The type of the value carried with a message: a record known when the descriptor is built, or the
// ClassID of a registered class or non-object type, resolved to its record when the messages are
// numbered (so that the object model can name the parameter classes of higher layers).
struct MessageParameterType
{
    const RuntimeTypeRecord* record = nullptr;
    int32_t classID = -1;

    constexpr MessageParameterType() = default;
    constexpr MessageParameterType(const RuntimeTypeRecord* type) : record(type) {}
    static constexpr MessageParameterType ByClassID(int32_t id)
    {
        MessageParameterType parameter;
        parameter.classID = id;
        return parameter;
    }
};

class MessageDescriptor
{
  public:
    // Fills the descriptor (index -1). With addToEngineList it joins the chain of declared messages
    // that the runtime initialisation appends to the engine's message list (descriptors are static
    // objects, so every declared message is on the list before the engine starts). Descriptors made
    // for a private list (tests, tools) pass false and go to MessageHandler::Initialize in their own
    // list.
    MessageDescriptor(const char* messageName, uint32_t messageOptions,
                      MessageParameterType parameter = MessageParameterType(),
                      const char* scriptParameterType = nullptr, bool addToEngineList = true);
    ~MessageDescriptor();
    MessageDescriptor(const MessageDescriptor&) = delete;
    MessageDescriptor& operator=(const MessageDescriptor&) = delete;

    const char* name;
    // The managed type that script methods receive for the parameter, when it is passed to scripts as
    // that type (for example "NetworkConnectionError"); null otherwise.
    const char* scriptParameterTypeName;
    // The type of the value carried with the message; null for messages without a value.
    const RuntimeTypeRecord* parameterType;
    uint32_t options;
    // -1 until numbered.
    int32_t messageIndex;
    // The ClassID that parameterType is resolved from at numbering (-1: none).
    int32_t parameterClassID;

    bool IsSentToScripts() const { return (options & kMessageSendToScripts) != 0; }
    bool IsSentOnlyToEnabled() const { return (options & kMessageSendToScriptsOnlyEnabled) != 0; }
    bool IsUsedInMask() const { return (options & kMessageUsedInMask) != 0; }
    // The message's bit in a component's message mask (0 for messages without one).
    uint32_t GetMaskBit() const
    {
        return IsUsedInMask() && messageIndex >= 0 && messageIndex < 32 ? 1u << messageIndex : 0u;
    }

  private:
    friend struct MessageDescriptorChain;
    // The chain of descriptors declared for the engine's list (linked at static construction).
    MessageDescriptor* m_NextDeclared;
    bool m_OnEngineList;
};

typedef dynamic_array<MessageDescriptor*> MessageDescriptorList;

// The engine's message list: every descriptor declared with addToEngineList, in declaration order
// until MessageHandler::Initialize sorts it. Exists between runtime initialisation and cleanup.
MessageDescriptorList& GetMessageList();
bool HasMessageList();
