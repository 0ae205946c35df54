#include "Runtime/Mono/MonoScript.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
std::vector<int>& ScriptList()
{
    static std::vector<int> scripts;
    return scripts;
}

MonoScript* ScriptForID(int instanceID)
{
    return ObjectDynamicCast<MonoScript>(Object::IDToPointer(instanceID));
}
} // namespace

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ClassName(kMemString), m_Namespace(kMemString), m_AssemblyName(kMemString)
{
}

MonoScript::~MonoScript()
{
    ReleaseScriptCache();
}

template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text asset's text is not part of a script's stored form.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kHideInEditorMask);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kHideInEditorMask);
    transfer.Transfer(m_ClassName, "m_ClassName", kHideInEditorMask);
    transfer.Transfer(m_Namespace, "m_Namespace", kHideInEditorMask);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kHideInEditorMask);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AddScriptToScriptList(GetInstanceID());
    Rebuild();
}

void MonoScript::CleanupBeforeDelete()
{
    ReleaseScriptCache();
    RemoveScriptFromScriptList(GetInstanceID());
    Super::CleanupBeforeDelete();
}

void MonoScript::Init(const char* name, const char* className, const char* nameSpace,
                      const char* assemblyName, bool isEditorScript)
{
    SetName(name);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash.Reset();
    AddScriptToScriptList(GetInstanceID());
}

void MonoScript::InitFromClass(ScriptingClass* klass)
{
    std::vector<ScriptingClass*> chain;
    for (ScriptingClass* current = klass; current != nullptr; current = current->declaringClass)
        chain.push_back(current);
    core::string className;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (!className.empty())
            className += "/";
        className += ScriptingClassGetName(*it);
    }
    Init("", className.c_str(), ScriptingClassGetNamespace(chain.back()),
         ScriptingClassGetAssemblyName(klass), false);
}

void MonoScript::Rebuild()
{
    ScriptingClass* klass =
        ScriptingClassLookup(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassName().c_str());
    ReleaseScriptCache();
    m_ScriptCache = AcquireMonoScriptCache(klass, m_ExecutionOrder);
    m_ScriptCache->Retain();
}

void MonoScript::ReleaseScriptCache()
{
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    cache->Release();
}

ScriptingClass* MonoScript::GetScriptClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptCacheNotClassified;
}

core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

MonoScript* CreateMonoScriptForClass(ScriptingClass* klass)
{
    auto* script = static_cast<MonoScript*>(Object::CreateObjectOfType(
        TypeOf<MonoScript>(), TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->InitFromClass(klass);
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

void AddScriptToScriptList(int instanceID)
{
    std::vector<int>& scripts = ScriptList();
    auto place = std::lower_bound(scripts.begin(), scripts.end(), instanceID);
    if (place == scripts.end() || *place != instanceID)
        scripts.insert(place, instanceID);
}

void RemoveScriptFromScriptList(int instanceID)
{
    std::vector<int>& scripts = ScriptList();
    auto place = std::lower_bound(scripts.begin(), scripts.end(), instanceID);
    if (place != scripts.end() && *place == instanceID)
        scripts.erase(place);
}

const std::vector<int>& GetScriptList()
{
    return ScriptList();
}

MonoScript* FindMonoScriptForClass(ScriptingClass* klass)
{
    for (int id : ScriptList())
        if (MonoScript* script = ScriptForID(id); script != nullptr && script->GetScriptClass() == klass)
            return script;
    return nullptr;
}

MonoScript* FindMonoScriptByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* dot = std::strrchr(name, '.');
    for (int id : ScriptList())
    {
        MonoScript* script = ScriptForID(id);
        if (script == nullptr)
            continue;
        if (dot == nullptr)
        {
            if (script->GetScriptClassName() == name)
                return script;
        }
        else if (script->GetScriptClassName() == dot + 1 &&
                 script->GetNameSpace() == core::string(name, static_cast<size_t>(dot - name)))
            return script;
    }
    return nullptr;
}
