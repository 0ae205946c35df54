#pragma once
// The asset that names one managed script class by assembly, namespace and class name. Loading binds it
// to the class's shared method cache (MonoScriptCache); every script component that uses the script
// takes its class and method slots from there.
//
// Stored form, after the named-object part (the text asset's text is not stored): "m_ExecutionOrder"
// (int), "m_PropertiesHash" (Hash128), "m_ClassName", "m_Namespace", "m_AssemblyName" (strings, each
// aligned), "m_IsEditorScript" (bool). A nested class's name is its enclosing classes' names and its own
// joined with "/".
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Utilities/Hash128.h"

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    VELMO_DECLARE_OBJECT(MonoScript, TextAsset)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    MonoScript(MemLabelId label, ObjectCreationMode mode);
    ~MonoScript() override;

    // Script records hold no references worth following when unused assets are looked for.
    bool ExcludedFromReferenceScan() const override { return true; }
    // Binds the class (the load's awake), then keeps it bound.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDelete() override;

    // Sets the names and enters the script into the scripting manager's script list.
    void Init(const char* name, const char* className, const char* nameSpace, const char* assemblyName,
              bool isEditorScript);
    // The names of a class (enclosing classes joined with "/"), the outermost namespace, its assembly.
    void InitFromClass(ScriptingClass* klass);
    // Finds the class by the stored names and takes its cache (a missing class gives a cache without one).
    void Rebuild();
    void ReleaseScriptCache();

    ScriptingClass* GetScriptClass() const;
    // The cache's script type; -1 without a cache.
    int GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNameSpace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    // "Namespace.Class", or the class name alone without a namespace.
    core::string GetScriptFullClassName() const;
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    bool IsEditorScript() const { return m_IsEditorScript; }

  private:
    int m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash{};
    MonoScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// A new script asset for a script class that no loaded script names (adding a component by class).
MonoScript* CreateMonoScriptForClass(ScriptingClass* klass);

// The scripting manager's list of script assets (instance ids, sorted, no duplicates) and its lookups:
// the first script whose class is the class; by "Class" or "Namespace.Class". Ids of no object are
// skipped.
void AddScriptToScriptList(int instanceID);
void RemoveScriptFromScriptList(int instanceID);
const std::vector<int>& GetScriptList();
MonoScript* FindMonoScriptForClass(ScriptingClass* klass);
MonoScript* FindMonoScriptByName(const char* name);
