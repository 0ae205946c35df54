#include "Runtime/Resources/DefaultResourcesManager.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Resources/BuiltinResourceTable.h"
#include "Runtime/Resources/ResourceMessages.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
RuntimeStatic<DefaultResourcesManager> sDefaultResourcesManager(kMemResource, 16, "Resources",
                                                                "DefaultResourcesManager");

// The table's order: names as C strings byte by byte, then ClassIDs (a row without a class first).
struct EntryKey
{
    const char* name;
    bool hasClass;
    int32_t classID;
};

EntryKey KeyOf(const BuiltinResourceEntry& entry)
{
    return {entry.name, entry.type != nullptr, entry.type != nullptr ? entry.type->persistentTypeID : 0};
}

bool KeyLess(const EntryKey& a, const EntryKey& b)
{
    const int byName = strcmp(a.name, b.name);
    if (byName != 0)
        return byName < 0;
    if (a.hasClass != b.hasClass)
        return !a.hasClass;
    return a.classID < b.classID;
}

const char* NameOrEmpty(const char* name)
{
    return name != nullptr ? name : "";
}
} // namespace

DefaultResourcesManager* GetDefaultResourcesManager()
{
    return sDefaultResourcesManager.Get();
}

DefaultResourcesManager::DefaultResourcesManager() : m_Entries(kMemResource), m_Path(kMemString), m_Registered(false)
{
}

DefaultResourcesManager::~DefaultResourcesManager() = default;

void DefaultResourcesManager::InitializeResources()
{
    m_Path = kDefaultResourcesPath;
    m_Registered = true;
    const TypeRegistry& registry = GetTypeRegistry();
    m_Entries.reserve(m_Entries.size() + kBuiltinResourceRowCount);
    for (const BuiltinResourceRow& row : kBuiltinResourceRows)
        RegisterResource(row.localFileID, row.name, registry.FindTypeByClassID(row.classID));
    std::stable_sort(m_Entries.begin(), m_Entries.end(),
                     [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) { return KeyLess(KeyOf(a), KeyOf(b)); });
}

int DefaultResourcesManager::RegisterResource(int64_t localFileID, const char* name, const RuntimeTypeRecord* type)
{
    const int instanceID = GetPersistentManager().InstanceIDForFileObject(m_Path.c_str(), localFileID);
    m_Entries.push_back(BuiltinResourceEntry{NameOrEmpty(name), type, localFileID, instanceID});
    return instanceID;
}

const BuiltinResourceEntry* DefaultResourcesManager::FindEntry(int32_t classID, const char* name) const
{
    const EntryKey key{NameOrEmpty(name), true, classID};
    const BuiltinResourceEntry* found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                         [](const BuiltinResourceEntry& entry, const EntryKey& k) { return KeyLess(KeyOf(entry), k); });
    if (found == m_Entries.end() || KeyLess(key, KeyOf(*found)))
        return nullptr;
    return found;
}

Object* DefaultResourcesManager::Lookup(const RuntimeTypeRecord* type, int32_t classID, const char* name,
                                        bool reportFailure)
{
    name = NameOrEmpty(name);
    if (!m_Registered && strcmp(name, kSoftTextureName) != 0)
        return nullptr;
    const BuiltinResourceEntry* entry = FindEntry(classID, name);
    Object* object = entry != nullptr ? Object::IDToPointer(entry->instanceID) : nullptr;
    if (object != nullptr && type != nullptr && object->IsDerivedFrom(type))
        return object;
    if (reportFailure)
        ErrorString(FormatStringTemp(kResourceNotLoadedFormat, name).c_str());
    return nullptr;
}

Object* DefaultResourcesManager::GetResource(const RuntimeTypeRecord* type, const char* name)
{
    return Lookup(type, type != nullptr ? type->persistentTypeID : INT_MIN, name, true);
}

Object* DefaultResourcesManager::GetResource(int32_t classID, const char* name)
{
    return Lookup(GetTypeRegistry().FindTypeByClassID(classID), classID, name, true);
}

Object* DefaultResourcesManager::GetResourceQuiet(const RuntimeTypeRecord* type, const char* name)
{
    return Lookup(type, type != nullptr ? type->persistentTypeID : INT_MIN, name, false);
}

Object* DefaultResourcesManager::GetResourceQuiet(int32_t classID, const char* name)
{
    return Lookup(GetTypeRegistry().FindTypeByClassID(classID), classID, name, false);
}

int DefaultResourcesManager::GetResourceInstanceID(const RuntimeTypeRecord* type, const char* name) const
{
    const BuiltinResourceEntry* entry = type != nullptr ? FindEntry(type->persistentTypeID, name) : nullptr;
    return entry != nullptr ? entry->instanceID : 0;
}

void DefaultResourcesManager::UnloadResource(const RuntimeTypeRecord* type, const char* name)
{
    const int instanceID = GetResourceInstanceID(type, name);
    // Deleted without telling the persistent manager: the id stays bound to its place in the file.
    if (instanceID != 0 && FindLiveObject(instanceID) != nullptr)
        Object::DeleteObjectByID(instanceID, false);
}

void DefaultResourcesManager::UnloadAllResources()
{
    for (const BuiltinResourceEntry& entry : m_Entries)
        if (Object* object = FindLiveObject(entry.instanceID))
            Object::DeleteObject(object);
    m_Entries.clear_dealloc();
}
