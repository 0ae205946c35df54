// Script objects made from code (by class, by name, by "new") and assets unloaded from script code.
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

void BridgeTests::DataScript::OnEnable()
{
    ++enables;
}

void BridgeTests::DataScript::OnDisable()
{
    ++disables;
}

namespace
{
using BridgeTests::DataScript;
using ScriptObjectServices = ScriptTest;

MonoBehaviour* EngineObjectOf(Korlex::Object* instance)
{
    return static_cast<MonoBehaviour*>(ScriptingObjectGetNativePtr(instance));
}

TEST_F(ScriptObjectServices, ScriptObjectsAreMadeByClassByNameAndByNew)
{
    auto* byClass = static_cast<DataScript*>(CreateScriptableObjectFromType(DataScript::StaticClass()));
    ASSERT_NE(byClass, nullptr);
    MonoBehaviour* engine = EngineObjectOf(byClass);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(engine->GetScriptType(), kScriptCacheScriptableObject);
    EXPECT_TRUE(engine->IsAwake());
    EXPECT_EQ(byClass->enables, 1) << "a script object is enabled when it wakes";
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr), nullptr);

    LogCapture log(LogCapture::kCaptureConsole);
    MonoScript* asset = CreateMonoScriptForClass(DataScript::StaticClass());
    MonoScript* behaviourAsset = CreateMonoScriptForClass(BridgeTests::FieldScript::StaticClass());
    auto* byName = static_cast<DataScript*>(CreateScriptableObjectByName("BridgeTests.DataScript"));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(EngineObjectOf(byName)->GetScript(), asset);
    EXPECT_EQ(log.Size(), 0u) << log.Messages();

    struct Case
    {
        const char* name;
        const char* message;
    };
    const Case refused[] = {
        {"Nothing", "Instance of Nothing couldn't be created because there is no script with that name."},
        {"FieldScript", "Instance of FieldScript couldn't be created. The the script class needs to derive "
                        "from ScriptableObject."},
    };
    for (const Case& entry : refused)
    {
        EXPECT_EQ(CreateScriptableObjectByName(entry.name), nullptr);
        EXPECT_TRUE(log.Has(entry.message)) << entry.name;
    }

    // "new": the managed constructor binds the object to an engine object of its own, with a warning.
    log.Clear();
    Korlex::Object* made = ScriptingObjectNew(DataScript::StaticClass());
    Korlex::Exception* exception = nullptr;
    ScriptingObjectInit(made, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(EngineObjectOf(made), nullptr);
    EXPECT_EQ(EngineObjectOf(made)->GetInstance(), made);
    EXPECT_EQ(
        log.Count("BridgeTests.DataScript must be instantiated using the ScriptableObject.CreateInstance "
                  "method instead of new DataScript."),
        1);
    // A bound object is left alone.
    CreateScriptableObjectForManagedInstance(made);
    EXPECT_EQ(log.Size(), 1u);

    for (Korlex::Object* instance :
         {static_cast<Korlex::Object*>(byClass), static_cast<Korlex::Object*>(byName), made})
        DestroyObjectImmediate(EngineObjectOf(instance));
    DestroyObjectImmediate(asset);
    DestroyObjectImmediate(behaviourAsset);
}

TEST_F(ScriptObjectServices, OnlyLoadedAssetsAreUnloaded)
{
    LogCapture log(LogCapture::kCaptureConsole);
    GameObject* gameObject = NewGameObject("Scene object");
    ScriptingUnloadAsset(gameObject);
    EXPECT_TRUE(log.Has("UnloadAsset can only be used on assets;"));
    gameObject->SetIsPersistent(true);
    ScriptingUnloadAsset(gameObject);
    EXPECT_TRUE(
        log.Has("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                "Components or AssetBundles"));
    gameObject->SetIsPersistent(false);
    ScriptingUnloadAsset(nullptr);

    auto* data = static_cast<DataScript*>(CreateScriptableObjectFromType(DataScript::StaticClass()));
    ASSERT_NE(data, nullptr);
    MonoBehaviour* engine = EngineObjectOf(data);
    const int id = engine->GetInstanceID();
    engine->SetIsPersistent(true);
    ScriptingUnloadAsset(engine);
    EXPECT_EQ(Object::IDToPointer(id), nullptr) << "a script object loaded from a file is unloaded";
    EXPECT_EQ(data->disables, 1) << "after its disable message";
}
} // namespace
