#pragma once
// The project's vocabulary of tags, layers and sorting layers (global manager slot 2).
//
// Game objects store only numbers: a 16-bit tag id and a layer index; renderers, canvases and sorting
// groups store a sorting layer's unique id. The tag manager turns names into those numbers and back,
// and a sorting layer's unique id into the value that orders rendering: the layer's position in the
// sorting layer list minus the position of the default layer (unique id 0), so layers listed before
// "Default" sort below it and layers after it above it.
//
// Registration never removes or replaces an entry: the first registration of a name, a tag id or a
// layer slot wins for as long as the manager lives; later ones are logged and ignored. The manager
// is main-thread only and takes no locks.
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

// One sorting layer. Serialized as "SortingLayerEntry" with "name" and "uniqueID".
struct SortingLayerEntry
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SortingLayerEntry)
    core::string name;
    // 0 is reserved for the default layer.
    uint32_t uniqueID = 1;
    // Kept for the editor's sake; neither stored nor read by the player.
    bool locked = false;
};

// The built-in tag ids (4 is unused).
enum BuiltinTag : int
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
};

// User tags get ids from here on, in the order they are stored; stored user tags are those with ids
// up to kLastUserTag.
inline constexpr int kFirstUserTag = 20000;
inline constexpr int kLastUserTag = 30000;

// Layers 0-7 are built in (3, 6 and 7 unnamed), 8-31 belong to the project.
inline constexpr int kLayerCount = 32;
inline constexpr int kFirstUserLayer = 8;

class TagManager : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(TagManager, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    // Ordered maps compared as byte strings, so lookups by C string or view need no temporary.
    struct NameLess
    {
        typedef void is_transparent;
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    };
    typedef std::map<core::string, int, NameLess, stl_allocator<std::pair<const core::string, int>, kMemPermanentId>>
        NameToNumberMap;
    typedef std::map<int, core::string, std::less<int>, stl_allocator<std::pair<const int, core::string>, kMemPermanentId>>
        TagToNameMap;

    // The built-in vocabulary is in place as soon as the manager exists.
    TagManager(MemLabelId label, ObjectCreationMode mode);
    ~TagManager() override;

    // Back to the built-in vocabulary: maps emptied, layer names freed, one sorting layer
    // {"Default", 0}, then the built-in tags and layers registered. Also runs before every read.
    void Reset() override;
    // The manager holds no object references.
    bool ExcludedFromReferenceScan() const override { return true; }

    // Registration. Duplicates are logged (plain log messages with the manager's instance id) and
    // leave the existing entry as it is.
    void RegisterTag(int tag, std::string_view name);
    // index 0-31; another index is refused with the error "Layer index out of bounds".
    void RegisterLayer(int index, std::string_view name);

    // Tags: -1 / the empty string when not registered.
    int NameToTag(std::string_view name) const;
    const core::string& TagToName(int tag) const;

    // Layers: -1 when the name is not registered; the name of a layer index (empty for a free layer),
    // or the empty string with the error "Layer index out of bounds" for an index outside 0-31.
    int NameToLayer(std::string_view name) const;
    const core::string& LayerToName(int index) const;

    // Sorting layers. Unregistered names and ids have value 0 (they sort with the default layer).
    int GetSortingLayerCount() const { return static_cast<int>(m_SortingLayers.size()); }
    // The caller keeps the index within [0, GetSortingLayerCount()).
    uint32_t GetSortingLayerUniqueIDFromIndex(int index) const { return m_SortingLayers[index].uniqueID; }
    const SortingLayerEntry& GetSortingLayerEntry(int index) const { return m_SortingLayers[index]; }
    // "Default" for 0, "<unknown layer>" for an id no layer has.
    const char* GetSortingLayerNameFromUniqueID(uint32_t id) const;
    // "<unknown layer>" when the value lies outside the list.
    const char* GetSortingLayerNameFromValue(int value) const;
    // 0 when the value lies outside the list.
    uint32_t GetSortingLayerUniqueIDFromValue(int value) const;
    // 0 for the empty name and for a name no layer has.
    uint32_t GetSortingLayerUniqueIDFromName(std::string_view name) const;
    int GetSortingLayerValueFromUniqueID(uint32_t id) const;
    int GetSortingLayerValueFromName(std::string_view name) const;
    // True for 0 and for the id of a listed layer.
    bool IsSortingLayerUniqueIDValid(uint32_t id) const;
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    // The steps of reading stored settings (the transfers run them after Reset, in this order).
    // The i-th stored tag is registered with id kFirstUserTag + i.
    void RegisterUserTags(const dynamic_array<core::string>& tags);
    // Stored layer names: positions 8 up to min(count, 32) are registered; the stored names of the
    // built-in layers 0-7 are ignored.
    void RegisterUserLayers(const dynamic_array<core::string>& layers);
    // Takes the stored sorting layer list as it is, puts {"Default", 0} in front when no entry has
    // unique id 0, and finds the default layer's position again.
    void SetSortingLayers(const dynamic_array<SortingLayerEntry>& layers);
    void AddDefaultSortingLayerIfMissing();

    // What is stored: the names of the user tags (ids kFirstUserTag to kLastUserTag) in ascending id
    // order, leaving out empty names when asked; the 32 layer names; the sorting layer list.
    void CollectUserTags(dynamic_array<core::string>& tags, bool skipEmptyNames) const;
    const core::string* GetLayerNames() const { return m_LayerNames; }
    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }

  private:
    // The position of the first entry matching, or -1.
    int FindSortingLayerByUniqueID(uint32_t id) const;
    int FindSortingLayerByName(std::string_view name) const;
    // The entry at value + default position, or null outside the list.
    const SortingLayerEntry* GetSortingLayerAtValue(int value) const;
    void UpdateDefaultSortingLayerIndex();

    // The fields in their stored order.
    NameToNumberMap* m_TagByName;
    TagToNameMap* m_NameByTag;
    NameToNumberMap* m_LayerByName;
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerIndex;
};

// The tag manager of the global manager table (slot 2), or null when there is none.
TagManager* GetTagManager();
