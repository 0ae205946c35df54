#pragma once
// The built-in resources: the objects of the engine's default resources file (fallback shaders, the
// default font with its material and texture, the primitive meshes, splash and GUI-skin textures, a few
// script records, the GPU skinning kernels), found by name and class.
//
// The table holds instance ids only. Registering a row asks the persistent manager for the id of
// (kDefaultResourcesPath, local file id), which opens no file; the object is read the first time a
// lookup dereferences the id. A row matches a lookup only when the name (exact bytes) and the ClassID
// are both equal: a base or derived class of the stored one does not match.
//
// One instance lives for the life of the process (created in the runtime initialisation pass, order 0).
// Graphics start-up registers the table, graphics shut-down empties it. Main thread only; the table is
// read-only between those two points, so there is no lock.
#include <cstdint>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"

class Object;
struct RuntimeTypeRecord;

struct BuiltinResourceEntry
{
    // Static text (the table's own rows), or text the caller keeps alive.
    const char* name;
    // Null when the build has no class of the row's ClassID.
    const RuntimeTypeRecord* type;
    int64_t localFileID;
    int instanceID;
};

class DefaultResourcesManager
{
  public:
    DefaultResourcesManager();
    ~DefaultResourcesManager();
    DefaultResourcesManager(const DefaultResourcesManager&) = delete;
    DefaultResourcesManager& operator=(const DefaultResourcesManager&) = delete;

    // Sets the path to kDefaultResourcesPath, marks the table registered, registers every row of
    // kBuiltinResourceRows and sorts the table by (name, ClassID). Graphics start-up, once.
    void InitializeResources();
    // The name start-up calls it by.
    void RegisterBuiltinResources() { InitializeResources(); }
    // Appends one row with the persistent manager's id for (path, local file id); returns the id.
    int RegisterResource(int64_t localFileID, const char* name, const RuntimeTypeRecord* type);

    // The object of the row with exactly this name and class, loaded on first use. Null, with the error
    // "The resource <name> could not be loaded from the resource file!", when no row matches, the object
    // cannot be loaded, or it is not of the class. Before the table is registered every name but
    // "Soft.psd" gives null without a message.
    Object* GetResource(const RuntimeTypeRecord* type, const char* name);
    Object* GetResource(int32_t classID, const char* name);
    template <class T> T* GetResource(const char* name) { return static_cast<T*>(GetResource(TypeOf<T>(), name)); }
    // The same lookup without any message (callers with their own fallback).
    Object* GetResourceQuiet(const RuntimeTypeRecord* type, const char* name);
    Object* GetResourceQuiet(int32_t classID, const char* name);
    template <class T> T* GetResourceQuiet(const char* name)
    {
        return static_cast<T*>(GetResourceQuiet(TypeOf<T>(), name));
    }
    // The row's instance id, or 0; loads nothing and answers also before registration.
    int GetResourceInstanceID(const RuntimeTypeRecord* type, const char* name) const;

    // Destroys the row's object if it is loaded, keeping the id bound to its place in the file, so that
    // the next lookup reads it again. A missing row or an object not loaded changes nothing.
    void UnloadResource(const RuntimeTypeRecord* type, const char* name);
    // Deletes every loaded object of the table (the persistent manager forgets their ids) and empties
    // the table; the registered mark stays. Graphics shut-down.
    void UnloadAllResources();

    const core::string& GetPath() const { return m_Path; }
    bool IsRegistered() const { return m_Registered; }
    const dynamic_array<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }

  private:
    const BuiltinResourceEntry* FindEntry(int32_t classID, const char* name) const;
    Object* Lookup(const RuntimeTypeRecord* type, int32_t classID, const char* name, bool reportFailure);

    dynamic_array<BuiltinResourceEntry> m_Entries;
    core::string m_Path;
    bool m_Registered;
};

// The process's instance; null before the runtime initialisation pass and after the cleanup pass.
DefaultResourcesManager* GetDefaultResourcesManager();
