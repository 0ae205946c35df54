#include "Runtime/Mono/MonoManager.h"
#include <cstring>
#include <xxhash.h>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Mono/CommonManagedClasses.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ModuleManagedClassTable.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
// The script list as it is stored: a "set" of script references.
struct ScriptReferenceSet
{
    std::vector<PPtr<MonoScript>> items;
};

constexpr uint32_t kAssemblyNameSeed = 0x8f37154b;
// The fallback through the other assemblies stops at this index.
constexpr size_t kLastFallbackAssembly = 46;

// "Folder/Name.dll" -> "Name".
core::string NameWithoutFolderAndExtension(const core::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    core::string stem = slash == core::string::npos ? name : name.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    return dot == core::string::npos ? stem : stem.substr(0, dot);
}

ScriptingClass* ClassInImage(const ScriptingImage* image, const char* nameSpace, const char* name)
{
    if (image == nullptr)
        return nullptr;
    if (std::strchr(name, '/') == nullptr)
        return Korlex::FindClass(image, nameSpace, name);
    return Korlex::FindClassByPath(image, nameSpace, name);
}
} // namespace

template <> struct SerializeTraits<ScriptReferenceSet>
{
    static const char* GetTypeString(const ScriptReferenceSet*) { return "set"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 4;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr bool kAcceptAnyStoredType = false;
    template <class TransferFunction>
    static void Transfer(ScriptReferenceSet& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.items, kNoTransferMetaFlags);
    }
};

size_t MonoManager::NameHash::operator()(const core::string& name) const
{
    return XXH32(name.data(), name.size(), kAssemblyNameSeed);
}

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode) : ScriptingManager(label, mode)
{
}

MonoManager::~MonoManager()
{
    if (GetStackTraceProvider() == &ScriptingLogStackTraceProvider && GetScriptingManagerPtr() == this)
        SetStackTraceProvider(nullptr);
}

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    ScriptReferenceSet scripts;
    if constexpr (!TransferFunction::IsReading())
        for (int id : GetScriptList())
            scripts.items.push_back(PPtr<MonoScript>(id));
    transfer.Transfer(scripts, "m_Scripts");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField())
            for (const PPtr<MonoScript>& script : scripts.items)
                if (script.GetInstanceID() != 0)
                    AddScriptToScriptList(script.GetInstanceID());
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void MonoManager::LoadAssemblies()
{
    m_AssemblyImages.assign(m_AssemblyNames.size(), nullptr);
    m_AssemblyNameMap.clear();
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        ScriptingImage* image = Korlex::FindImage(std::string_view(name.data(), name.size()));
        if (image == nullptr)
            continue;
        m_AssemblyImages[i] = image;
        m_AssemblyNameMap.emplace(name, static_cast<int>(i));
        m_AssemblyNameMap.emplace(NameWithoutFolderAndExtension(name), static_cast<int>(i));
    }
}

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    LoadAssemblies();
    if (const ScriptingMethod* init = GetCoreModuleMethod(
            CoreModuleSlot("VelmoEngine", "VelmoSynchronizationContext", "InitializeSynchronizationContext")))
        ManagedMethodCall(init).Invoke(nullptr);
    if (ScriptingClass* handler = GetClass("VelmoEngine.dll", "VelmoEngine", "UnhandledExceptionHandler"))
        if (const ScriptingMethod* method = ScriptingClassFindMethod(handler, "RegisterUECatcher", 0, 0))
            ManagedMethodCall(method).Invoke(nullptr);
    SetupCommonManagedClasses(GetCommonManagedClasses());
    if (const ScriptingMethod* setFolder =
            GetCoreModuleMethod(CoreModuleSlot("VelmoEngine", "StackTraceUtility", "SetProjectFolder")))
    {
        core::string folder = GetCurrentDirectory();
        if (!folder.empty())
            folder += "/";
        ManagedMethodCall call(setFolder);
        call.AddString(folder.c_str());
        call.Invoke(nullptr);
    }
    RebuildClassTables();
    SetStackTraceProvider(&ScriptingLogStackTraceProvider);
    GlobalCallbacks::Get().afterAssemblyLoad.Invoke();
}

int MonoManager::FindAssemblyIndex(const char* assembly) const
{
    if (assembly == nullptr)
        return -1;
    auto found = m_AssemblyNameMap.find(core::string(assembly));
    return found != m_AssemblyNameMap.end() ? found->second : -1;
}

ScriptingClass* MonoManager::GetClass(const char* assembly, const char* nameSpace, const char* name) const
{
    if (assembly == nullptr || nameSpace == nullptr || name == nullptr)
        return nullptr;
    if (std::strcmp(assembly, "mscorlib.dll") == 0)
        return ClassInImage(ScriptingGetCorlib(), nameSpace, name);
    const int index = FindAssemblyIndex(assembly);
    if (index < 0)
        return nullptr;
    if (ScriptingClass* klass = ClassInImage(GetAssemblyImage(static_cast<size_t>(index)), nameSpace, name))
        return klass;
    if (index != 0)
        return nullptr;
    for (size_t i = 1; i < m_AssemblyImages.size() && i <= kLastFallbackAssembly; ++i)
        if (ScriptingClass* klass = ClassInImage(m_AssemblyImages[i], nameSpace, name))
            return klass;
    return nullptr;
}

MonoManager* GetMonoManagerPtr()
{
    return dynamic_cast<MonoManager*>(GameManagerTable::GetManagerIfExists(kManagerSlotMonoManager));
}
