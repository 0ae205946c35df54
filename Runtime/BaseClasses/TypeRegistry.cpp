#include "Runtime/BaseClasses/TypeRegistry.h"
#include <cstring>
#include "Runtime/BaseClasses/EngineClassRegistration.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringComparison.h"
#include "Runtime/Utilities/StringFormat.h"

namespace TypeRegistryInternals
{
TypeRegistry* gTypeRegistry = nullptr;
} // namespace TypeRegistryInternals

using namespace TypeRegistryInternals;

bool TypeNameHashTraits::Equal(const char* a, const char* b)
{
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

TypeRegistry::TypeRegistry(MemLabelId label)
    : m_Label(label), m_ClassIDMap(label), m_NameMap(label), m_PlaceholderMap(label), m_Callbacks(label),
      m_AttributeClassSets(label), m_TypeCount(0), m_TypesByIndex()
{
}

TypeRegistry::~TypeRegistry()
{
    // Placeholders live as long as the registry that handed them out.
    m_PlaceholderMap.ForEach([&](int32_t, RuntimeTypeRecord* record) { FreeWithLabel(record, m_Label); });
    m_TypeCount = 0;
}

void TypeRegistry::RegisterRecord(const RuntimeTypeRecord& record, RuntimeTypeRecord* liveRecord)
{
    RuntimeTypeRecord** existing = m_ClassIDMap.Find(record.persistentTypeID);
    if (existing != nullptr)
    {
        core::string message = FormatString(
            "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
            record.persistentTypeID, record.className, (*existing)->className);
        FatalErrorString(message.c_str());
        return;
    }
    *liveRecord = record;
    m_ClassIDMap.InsertOrAssign(record.persistentTypeID, liveRecord);
    if (!record.isStripped)
        m_NameMap.InsertOrAssign(liveRecord->className, liveRecord);
}

void TypeRegistry::RegisterRuntimeType(const RuntimeTypeDescriptor& descriptor)
{
    RegisterRecord(descriptor.record, descriptor.liveRecord);
    if (descriptor.initialize == nullptr && descriptor.postInitialize == nullptr &&
        descriptor.cleanup == nullptr)
        return;
    ClassCallbacks callbacks = {descriptor.record.persistentTypeID, descriptor.initialize,
                                descriptor.postInitialize, descriptor.cleanup};
    size_t at = 0;
    while (at < m_Callbacks.size() && m_Callbacks[at].classID < callbacks.classID)
        ++at;
    m_Callbacks.insert(m_Callbacks.begin() + at, callbacks);
}

void TypeRegistry::RegisterNonObjectType(int32_t classID, RuntimeTypeRecord* liveRecord, const char* name,
                                         const char* classNamespace)
{
    RuntimeTypeRecord record = {
        nullptr, nullptr, name,  classNamespace, "Core",  classID, 0, kUndefinedRuntimeTypeIndex,
        0,       false,   false, false,          nullptr, 0};
    RegisterRecord(record, liveRecord);
}

void TypeRegistry::RegisterAllClasses()
{
    RegisterEngineTypes(*this);
}

// Numbering

int32_t TypeRegistry::InsertTreeNode(dynamic_array<TreeNode>& nodes, RuntimeTypeRecord* record)
{
    // While the tree is built, runtimeTypeIndex holds the record's node number.
    if (record->runtimeTypeIndex != kUndefinedRuntimeTypeIndex)
        return static_cast<int32_t>(record->runtimeTypeIndex);
    int32_t parent = -1;
    if (record->base != nullptr)
        parent = InsertTreeNode(nodes, const_cast<RuntimeTypeRecord*>(record->base));
    const int32_t node = static_cast<int32_t>(nodes.size());
    nodes.push_back(TreeNode{record, -1, -1});
    record->runtimeTypeIndex = static_cast<uint32_t>(node);
    if (parent < 0)
        return node;
    // Siblings stay sorted by class name in ascending byte order.
    int32_t* link = &nodes[parent].firstChild;
    while (*link >= 0 && std::strcmp(nodes[*link].record->className, record->className) < 0)
        link = &nodes[*link].nextSibling;
    nodes[node].nextSibling = *link;
    *link = node;
    return node;
}

uint32_t TypeRegistry::NumberTreeNode(dynamic_array<TreeNode>& nodes, int32_t node, uint32_t& counter)
{
    RuntimeTypeRecord* record = nodes[node].record;
    record->runtimeTypeIndex = counter++;
    m_TypesByIndex[record->runtimeTypeIndex] = record;
    uint32_t descendants = 1;
    for (int32_t child = nodes[node].firstChild; child >= 0; child = nodes[child].nextSibling)
        descendants += NumberTreeNode(nodes, child, counter);
    record->descendantCount = descendants;
    return descendants;
}

void TypeRegistry::AssignTypeIndices()
{
    // Start from unnumbered records, so that numbering again gives the same result.
    m_ClassIDMap.ForEach(
        [](int32_t, RuntimeTypeRecord* record)
        {
            record->runtimeTypeIndex = kUndefinedRuntimeTypeIndex;
            record->descendantCount = 0;
        });

    dynamic_array<TreeNode> nodes(kMemTempAlloc);
    nodes.reserve(m_ClassIDMap.GetCount());
    RuntimeTypeRecord** objectRecord = m_ClassIDMap.Find(0);
    if (objectRecord != nullptr)
        InsertTreeNode(nodes, *objectRecord);
    m_ClassIDMap.ForEach(
        [&](int32_t, RuntimeTypeRecord* record)
        {
            if (!record->isStripped)
                InsertTreeNode(nodes, record);
        });

    if (nodes.size() > kMaxRuntimeTypeCount)
    {
        core::string message =
            FormatString("Too many runtime types (%d); the type table holds %d.",
                         static_cast<int>(nodes.size()), static_cast<int>(kMaxRuntimeTypeCount));
        FatalErrorString(message.c_str());
        return;
    }

    for (TreeNode& node : nodes)
        node.record->runtimeTypeIndex = kUndefinedRuntimeTypeIndex;
    uint32_t counter = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].record->runtimeTypeIndex == kUndefinedRuntimeTypeIndex)
            NumberTreeNode(nodes, static_cast<int32_t>(i), counter);
    m_TypeCount = counter;

    FillAttributeClassSets();
}

void TypeRegistry::FillAttributeClassSets()
{
    m_AttributeClassSets.clear();
    size_t attributeTypeCount = 0;
    const RuntimeTypeRecord* const* attributeTypes = GetEngineAttributeTypes(attributeTypeCount);
    for (size_t i = 0; i < attributeTypeCount; ++i)
    {
        AttributeClassSet& set = m_AttributeClassSets.emplace_back();
        set.attributeType = attributeTypes[i];
        std::memset(set.bits, 0, sizeof(set.bits));
    }
    for (uint32_t index = 0; index < m_TypeCount; ++index)
    {
        const RuntimeTypeRecord* record = m_TypesByIndex[index];
        for (uint64_t a = 0; a < record->attributeCount; ++a)
            for (AttributeClassSet& set : m_AttributeClassSets)
                if (set.attributeType == record->attributes[a].type)
                    set.bits[index >> 5] |= 1u << (index & 31);
    }
}

const uint32_t* TypeRegistry::GetAttributeClassSet(const RuntimeTypeRecord* attributeType) const
{
    for (const AttributeClassSet& set : m_AttributeClassSets)
        if (set.attributeType == attributeType)
            return set.bits;
    return nullptr;
}

// Callbacks

void TypeRegistry::CallClassInitializers()
{
    for (size_t i = 0; i < m_Callbacks.size(); ++i)
        if (m_Callbacks[i].initialize != nullptr)
            m_Callbacks[i].initialize();
}

void TypeRegistry::CallClassPostInitializers()
{
    for (size_t i = 0; i < m_Callbacks.size(); ++i)
        if (m_Callbacks[i].postInitialize != nullptr)
            m_Callbacks[i].postInitialize();
}

void TypeRegistry::CallClassCleanups()
{
    for (size_t i = m_Callbacks.size(); i-- > 0;)
        if (m_Callbacks[i].cleanup != nullptr)
            m_Callbacks[i].cleanup();
}

// Lookups

const RuntimeTypeRecord* TypeRegistry::FindTypeByName(const char* name, bool caseInsensitive) const
{
    if (name == nullptr)
        return nullptr;
    if (!caseInsensitive)
    {
        RuntimeTypeRecord* const* found = m_NameMap.Find(name);
        return found != nullptr ? *found : nullptr;
    }
    const RuntimeTypeRecord* match = nullptr;
    m_NameMap.ForEach(
        [&](const char* key, RuntimeTypeRecord* const& record)
        {
            if (match == nullptr && CompareStringsNoCase(key, name) == 0)
                match = record;
        });
    return match;
}

const RuntimeTypeRecord* TypeRegistry::FindTypeByClassID(int32_t classID) const
{
    RuntimeTypeRecord* const* found = m_ClassIDMap.Find(classID);
    return found != nullptr ? *found : nullptr;
}

const RuntimeTypeRecord* TypeRegistry::FindOrCreatePlaceholder(int32_t classID)
{
    {
        ReadWriteLock::AutoReadLock lock(m_PlaceholderLock);
        RuntimeTypeRecord** found = m_PlaceholderMap.Find(classID);
        if (found != nullptr)
            return *found;
    }
    ReadWriteLock::AutoWriteLock lock(m_PlaceholderLock);
    RuntimeTypeRecord* record = static_cast<RuntimeTypeRecord*>(MallocWithLabel(
        sizeof(RuntimeTypeRecord), alignof(RuntimeTypeRecord), m_Label, kAllocateOptionNone, "", __LINE__));
    *record = RuntimeTypeRecord{
        nullptr, nullptr, "[UNREGISTERED]", "", "Core", classID, -1, kUndefinedRuntimeTypeIndex, 0, false,
        false,   false,   nullptr,          0};
    std::pair<RuntimeTypeRecord**, bool> inserted = m_PlaceholderMap.Insert(classID, record);
    if (!inserted.second)
        FreeWithLabel(record, m_Label); // another thread made it in between
    return *inserted.first;
}

void TypeRegistry::FindAllDerivedClasses(const RuntimeTypeRecord* type,
                                         dynamic_array<const RuntimeTypeRecord*>& result,
                                         bool onlyConcrete) const
{
    if (type == nullptr || type->runtimeTypeIndex >= m_TypeCount)
        return;
    const uint32_t end = type->runtimeTypeIndex + type->descendantCount;
    for (uint32_t index = type->runtimeTypeIndex; index < end && index < m_TypeCount; ++index)
    {
        const RuntimeTypeRecord* record = m_TypesByIndex[index];
        if (!onlyConcrete || !record->isAbstract)
            result.push_back(record);
    }
}

// The process's registry

TypeRegistry& GetTypeRegistry()
{
    return *gTypeRegistry;
}

bool HasTypeRegistry()
{
    return gTypeRegistry != nullptr;
}

void CreateTypeRegistry()
{
    if (gTypeRegistry == nullptr)
        gTypeRegistry = VELMO_NEW(TypeRegistry, kMemBaseObject)(kMemBaseObject);
}

void DestroyTypeRegistry()
{
    VELMO_DELETE(gTypeRegistry, kMemBaseObject);
    gTypeRegistry = nullptr;
}
