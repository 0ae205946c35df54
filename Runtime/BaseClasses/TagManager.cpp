#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"

namespace TagManagerInternals
{
const char* const kUnknownSortingLayerName = "<unknown layer>";
const char* const kDefaultSortingLayerName = "Default";
const char* const kLayerIndexOutOfBounds = "Layer index out of bounds";

struct BuiltinName
{
    int number;
    const char* name;
};

// In registration order.
const BuiltinName kBuiltinTags[] = {
    {kUntagged, "Untagged"},   {kRespawnTag, "Respawn"},           {kFinishTag, "Finish"},
    {kEditorOnlyTag, "EditorOnly"}, {kMainCameraTag, "MainCamera"}, {kGameControllerTag, "GameController"},
    {kPlayerTag, "Player"},
};

const BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};

// "<prefix><name> already registered" as a plain log message with the manager's id.
void LogAlreadyRegistered(const char* prefix, std::string_view name, int instanceID)
{
    core::string message(prefix, kMemTempAlloc);
    message.append(name);
    message.append(" already registered");
    LogStringObject(message.c_str(), instanceID);
}

bool IsLayerIndexInRange(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(kLayerCount);
}

const core::string& EmptyName()
{
    static const core::string empty;
    return empty;
}
} // namespace TagManagerInternals

using namespace TagManagerInternals;

TagManager* GetTagManager()
{
    return ObjectDynamicCast<TagManager>(GameManagerTable::GetManagerIfExists(kManagerSlotTagManager));
}

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_TagByName(VELMO_NEW(NameToNumberMap, kMemResource)()),
      m_NameByTag(VELMO_NEW(TagToNameMap, kMemResource)()), m_LayerByName(VELMO_NEW(NameToNumberMap, kMemResource)()),
      m_SortingLayers(kMemDynamicArray), m_DefaultSortingLayerIndex(0)
{
    // The class is sealed: this is TagManager's own Reset.
    Reset();
}

TagManager::~TagManager()
{
    VELMO_DELETE(m_TagByName, kMemResource);
    VELMO_DELETE(m_NameByTag, kMemResource);
    VELMO_DELETE(m_LayerByName, kMemResource);
}

void TagManager::Reset()
{
    m_TagByName->clear();
    m_NameByTag->clear();
    m_LayerByName->clear();
    for (core::string& name : m_LayerNames)
        name.clear_dealloc();
    m_SortingLayers.clear_dealloc();
    AddDefaultSortingLayerIfMissing();
    m_DefaultSortingLayerIndex = 0;

    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.number, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.number, layer.name);
}

// Registration

void TagManager::RegisterTag(int tag, std::string_view name)
{
    // An empty name names no tag: it is kept as the id's name but never found by name.
    if (!name.empty() && !m_TagByName->emplace(core::string(name), tag).second)
        LogAlreadyRegistered("Default GameObject Tag: ", name, GetInstanceID());
    if (!m_NameByTag->emplace(tag, core::string(name)).second)
        LogAlreadyRegistered("Default GameObject Tag for name: ", name, GetInstanceID());
}

void TagManager::RegisterLayer(int index, std::string_view name)
{
    if (!IsLayerIndexInRange(index))
    {
        ErrorStringObject(kLayerIndexOutOfBounds, GetInstanceID());
        return;
    }
    // A free layer (empty name) is not found by the empty name.
    if (!name.empty() && !m_LayerByName->emplace(core::string(name), index).second)
        LogAlreadyRegistered("Default GameObject BitMask: ", name, GetInstanceID());
    if (!m_LayerNames[index].empty())
        LogAlreadyRegistered("Default GameObject BitMask for name: ", name, GetInstanceID());
    else
        m_LayerNames[index].assign(name);
}

// Tags and layers

int TagManager::NameToTag(std::string_view name) const
{
    NameToNumberMap::const_iterator found = m_TagByName->find(name);
    return found != m_TagByName->end() ? found->second : -1;
}

const core::string& TagManager::TagToName(int tag) const
{
    TagToNameMap::const_iterator found = m_NameByTag->find(tag);
    return found != m_NameByTag->end() ? found->second : EmptyName();
}

int TagManager::NameToLayer(std::string_view name) const
{
    NameToNumberMap::const_iterator found = m_LayerByName->find(name);
    return found != m_LayerByName->end() ? found->second : -1;
}

const core::string& TagManager::LayerToName(int index) const
{
    if (!IsLayerIndexInRange(index))
    {
        ErrorString(kLayerIndexOutOfBounds);
        return EmptyName();
    }
    return m_LayerNames[index];
}

// Sorting layers

int TagManager::FindSortingLayerByUniqueID(uint32_t id) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == id)
            return static_cast<int>(i);
    return -1;
}

int TagManager::FindSortingLayerByName(std::string_view name) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].name.view() == name)
            return static_cast<int>(i);
    return -1;
}

const SortingLayerEntry* TagManager::GetSortingLayerAtValue(int value) const
{
    // Computed wide: a value near the int limits must not wrap into the list.
    const int64_t position = static_cast<int64_t>(value) + m_DefaultSortingLayerIndex;
    if (position < 0 || position >= static_cast<int64_t>(m_SortingLayers.size()))
        return nullptr;
    return &m_SortingLayers[static_cast<size_t>(position)];
}

const char* TagManager::GetSortingLayerNameFromUniqueID(uint32_t id) const
{
    if (id == 0)
        return kDefaultSortingLayerName;
    const int position = FindSortingLayerByUniqueID(id);
    return position >= 0 ? m_SortingLayers[position].name.c_str() : kUnknownSortingLayerName;
}

const char* TagManager::GetSortingLayerNameFromValue(int value) const
{
    const SortingLayerEntry* entry = GetSortingLayerAtValue(value);
    return entry != nullptr ? entry->name.c_str() : kUnknownSortingLayerName;
}

uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    const SortingLayerEntry* entry = GetSortingLayerAtValue(value);
    return entry != nullptr ? entry->uniqueID : 0;
}

uint32_t TagManager::GetSortingLayerUniqueIDFromName(std::string_view name) const
{
    if (name.empty())
        return 0;
    const int position = FindSortingLayerByName(name);
    return position >= 0 ? m_SortingLayers[position].uniqueID : 0;
}

int TagManager::GetSortingLayerValueFromUniqueID(uint32_t id) const
{
    if (id == 0)
        return 0;
    const int position = FindSortingLayerByUniqueID(id);
    return position >= 0 ? position - m_DefaultSortingLayerIndex : 0;
}

int TagManager::GetSortingLayerValueFromName(std::string_view name) const
{
    if (name.empty())
        return 0;
    const int position = FindSortingLayerByName(name);
    return position >= 0 ? position - m_DefaultSortingLayerIndex : 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t id) const
{
    return id == 0 || FindSortingLayerByUniqueID(id) >= 0;
}

// Stored settings

void TagManager::RegisterUserTags(const dynamic_array<core::string>& tags)
{
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTag + static_cast<int>(i), tags[i]);
}

void TagManager::RegisterUserLayers(const dynamic_array<core::string>& layers)
{
    const int count = layers.size() < static_cast<size_t>(kLayerCount) ? static_cast<int>(layers.size()) : kLayerCount;
    for (int i = kFirstUserLayer; i < count; ++i)
        RegisterLayer(i, layers[i]);
}

void TagManager::SetSortingLayers(const dynamic_array<SortingLayerEntry>& layers)
{
    m_SortingLayers.assign(layers.begin(), layers.end());
    AddDefaultSortingLayerIfMissing();
    UpdateDefaultSortingLayerIndex();
}

void TagManager::AddDefaultSortingLayerIfMissing()
{
    if (FindSortingLayerByUniqueID(0) >= 0)
        return;
    SortingLayerEntry defaultLayer;
    defaultLayer.name = kDefaultSortingLayerName;
    defaultLayer.uniqueID = 0;
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
}

void TagManager::UpdateDefaultSortingLayerIndex()
{
    const int position = FindSortingLayerByUniqueID(0);
    m_DefaultSortingLayerIndex = position >= 0 ? position : 0;
}

void TagManager::CollectUserTags(dynamic_array<core::string>& tags, bool skipEmptyNames) const
{
    for (TagToNameMap::const_iterator it = m_NameByTag->lower_bound(kFirstUserTag);
         it != m_NameByTag->end() && it->first <= kLastUserTag; ++it)
        if (!skipEmptyNames || !it->second.empty())
            tags.push_back(it->second);
}
