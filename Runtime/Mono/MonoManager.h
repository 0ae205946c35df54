#pragma once
// The player's scripting manager (slot 5 of the manager table), loaded from the global managers file.
// When loaded it opens the assemblies named in its stored list, enters each under its stored name and
// under the name without directory and extension, fills the shared class tables and hooks managed stack
// traces into the log. Classes are then looked up by assembly name through it.
//
// Stored form after the global manager's (version 3): "m_Scripts" (a "set" of PPtr<MonoScript>: the
// build's script assets), "m_AssemblyNames" (vector of string), "m_AssemblyTypes" (vector of int, kept
// and written back, not used).
#include <unordered_map>
#include "Runtime/Mono/ScriptingManager.h"

class MonoManager : public ScriptingManager
{
    VELMO_DECLARE_OBJECT(MonoManager, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // "mscorlib.dll" names the corlib; other names go through the name map. A miss in the first assembly
    // is looked for in the next ones (up to index 46); null when nothing has the class.
    ScriptingClass* GetClass(const char* assembly, const char* nameSpace, const char* name) const;
    // The index of an assembly name (as stored or without directory and extension); -1 when none.
    int FindAssemblyIndex(const char* assembly) const;

  private:
    struct NameHash
    {
        size_t operator()(const core::string& name) const;
    };
    void LoadAssemblies();
    std::unordered_map<core::string, int, NameHash> m_AssemblyNameMap;
};

// The manager in slot 5 when it is a MonoManager; null otherwise (before the global managers are loaded,
// lookups by assembly name go straight to the runtime's images).
MonoManager* GetMonoManagerPtr();
