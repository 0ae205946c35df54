#pragma once
// The resource manager (global manager slot 12): the player data's map from resource paths to objects
// ("m_Container"), which loads by path read, and per object the objects it depends on
// ("m_DependentAssets"), which loads preload before handing the object out. It holds instance ids only;
// objects load when a reference is followed. Read from "globalgamemanagers" at start-up and never
// changed afterwards; main thread only.
//
// Paths are stored in lower case; a lookup lower-cases the requested path (ASCII letters only) and
// compares bytes exactly, so a stored key with upper-case letters is never found. Equal keys are allowed
// and keep their stored order.
//
// Stored form (after the global manager part, which stores nothing):
//   "m_Container"       map of pair {"first" string, "second" PPtr<Object>}, in key order;
//   "m_DependentAssets" vector of "ResourceManager_Dependency" {"m_Object" PPtr<Object>,
//                       "m_Dependencies" vector of PPtr<Object>, aligned after it}; aligned after it.
// Reading sorts m_DependentAssets by m_Object, whatever the stored order.
#include <map>
#include <string_view>
#include <utility>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

// The objects one object depends on, in stored order.
struct ResourceManager_Dependency
{
    VELMO_DECLARE_SERIALIZE(ResourceManager_Dependency)
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies{kMemResource};
};

class ResourceManager : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(ResourceManager, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    // Keys compared as unsigned bytes over the common length, then the shorter first.
    struct PathLess
    {
        typedef void is_transparent;
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    };
    typedef std::multimap<core::string, PPtr<Object>, PathLess,
                          stl_allocator<std::pair<const core::string, PPtr<Object>>, kMemResourceId>>
        Container;
    typedef Container::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;

    ResourceManager(MemLabelId label, ObjectCreationMode mode);
    ~ResourceManager() override;

    // The manager's references are not followed when unused assets are looked for: resource paths
    // do not keep objects loaded.
    bool ExcludedFromReferenceScan() const override { return true; }

    // Every entry, in key order (equal keys in stored order).
    range GetAll() const { return range(m_Container.begin(), m_Container.end()); }
    // The entries whose key equals the path with 'A'-'Z' turned into 'a'-'z'; empty when there are none.
    range GetPathRange(std::string_view path) const;

    // Loads everything the object depends on, directly or through other dependencies, without loading
    // the object itself: first every script record (MonoScript) the graph reaches, then everything
    // else, each pass depth-first in stored order. A dependency that cannot be loaded is skipped.
    void PreloadDependencies(int instanceID);
    // Appends the id and then, depth-first in stored order, its dependencies to the list, skipping
    // ids already in it; loads nothing.
    void CollectDependencies(int instanceID, dynamic_array<int>& list) const;

    // Filling the manager (the data writer): an entry after those with an equal key, the path kept as
    // given; one object's dependencies (kept sorted by object).
    void AddResource(std::string_view path, PPtr<Object> object);
    void AddDependencies(PPtr<Object> object, const dynamic_array<PPtr<Object>>& dependencies);

    const Container& GetContainer() const { return m_Container; }
    const dynamic_array<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }

  private:
    void SortDependentAssets();

    Container m_Container;
    dynamic_array<ResourceManager_Dependency> m_DependentAssets;
};

// The resource manager of the global manager table (slot 12), or null when there is none.
ResourceManager* GetResourceManager();
