#include "Tools/DataWriter/Content/GameContentWriter.h"
#include <sys/stat.h>
#include "Managed/Game/Assets/BundleEntry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/BundleWriter.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

namespace
{
template <class T> T* NewObject()
{
    return static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

Transform* NewNode(const char* name, Transform* parent)
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform = NewObject<Transform>();
    transform->Reset();
    gameObject->AppendComponentLink(transform);
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    return transform;
}

void DeleteNodes(const std::vector<Transform*>& leavesFirst)
{
    for (Transform* transform : leavesFirst)
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        transform->RemoveFromParent();
        Object::DeleteObject(transform);
        Object::DeleteObject(gameObject);
    }
}

TextAsset* NewText(const char* name, const std::string& bytes)
{
    TextAsset* asset = NewObject<TextAsset>();
    asset->SetName(name);
    asset->SetScript(bytes.data(), bytes.size());
    return asset;
}

bool MakeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    return true;
}

BundleWriteOptions Options()
{
    BundleWriteOptions options;
    options.archive.prefix = GameBundleHeaderText();
    options.archive.blockCompression = {kCompressionLz4HC};
    return options;
}

bool Finish(BundleWriter& writer, const std::string& folder, GameContentFile file,
            std::vector<GameContentFile>& files, std::string* error)
{
    const std::string path = folder + "/" + file.name;
    MakeFolders(path);
    if (!writer.WriteFile(path))
    {
        if (error != nullptr)
            *error = "cannot write the bundle " + path;
        return false;
    }
    files.push_back(std::move(file));
    return true;
}
} // namespace

const char* GameBundleHeaderText()
{
    return VelmoGame::BundleEntry::kHeaderText;
}

const std::string& GameContentGreeting()
{
    static const std::string text = "hello from base";
    return text;
}

std::string GameContentNumbers()
{
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(i);
    return bytes;
}

std::vector<GameResourceEntry> WriteGameResources(const std::string& path, std::string* error)
{
    SerializedWriteSession session;
    SerializedFileWriter writer(session, path.c_str());
    TextAsset* greeting = NewText("Greeting", GameContentGreeting());
    TextAsset* numbers = NewText("Numbers", GameContentNumbers());
    Transform* hero = NewNode("Hero", nullptr);
    Transform* hand = NewNode("Hand", hero);
    TextAsset* stats = NewText("Stats", "strength 7");
    std::vector<GameResourceEntry> entries = {
        {"bundles/base/greeting", writer.AddObject(*greeting)},
        {"bundles/base/numbers", writer.AddObject(*numbers)},
        {"bundles/heroes/hero", writer.AddObject(hero->GetGameObject())},
        {"bundles/heroes/stats", writer.AddObject(*stats)},
    };
    writer.AddObject(*hero);
    writer.AddObject(hand->GetGameObject());
    writer.AddObject(*hand);
    MakeFolders(path);
    if (!writer.WriteToFile(path.c_str()))
    {
        if (error != nullptr)
            *error = "cannot write the resources file " + path;
        entries.clear();
    }
    DeleteNodes({hand, hero});
    Object::DeleteObject(greeting);
    Object::DeleteObject(numbers);
    Object::DeleteObject(stats);
    return entries;
}

std::vector<GameContentFile> WriteGameContent(const std::string& folder, const GameContentOptions& options,
                                              std::string* error)
{
    std::vector<GameContentFile> files;
    bool ok = true;
    {
        SerializedWriteSession session;
        BundleWriter writer(session, "bundles/base", Options());
        TextAsset* greeting = NewText("Greeting", GameContentGreeting());
        TextAsset* numbers = NewText("Numbers", GameContentNumbers());
        writer.AddAsset("Assets/Content/Base/Greeting.txt", *greeting, {greeting});
        writer.AddAsset("Assets/Content/Base/Numbers.bytes", *numbers, {numbers});
        writer.SetMainAsset(*greeting);
        ok = Finish(writer, folder, {"bundles/base", {}}, files, error);
        Object::DeleteObject(greeting);
        Object::DeleteObject(numbers);
    }
    if (ok)
    {
        SerializedWriteSession session;
        BundleWriter writer(session, "bundles/heroes", Options());
        writer.AddDependency("bundles/base");
        Transform* hero = NewNode("Hero", nullptr);
        Transform* hand = NewNode("Hand", hero);
        TextAsset* stats = NewText("Stats", "strength 7");
        writer.AddAsset("Assets/Content/Heroes/Hero.prefab", hero->GetGameObject(),
                        {&hero->GetGameObject(), hero, &hand->GetGameObject(), hand});
        writer.AddAsset("Assets/Content/Heroes/Stats.txt", *stats, {stats});
        writer.SetMainAsset(hero->GetGameObject());
        ok = Finish(writer, folder, {"bundles/heroes", {"bundles/base"}}, files, error);
        DeleteNodes({hand, hero});
        Object::DeleteObject(stats);
    }
    if (ok)
    {
        SerializedWriteSession session;
        BundleWriter writer(session, "bundles/dungeon", Options());
        Transform* root = NewNode("dungeon-root", nullptr);
        writer.AddScene("Assets/Scenes/Dungeon.velmo", {&root->GetGameObject(), root});
        ok = Finish(writer, folder, {"bundles/dungeon", {}}, files, error);
        DeleteNodes({root});
    }
    if (ok && options.bulkAssets > 0)
    {
        SerializedWriteSession session;
        BundleWriter writer(session, "bundles/bulk", Options());
        std::vector<TextAsset*> items;
        for (int i = 0; i < options.bulkAssets; ++i)
        {
            const std::string name = "item" + std::to_string(i);
            items.push_back(NewText(name.c_str(), "payload of " + name));
            writer.AddAsset(("Assets/Content/Bulk/" + name + ".txt").c_str(), *items.back(), {items.back()});
        }
        ok = Finish(writer, folder, {"bundles/bulk", {}}, files, error);
        for (TextAsset* item : items)
            Object::DeleteObject(item);
    }
    if (!ok)
        files.clear();
    return files;
}
