#include "Runtime/BaseClasses/MessageHandler.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StringFormat.h"

namespace MessageHandlerInternals
{
RuntimeStatic<MessageHandler> gMessageHandler(kMemPermanent, 16, "Core", "MessageHandler",
                                              kRuntimeStaticCreateInInitialization, -40);

bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Messages with a mask bit first, then by name in ascending byte order.
bool MessageSortsBefore(const MessageDescriptor* a, const MessageDescriptor* b)
{
    if (a->IsUsedInMask() != b->IsUsedInMask())
        return a->IsUsedInMask();
    return std::strcmp(a->name, b->name) < 0;
}

const char* ParameterTypeName(const RuntimeTypeRecord* type)
{
    return type != nullptr ? type->className : "null";
}

// The class entries the root class's tree needs: up to its last subclass (none without a numbered root).
size_t RootTreeClassCount(const RuntimeTypeRecord* root)
{
    return root != nullptr && root->descendantCount > 0 ? size_t(root->runtimeTypeIndex) + root->descendantCount
                                                         : 0;
}
} // namespace MessageHandlerInternals

using namespace MessageHandlerInternals;

MessageHandler::MessageHandler(MemLabelId label)
    : m_Label(label), m_RootType(nullptr), m_Messages(nullptr), m_Classes(label), m_Matrix(label), m_ClassCount(0),
      m_MessageCount(0), m_MaskMessageCount(0)
{
}

MessageHandler::~MessageHandler()
{
    Clear();
}

// Numbering

void MessageHandler::Initialize(const RuntimeTypeRecord* rootType, MessageDescriptorList* messages)
{
    m_RootType = rootType;
    m_Messages = messages != nullptr ? messages : &GetMessageList();
    MessageDescriptorList& list = *m_Messages;

    if (HasTypeRegistry())
        for (MessageDescriptor* descriptor : list)
            if (descriptor->parameterType == nullptr && descriptor->parameterClassID != -1)
                descriptor->parameterType = GetTypeRegistry().FindTypeByClassID(descriptor->parameterClassID);

    CheckRepeatedNames();

    std::stable_sort(list.begin(), list.end(), MessageSortsBefore);
    m_MaskMessageCount = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i]->messageIndex = static_cast<int32_t>(i);
        if (list[i]->IsUsedInMask())
            ++m_MaskMessageCount;
    }
    if (m_MaskMessageCount > 32)
        ErrorString(FormatString("There are %u messages with a message-mask bit; a component's mask holds 32.",
                                 m_MaskMessageCount)
                        .c_str());
}

void MessageHandler::CheckRepeatedNames() const
{
    OpenAddressingHashMap<const char*, const MessageDescriptor*, TypeNameHashTraits> firstByName(kMemTempAlloc);
    for (const MessageDescriptor* descriptor : *m_Messages)
    {
        std::pair<const MessageDescriptor**, bool> found = firstByName.Insert(descriptor->name, descriptor);
        if (found.second)
            continue;
        const MessageDescriptor* first = *found.first;
        const core::string definitions =
            FormatString("There are conflicting definitions of the message: %s. The parameter of one message has to "
                         "be the same across all definitions of that message.",
                         descriptor->name);
        if (first->parameterType != descriptor->parameterType)
            ErrorString(definitions.c_str());
        if (!SameText(first->scriptParameterTypeName, descriptor->scriptParameterTypeName))
            ErrorString(definitions.c_str());
        if (first->options != descriptor->options)
            ErrorString(FormatString("There are conflicting options of the message: %s", descriptor->name).c_str());
    }
}

// Registration

MessageHandler::ClassEntry* MessageHandler::EnsureClassEntry(const RuntimeTypeRecord* classType)
{
    if (classType == nullptr || classType->runtimeTypeIndex >= kMaxRuntimeTypeCount)
    {
        ErrorString(FormatString("A message callback was registered for the class %s, which has no type index.",
                                 classType != nullptr ? classType->className : "null")
                        .c_str());
        return nullptr;
    }
    const size_t needed = std::max<size_t>(classType->runtimeTypeIndex + 1, RootTreeClassCount(m_RootType));
    if (m_Classes.size() < needed)
        m_Classes.resize_initialized(needed);
    return &m_Classes[classType->runtimeTypeIndex];
}

void MessageHandler::RegisterCallback(const RuntimeTypeRecord* classType, const MessageDescriptor& message,
                                      MessageCallback callback, const RuntimeTypeRecord* parameterType)
{
    // A message that was never numbered has no slot: storing at index -1 would write outside the table.
    if (message.messageIndex < 0)
    {
        ErrorString(FormatString("The message %s has no index; the callback of the class %s is ignored.",
                                 message.name, classType != nullptr ? classType->className : "null")
                        .c_str());
        return;
    }
    ClassEntry* entry = EnsureClassEntry(classType);
    if (entry == nullptr)
        return;
    const size_t index = static_cast<size_t>(message.messageIndex);
    if (entry->callbacks.size() <= index)
    {
        entry->callbacks.resize_initialized(index + 1, nullptr);
        entry->parameterTypes.resize_initialized(index + 1, nullptr);
    }
    entry->callbacks[index] = callback;
    entry->parameterTypes[index] = parameterType;
}

void MessageHandler::RegisterFallback(const RuntimeTypeRecord* classType, MessageCallback fallback,
                                      MessageCanHandleCallback canHandle)
{
    ClassEntry* entry = EnsureClassEntry(classType);
    if (entry == nullptr)
        return;
    entry->fallback = fallback;
    entry->canHandle = canHandle;
}

// Tables

void MessageHandler::InheritFromBases(uint32_t classIndex)
{
    ClassEntry& entry = m_Classes[classIndex];
    const RuntimeTypeRecord* type = HasTypeRegistry() ? GetTypeRegistry().GetTypeByIndex(classIndex) : nullptr;
    if (type == nullptr)
        return;
    for (const RuntimeTypeRecord* base = type->base; base != nullptr; base = base->base)
    {
        if (base->runtimeTypeIndex >= m_Classes.size())
            continue;
        const ClassEntry& baseEntry = m_Classes[base->runtimeTypeIndex];
        for (uint32_t m = 0; m < m_MessageCount; ++m)
        {
            if (entry.callbacks[m] != nullptr || baseEntry.callbacks[m] == nullptr)
                continue;
            entry.callbacks[m] = baseEntry.callbacks[m];
            entry.parameterTypes[m] = baseEntry.parameterTypes[m];
        }
        if (entry.fallback == nullptr)
        {
            entry.fallback = baseEntry.fallback;
            entry.canHandle = baseEntry.canHandle;
        }
    }
}

void MessageHandler::BuildTables()
{
    m_MessageCount = m_Messages != nullptr ? static_cast<uint32_t>(m_Messages->size()) : 0;
    const size_t rootClassCount = RootTreeClassCount(m_RootType);
    if (m_Classes.size() < rootClassCount)
        m_Classes.resize_initialized(rootClassCount);

    // Every entry gets one slot per message, so that lookups need no bounds beyond the counts.
    for (ClassEntry& entry : m_Classes)
    {
        entry.callbacks.resize_initialized(m_MessageCount, nullptr);
        entry.parameterTypes.resize_initialized(m_MessageCount, nullptr);
    }
    // The class tree is numbered depth-first, so a base's entry (lower index) has already received
    // what it inherits when its subclasses copy from it.
    for (uint32_t c = 0; c < m_Classes.size(); ++c)
        InheritFromBases(c);

    m_ClassCount = static_cast<uint32_t>(m_Classes.size());
    const size_t bitCount = static_cast<size_t>(m_ClassCount) * m_MessageCount;
    m_Matrix.clear();
    m_Matrix.resize_initialized((bitCount + 31) / 32, 0u);
    for (uint32_t c = 0; c < m_ClassCount; ++c)
    {
        const ClassEntry& entry = m_Classes[c];
        for (uint32_t m = 0; m < m_MessageCount; ++m)
        {
            const MessageDescriptor& message = *(*m_Messages)[m];
            bool handled;
            if (entry.callbacks[m] != nullptr)
            {
                const RuntimeTypeRecord* expected = entry.parameterTypes[m];
                handled = expected == nullptr || expected == message.parameterType;
                if (!handled)
                    ErrorString(FormatString("The message: %s in the class with type index: %d uses a parameter type "
                                             "that is different from the message's parameter type: %s != %s.",
                                             message.name, static_cast<int>(c), ParameterTypeName(expected),
                                             ParameterTypeName(message.parameterType))
                                    .c_str());
            }
            else
            {
                handled = entry.fallback != nullptr && message.IsSentToScripts();
            }
            if (handled)
            {
                const size_t bit = c + static_cast<size_t>(m_ClassCount) * m;
                m_Matrix[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }
}

void MessageHandler::Clear()
{
    m_RootType = nullptr;
    m_Matrix.clear_dealloc();
    m_Classes.clear_dealloc();
    m_ClassCount = 0;
    m_MessageCount = 0;
}

// Delivery

MessageCallback MessageHandler::GetCallback(uint32_t classIndex, int messageIndex) const
{
    if (classIndex >= m_Classes.size() || messageIndex < 0 ||
        static_cast<size_t>(messageIndex) >= m_Classes[classIndex].callbacks.size())
        return nullptr;
    return m_Classes[classIndex].callbacks[messageIndex];
}

const MessageDescriptor* MessageHandler::GetDescriptor(int messageIndex) const
{
    if (m_Messages == nullptr || messageIndex < 0 || static_cast<size_t>(messageIndex) >= m_Messages->size())
        return nullptr;
    return (*m_Messages)[messageIndex];
}

void MessageHandler::InvokeMessage(Component* receiver, uint32_t classIndex, int messageIndex,
                                   MessageData& data) const
{
    if (classIndex >= m_Classes.size())
        return;
    const ClassEntry& entry = m_Classes[classIndex];
    MessageCallback callback = GetCallback(classIndex, messageIndex);
    if (callback != nullptr)
    {
        callback(receiver, messageIndex, data);
        return;
    }
    if (entry.fallback == nullptr)
        return;
    const MessageDescriptor* message = GetDescriptor(messageIndex);
    if (message != nullptr && message->IsSentOnlyToEnabled() && receiver->HasEnabledState() &&
        !receiver->GetEnabled())
        return;
    entry.fallback(receiver, messageIndex, data);
}

void MessageHandler::SendMessageToComponent(Component* component, const MessageDescriptor& message,
                                            MessageData& data) const
{
    const uint32_t classIndex = component->GetCachedTypeIndex();
    if (HasMessageCallback(classIndex, message.messageIndex))
        InvokeMessage(component, classIndex, message.messageIndex, data);
}

bool MessageHandler::WillHandleMessage(Component* component, int messageIndex) const
{
    const uint32_t classIndex = component->GetCachedTypeIndex();
    if (!HasMessageCallback(classIndex, messageIndex))
        return false;
    if (GetCallback(classIndex, messageIndex) != nullptr)
        return true;
    const ClassEntry& entry = m_Classes[classIndex];
    const MessageDescriptor* message = GetDescriptor(messageIndex);
    return entry.fallback != nullptr && message != nullptr && message->IsSentToScripts() &&
           entry.canHandle != nullptr && entry.canHandle(component, messageIndex);
}

// The engine's handler

MessageHandler& GetMessageHandler()
{
    return *gMessageHandler;
}

bool HasMessageHandler()
{
    return gMessageHandler.IsCreated();
}

uint32_t GetMaskMessageCount()
{
    return HasMessageHandler() ? gMessageHandler->GetMaskMessageCount() : 0;
}
