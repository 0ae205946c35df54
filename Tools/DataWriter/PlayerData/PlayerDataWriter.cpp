#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Engine/EngineMessages.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Resources/DefaultResourcesContent.h"
#include "Tools/DataWriter/Mesh/PrimitiveMeshes.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/Resources/ResourceMessages.h"
#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/Shaders/BuiltinShaderResources.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace PlayerDataWriterInternals
{
Object* NewObjectOfType(const RuntimeTypeRecord* type)
{
    Object* object = Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return object;
}

template <class T> T* NewObject()
{
    return static_cast<T*>(NewObjectOfType(TypeOf<T>()));
}

// The files of one folder, written together so that references between them resolve; every object
// made for them is deleted afterwards (game objects with their components).
class PlayerDataFiles
{
  public:
    PlayerDataFiles(const char* folder, bool bigEndian) : m_Folder(folder), m_BigEndian(bigEndian) {}
    ~PlayerDataFiles()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            Object::DeleteObject(*it);
    }

    // Nothing made here is activated, so the objects can go in any order (last made first).
    template <class T> T* Make()
    {
        T* object = NewObject<T>();
        m_Made.push_back(object);
        return object;
    }
    Object* MakeOfType(const RuntimeTypeRecord* type)
    {
        Object* object = NewObjectOfType(type);
        if (object != nullptr)
            m_Made.push_back(object);
        return object;
    }
    void Keep(Object* object) { m_Made.push_back(object); }

    // The writer of the file that other files name `name`, saved as `fileName` in the folder (the
    // same name when not given).
    SerializedFileWriter& File(const char* name, const SerializedFileWriteOptions& options = {},
                               const char* fileName = nullptr)
    {
        std::unique_ptr<SerializedFileWriter>& writer = m_Writers[name];
        if (!writer)
        {
            SerializedFileWriteOptions fileOptions = options;
            fileOptions.bigEndian = m_BigEndian;
            writer = std::make_unique<SerializedFileWriter>(m_Session, core::string(name), fileOptions);
            m_FileNames[name] = fileName != nullptr ? fileName : name;
        }
        return *writer;
    }

    bool WriteAll()
    {
        bool written = true;
        for (auto& [name, writer] : m_Writers)
        {
            const std::string path = m_Folder + "/" + m_FileNames[name];
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
            if (!writer->WriteToFile(path.c_str()))
            {
                ErrorString(FormatString("Could not write the player data file '%s'", path.c_str()).c_str());
                written = false;
            }
        }
        return written;
    }

    const std::string& GetFolder() const { return m_Folder; }

  private:
    std::string m_Folder;
    bool m_BigEndian;
    SerializedWriteSession m_Session;
    std::map<std::string, std::unique_ptr<SerializedFileWriter>> m_Writers;
    std::map<std::string, std::string> m_FileNames;
    std::vector<Object*> m_Made;
};

TextAsset* MakeTextAsset(PlayerDataFiles& files, const char* name, const char* text)
{
    TextAsset* asset = files.Make<TextAsset>();
    asset->SetName(name);
    asset->SetScript(text, std::char_traits<char>::length(text));
    return asset;
}

// The script asset of the options' script component: "Namespace.Class" or "Class" in the assembly.
MonoScript* MakeScriptAsset(PlayerDataFiles& files, const PlayerDataOptions& options)
{
    if (options.scriptObject.empty())
        return nullptr;
    const size_t dot = options.scriptClass.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : options.scriptClass.substr(0, dot);
    const std::string className = dot == std::string::npos ? options.scriptClass : options.scriptClass.substr(dot + 1);
    MonoScript* script = files.Make<MonoScript>();
    script->Init(className.c_str(), className.c_str(), nameSpace.c_str(), options.scriptAssembly.c_str(), false);
    return script;
}

// "globalgamemanagers.assets": its preload data lists the resource asset and the script asset.
TextAsset* AddManagerAssets(PlayerDataFiles& files, const PlayerDataOptions& options, MonoScript* script)
{
    SerializedFileWriter& file = files.File(kGlobalGameManagersAssetsFile);
    TextAsset* greeting = MakeTextAsset(files, "Greeting", "hello from the player data");
    if (!options.omitPreloadData)
    {
        PreloadData* preload = files.Make<PreloadData>();
        preload->m_Assets.push_back(PPtr<Object>(greeting));
        if (script != nullptr)
            preload->m_Assets.push_back(PPtr<Object>(script));
        file.AddObject(*preload, 1);
    }
    file.AddObject(*greeting, 2);
    if (script != nullptr)
        file.AddObject(*script, 3);
    return greeting;
}

// The options' script component, its stored fields written from the declared list.
MonoBehaviour* MakeScriptComponent(PlayerDataFiles& files, const PlayerDataOptions& options, MonoScript* script)
{
    std::vector<DeclaredScriptField> fields;
    for (const std::string& text : options.scriptFields)
    {
        DeclaredScriptField field;
        core::string error;
        if (ParseDeclaredScriptField(text.c_str(), field, error))
            fields.push_back(field);
        else
            ErrorString(FormatString("Script field \"%s\" left out: %s", text.c_str(), error.c_str()).c_str());
    }
    MonoBehaviour* component = files.Make<MonoBehaviour>();
    component->SetScriptForWriting(script, std::move(fields));
    return component;
}

GameManager* MakeManager(PlayerDataFiles& files, int slot, const PlayerDataOptions& options, TextAsset* resource)
{
    switch (slot)
    {
    case kManagerSlotPlayerSettings:
    {
        PlayerSettings* settings = files.Make<PlayerSettings>();
        PlayerSettingsValues values;
        values.productName = options.productName.c_str();
        values.companyName = options.companyName.c_str();
        settings->SetValues(values);
        return settings;
    }
    case kManagerSlotInputManager:
        return files.Make<InputManager>();
    case kManagerSlotTagManager:
        return files.Make<TagManager>();
    case kManagerSlotGraphicsSettings:
        return files.Make<GraphicsSettings>();
    case kManagerSlotTimeManager:
    {
        TimeManager* time = files.Make<TimeManager>();
        time->SetFixedDeltaTime(options.fixedDeltaTime);
        return time;
    }
    case kManagerSlotDelayedCallManager:
        return files.Make<DelayedCallManager>();
    case kManagerSlotBuildSettings:
    {
        BuildSettings* build = files.Make<BuildSettings>();
        BuildSettingsValues values;
        values.scenes.push_back(core::string(kPlayerDataScenePath));
        build->SetValues(values);
        return build;
    }
    case kManagerSlotQualitySettings:
        return files.Make<QualitySettings>();
    case kManagerSlotResourceManager:
    {
        ResourceManager* resources = files.Make<ResourceManager>();
        resources->AddResource(kPlayerDataResourcePath, PPtr<Object>(resource));
        return resources;
    }
    case kManagerSlotRuntimeInitializeOnLoadManager:
        return files.Make<RuntimeInitializeOnLoadManager>();
    default:
        return nullptr;
    }
}

void AddGlobalManagers(PlayerDataFiles& files, const PlayerDataOptions& options, TextAsset* resource)
{
    const int slots[] = {kManagerSlotPlayerSettings,   kManagerSlotInputManager,     kManagerSlotTagManager,
                         kManagerSlotGraphicsSettings, kManagerSlotTimeManager,      kManagerSlotDelayedCallManager,
                         kManagerSlotBuildSettings,    kManagerSlotQualitySettings,  kManagerSlotResourceManager,
                         kManagerSlotRuntimeInitializeOnLoadManager};
    SerializedFileWriter& file = files.File(kGlobalGameManagersFile);
    for (int slot : slots)
    {
        if (slot == options.omittedManagerSlot)
            continue;
        GameManager* manager = nullptr;
        if (slot == options.wrongClassManagerSlot)
            manager = slot == kManagerSlotTagManager ? static_cast<GameManager*>(files.Make<TimeManager>())
                                                     : static_cast<GameManager*>(files.Make<TagManager>());
        else
            manager = MakeManager(files, slot, options, resource);
        if (options.adjustManager && manager != nullptr)
            options.adjustManager(slot, *manager);
        file.AddObject(*manager, slot + 1);
    }
    std::vector<std::pair<int, Object*>> extra;
    if (options.addGlobalManagers)
        options.addGlobalManagers(extra);
    for (const auto& [slot, manager] : extra)
    {
        files.Keep(manager);
        file.AddObject(*manager, slot + 1);
    }
}

// A game object with its transform (parented when given) and the caller's components.
Transform* MakeSceneObject(PlayerDataFiles& files, SerializedFileWriter& file, const PlayerDataOptions& options,
                           const std::string& name, Transform* parent, MonoScript* script)
{
    GameObject* gameObject = files.Make<GameObject>();
    gameObject->SetName(name.c_str());
    Transform* transform = files.Make<Transform>();
    gameObject->AppendComponentLink(transform);
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    std::vector<Component*> added;
    if (options.addComponents)
        options.addComponents(*gameObject, added);
    for (Component* component : added)
    {
        files.Keep(component);
        gameObject->AppendComponentLink(component);
    }
    MonoBehaviour* scriptComponent =
        script != nullptr && name == options.scriptObject ? MakeScriptComponent(files, options, script) : nullptr;
    if (scriptComponent != nullptr)
        gameObject->AppendComponentLink(scriptComponent);
    file.AddObject(*gameObject);
    file.AddObject(*transform);
    for (Component* component : added)
        file.AddObject(*component);
    if (scriptComponent != nullptr)
        file.AddObject(*scriptComponent);
    return transform;
}

void AddFirstScene(PlayerDataFiles& files, const PlayerDataOptions& options, MonoScript* script,
                   const std::map<std::string, Shader*>& builtinShaders)
{
    PlayerDataSceneObjects extra;
    extra.builtinShaders = builtinShaders;
    if (options.addSceneObjects)
        options.addSceneObjects(extra);
    for (Object* object : extra.level)
        files.Keep(object);
    for (Object* object : extra.sharedAssets)
        files.Keep(object);

    SerializedFileWriter& shared = files.File(kFirstSharedAssetsFile);
    PreloadData* preload = files.Make<PreloadData>();
    TextAsset* asset = MakeTextAsset(files, "SceneAsset", "scene data");
    preload->m_Assets.push_back(PPtr<Object>(asset));
    for (Object* object : extra.sharedAssets)
        preload->m_Assets.push_back(PPtr<Object>(object));
    shared.AddObject(*preload, 1);
    shared.AddObject(*asset, 2);
    for (Object* object : extra.sharedAssets)
        shared.AddObject(*object);
    if (options.omitFirstScene)
        return;
    // The scene's game objects are stored active without being activated here.
    SerializedFileWriteOptions levelOptions;
    levelOptions.alterObject = [](Object& object, TypeTreeDocument& document) {
        TypeTreeDocument::Value* active = ObjectDynamicCast<GameObject>(&object) != nullptr
                                              ? document.FindValue("m_IsActive")
                                              : nullptr;
        if (active != nullptr)
            active->bytes.assign(1, 1);
    };
    SerializedFileWriter& level = files.File(kFirstLevelFile, levelOptions);
    for (int i = 0; i < options.sceneRootCount; ++i)
    {
        Transform* root = MakeSceneObject(files, level, options, "Root" + std::to_string(i), nullptr, script);
        MakeSceneObject(files, level, options, "Child" + std::to_string(i), root, script);
    }
    for (Object* object : extra.level)
        level.AddObject(*object);
}

// The default resources are written under the path the player asks for them by and saved under the
// data folder's name for them.
void AddDefaultResources(PlayerDataFiles& files)
{
    dynamic_array<DefaultResourceObject> objects(kMemTempAlloc);
    CreateDefaultResourceObjects(objects);
    SerializedFileWriter& file = files.File(kDefaultResourcesPath, {}, kDefaultResourcesFileName);
    for (const DefaultResourceObject& entry : objects)
    {
        FillDefaultResourceObject(*entry.object);
        files.Keep(entry.object);
        file.AddObject(*entry.object, entry.localFileID);
    }
}

// The extra built-in resources: the shaders that materials of the data name by reference.
std::map<std::string, Shader*> AddBuiltinExtraResources(PlayerDataFiles& files)
{
    std::map<std::string, Shader*> shaders;
    SerializedFileWriter& file = files.File(kBuiltinExtraResourcesPath);
    // The script mapper (manager slot 4) answers their names.
    ScriptMapper* mapper = files.Make<ScriptMapper>();
    for (const auto& [localFileID, shader] : MakeBuiltinExtraShaders())
    {
        files.Keep(shader);
        file.AddObject(*shader, localFileID);
        shaders.emplace(shader->GetParsedForm()->name.c_str(), shader);
        mapper->AddShader(shader, core::string(shader->GetParsedForm()->name.c_str()));
    }
    files.File(kGlobalGameManagersFile).AddObject(*mapper, kManagerSlotScriptMapper + 1);
    return shaders;
}

bool WriteBootConfig(const std::string& folder)
{
    const std::string path = folder + "/boot.config";
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
    {
        ErrorString(FormatString("Could not write the player data file '%s'", path.c_str()).c_str());
        return false;
    }
    const size_t length = std::char_traits<char>::length(kPlayerDataBootConfig);
    const bool written = fwrite(kPlayerDataBootConfig, 1, length, out) == length;
    return fclose(out) == 0 && written;
}
} // namespace PlayerDataWriterInternals

void FillDefaultResourceObject(Object& object)
{
    if (Mesh* mesh = ObjectDynamicCast<Mesh>(&object))
        BuildPrimitiveMesh(*mesh, mesh->GetName());
    else if (Shader* shader = ObjectDynamicCast<Shader>(&object))
        FillBuiltinShaderResource(*shader, shader->GetName());
}

using namespace PlayerDataWriterInternals;

bool WritePlayerData(const char* folder, const PlayerDataOptions& options)
{
    PlayerDataFiles files(folder, options.bigEndian);
    MonoScript* script = MakeScriptAsset(files, options);
    TextAsset* resource = AddManagerAssets(files, options, script);
    AddGlobalManagers(files, options, resource);
    const std::map<std::string, Shader*> builtinShaders = AddBuiltinExtraResources(files);
    AddFirstScene(files, options, script, builtinShaders);
    AddDefaultResources(files);
    return files.WriteAll() && WriteBootConfig(files.GetFolder());
}
