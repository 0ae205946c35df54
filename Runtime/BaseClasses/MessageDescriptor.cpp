#include "Runtime/BaseClasses/MessageDescriptor.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// The declared descriptors form a chain built by their static constructors (the head is
// constant-initialised, so declaration order between units does not matter). The message list is
// created in the runtime initialisation before anything else of the object model and receives every
// descriptor of the chain.
struct MessageDescriptorChain
{
    static MessageDescriptor* s_First;
    static MessageDescriptor* s_Last;

    static void Append(MessageDescriptor* descriptor)
    {
        descriptor->m_NextDeclared = nullptr;
        if (s_Last != nullptr)
            s_Last->m_NextDeclared = descriptor;
        else
            s_First = descriptor;
        s_Last = descriptor;
    }

    static void Remove(MessageDescriptor* descriptor)
    {
        MessageDescriptor* previous = nullptr;
        for (MessageDescriptor* walk = s_First; walk != nullptr; previous = walk, walk = walk->m_NextDeclared)
        {
            if (walk != descriptor)
                continue;
            if (previous != nullptr)
                previous->m_NextDeclared = walk->m_NextDeclared;
            else
                s_First = walk->m_NextDeclared;
            if (s_Last == walk)
                s_Last = previous;
            return;
        }
    }

    static MessageDescriptor* GetFirst() { return s_First; }
    static MessageDescriptor* GetNext(const MessageDescriptor* descriptor) { return descriptor->m_NextDeclared; }
};

MessageDescriptor* MessageDescriptorChain::s_First = nullptr;
MessageDescriptor* MessageDescriptorChain::s_Last = nullptr;

namespace MessageDescriptorInternals
{
// The holder with the label "Permanent"; the array itself uses "DynamicArray".
RuntimeStatic<MessageDescriptorList> gMessageList(kMemPermanent, 16, "Core", "MessageList",
                                                  kRuntimeStaticCreateInInitialization, -50);

void FillMessageList(void*)
{
    MessageDescriptorList& list = *gMessageList;
    list.clear();
    for (MessageDescriptor* walk = MessageDescriptorChain::GetFirst(); walk != nullptr;
         walk = MessageDescriptorChain::GetNext(walk))
        list.push_back(walk);
}

// Runs right after the list's creation.
RegisterRuntimeInitializeAndCleanup gMessageListFill(FillMessageList, nullptr, -49);
} // namespace MessageDescriptorInternals

MessageDescriptor::MessageDescriptor(const char* messageName, uint32_t messageOptions,
                                     MessageParameterType parameter, const char* scriptParameterType,
                                     bool addToEngineList)
    : name(messageName), scriptParameterTypeName(scriptParameterType), parameterType(parameter.record),
      options(messageOptions), messageIndex(-1), parameterClassID(parameter.classID), m_NextDeclared(nullptr),
      m_OnEngineList(addToEngineList)
{
    if (addToEngineList)
        MessageDescriptorChain::Append(this);
}

MessageDescriptor::~MessageDescriptor()
{
    if (m_OnEngineList)
        MessageDescriptorChain::Remove(this);
}

MessageDescriptorList& GetMessageList()
{
    return *MessageDescriptorInternals::gMessageList;
}

bool HasMessageList()
{
    return MessageDescriptorInternals::gMessageList.IsCreated();
}
