#include "Runtime/AssetBundles/Tests/BundleTestSupport.h"
#include <fstream>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/BackgroundWorker.h"

#include "Runtime/Serialize/TransferFunctions.h"

VELMO_DEFINE_OBJECT_RECORD(StreamedTestAsset);

template <class TransferFunction> void StreamedTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(sound, "m_Resource");
    transfer.Transfer(pixels, "m_StreamData");
}
VELMO_IMPLEMENT_OBJECT_SERIALIZE(StreamedTestAsset)

namespace
{
void RegisterBundleTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<StreamedTestAsset>(registry, TypeOf<NamedObject>(), "StreamedTestAsset", 921001);
}
const bool gBundleTestClassesAdded = AddObjectModelTestRegistration(&RegisterBundleTestClasses, nullptr);
} // namespace

const std::string kScriptBytes("local hero = {}\0binary\xff\x00tail", 27);

void BundleTest::SetUpTestSuite()
{
    CreateBackgroundWorker();
}

void BundleTest::TearDownTestSuite()
{
    DestroyBackgroundWorker();
}

std::string BundleTest::WriteBundle(const BundleSpec& spec)
{
    BundleWriteOptions options;
    options.archive.blockCompression = {spec.compression};
    options.archive.blockSize = spec.blockSize;
    options.archive.prefix = spec.prefix;
    options.keepNameCase = spec.keepNameCase;
    BundleWriter writer(m_Session, spec.name.c_str(), options);

    TextAsset* script = NewTestObject<TextAsset>();
    script->SetName("Script.lua");
    script->SetScript(kScriptBytes.data(), kScriptBytes.size());
    TextAsset* notes = NewTestObject<TextAsset>();
    notes->SetName("Notes");
    notes->SetScript("notes", 5);
    Transform* hero = NewTransform("Hero", nullptr, true, false);
    Transform* hand = NewTransform("Hand", hero, true, false);
    SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
    behaviour->target = hand;
    behaviour->others = {PPtr<Object>(script)};
    hero->GetGameObject().AddComponentInternal(behaviour);
    writer.AddAsset("Assets/Data/Script.lua.bytes", *script, {script});
    writer.AddAsset("Assets/Data/Notes.txt", *notes, {notes});
    writer.AddAsset("Assets/Prefabs/Hero.prefab", hero->GetGameObject(),
                    {&hero->GetGameObject(), hero, behaviour, &hand->GetGameObject(), hand});
    writer.SetMainAsset(hero->GetGameObject());

    Transform* sceneRoot = nullptr;
    if (spec.scene)
    {
        sceneRoot = NewTransform("dungeon-root", nullptr, true, false);
        SerializeTestBehaviour* user = NewTestObject<SerializeTestBehaviour>();
        user->others = {PPtr<Object>(script)};
        sceneRoot->GetGameObject().AddComponentInternal(user);
        writer.AddScene("Assets/Scenes/Dungeon.velmo", {&sceneRoot->GetGameObject(), sceneRoot, user});
    }

    lastBytes.clear();
    EXPECT_TRUE(writer.Write(lastBytes));
    const std::string path = Path((spec.name.substr(spec.name.rfind('/') + 1) + ".bundle").c_str());
    WriteBytes(path, lastBytes);
    lastCrc = writer.GetDataCrc();

    DestroyHierarchy(hero);
    if (sceneRoot != nullptr)
        DestroyHierarchy(sceneRoot);
    Object::DeleteObject(script);
    Object::DeleteObject(notes);
    return path;
}
