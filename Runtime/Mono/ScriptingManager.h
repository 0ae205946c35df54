#pragma once
// The scripting manager's class tables: which managed class wraps each engine type (one indexed load),
// which engine type each managed engine class stands for (a binary search over a list sorted by class),
// and the attribute queries the engine asks managed code (required components, disallowed multiple
// inclusion, default execution order).
//
// The tables are process state, filled when the runtime starts and rebuilt by the MonoManager after it
// has opened the assemblies, so the bridge works before (and without) a stored scripting manager. The
// ScriptingManager object is the stored part: the build's script assets, the assembly names and types,
// and the images opened for them.
//
// Rebuilt on the main thread while no script runs; read afterwards from any attached thread.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Mono/ScriptingApi.h"

struct RuntimeTypeRecord;
struct MonoScriptCache;
class MonoManager;

// The managed class of an engine type's own name in its module's assembly ("VelmoEngine.<Module>Module.dll"),
// through the engine's namespaces in order; null when none.
ScriptingClass* FindModuleClass(const char* typeName, const char* moduleName);
// Fills the class-per-type table (each engine type below Object takes its own class, else its nearest
// base type's) and the sorted class-to-type list (each type's own class, then the pseudo types of int,
// bool, float and the two collision records; the first pair of a class stays).
void RebuildScriptingClassTables();
// The class-per-type entry; null for types without a class up to the root.
ScriptingClass* GetScriptingClassForType(const RuntimeTypeRecord* type);
// The engine type whose own class is exactly this class (a subclass does not match); null otherwise.
const RuntimeTypeRecord* FindTypeForClass(const ScriptingClass* klass);
// The engine type a managed class stands for: through its bases while they derive from VelmoEngine.Object,
// the first engine type of the class's name that agrees with the class being a script (or not).
// VelmoEngine.ScriptableObject stands for the script-component type.
const RuntimeTypeRecord* GetEngineTypeForScriptingClass(const ScriptingClass* klass);

// Answers of the class's attributes through VelmoEngine.AttributeHelperEngine; the neutral answer (null,
// null, 0) when the helper is missing or throws.
ScriptingClass* QueryParentTypeDisallowingMultipleInclusion(ScriptingClass* klass);
ScriptingArray* QueryRequiredComponents(ScriptingClass* klass);
int QueryDefaultExecutionOrder(ScriptingClass* klass);

// Null for a null class, otherwise a new (uninitialised) object of it.
Korlex::Object* ScriptingObjectNewOrNull(ScriptingClass* klass);

// The stored part of the scripting manager (slot 5 of the manager table). Not an engine class of its own:
// the MonoManager is the class that is stored and created.
class ScriptingManager : public GlobalGameManager
{
  public:
    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    void RebuildClassTables() { RebuildScriptingClassTables(); }
    ScriptingClass* GetClassForType(const RuntimeTypeRecord* type) const
    {
        return GetScriptingClassForType(type);
    }
    const RuntimeTypeRecord* FindTypeForClass(const ScriptingClass* klass) const
    {
        return ::FindTypeForClass(klass);
    }
    ScriptingClass* FindModuleClass(const char* typeName, const char* moduleName) const
    {
        return ::FindModuleClass(typeName, moduleName);
    }
    MonoScriptCache* FindScriptCache(intptr_t key) const;
    MonoScriptCache* InsertScriptCache(MonoScriptCache* cache);
    void ReleaseScriptCache(intptr_t key);

    const std::vector<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<core::string>& names) { m_AssemblyNames = names; }
    const std::vector<int32_t>& GetAssemblyTypes() const { return m_AssemblyTypes; }
    void SetAssemblyTypes(const std::vector<int32_t>& types) { m_AssemblyTypes = types; }
    size_t GetAssemblyCount() const { return m_AssemblyImages.size(); }
    ScriptingImage* GetAssemblyImage(size_t index) const
    {
        return index < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
    }

  protected:
    std::vector<core::string> m_AssemblyNames;
    std::vector<int32_t> m_AssemblyTypes;
    std::vector<ScriptingImage*> m_AssemblyImages;
};

// Slot 5 of the manager table when it holds a scripting manager; null otherwise.
ScriptingManager* GetScriptingManagerPtr();
