// Script assets naming their class, and the script component's stored form with its script's fields.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Platform/Korlex/Corlib.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"

namespace
{
using BridgeTests::FieldScript;

class ScriptAssets : public ScriptTest
{
  protected:
    template <class T> static T& FieldAt(Korlex::Object* instance, const char* name)
    {
        const ScriptingField* field = ScriptingClassGetField(instance->GetClass(), name);
        EXPECT_NE(field, nullptr) << name;
        return *reinterpret_cast<T*>(reinterpret_cast<char*>(instance) + field->offset);
    }
};

TEST(DeclaredScriptFields, TheWritersFieldTextIsCheckedBeforeUse)
{
    struct Case
    {
        const char* text;
        bool valid;
        DeclaredScriptField::Kind kind;
        double number;
        const char* value;
    };
    const Case cases[] = {
        {"speed:float:45.5", true, DeclaredScriptField::kFloat, 45.5, ""},
        {"count:int:-7", true, DeclaredScriptField::kInt, -7.0, ""},
        {"on:bool:true", true, DeclaredScriptField::kBool, 1.0, ""},
        {"label:string:a:b c", true, DeclaredScriptField::kString, 0.0, "a:b c"},
        {"label:string:", true, DeclaredScriptField::kString, 0.0, ""},
        {"count:int:2147483648", false, DeclaredScriptField::kInt, 0.0, ""},
        {"count:int:12x", false, DeclaredScriptField::kInt, 0.0, ""},
        {"speed:float:nan", false, DeclaredScriptField::kFloat, 0.0, ""},
        {"on:bool:yes", false, DeclaredScriptField::kBool, 0.0, ""},
        {"speed:vector:1", false, DeclaredScriptField::kInt, 0.0, ""},
        {"speed:float", false, DeclaredScriptField::kInt, 0.0, ""},
        {":int:1", false, DeclaredScriptField::kInt, 0.0, ""},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.text);
        DeclaredScriptField field;
        core::string error;
        ASSERT_EQ(ParseDeclaredScriptField(entry.text, field, error), entry.valid) << error.c_str();
        if (!entry.valid)
        {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(field.kind, entry.kind);
        EXPECT_EQ(field.number, entry.number);
        EXPECT_EQ(field.text, entry.value);
    }
}

TEST_F(ScriptAssets, AScriptNamesItsClassAndIsFoundByClassAndByName)
{
    MonoScript* script = CreateMonoScriptForClass(FieldScript::StaticClass());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "FieldScript");
    EXPECT_EQ(script->GetNameSpace(), "BridgeTests");
    EXPECT_EQ(script->GetAssemblyName(), "BridgeTestScripts.dll");
    EXPECT_EQ(script->GetScriptFullClassName(), "BridgeTests.FieldScript");
    EXPECT_EQ(script->GetScriptClass(), FieldScript::StaticClass());
    EXPECT_EQ(script->GetScriptType(), kScriptCacheMonoBehaviour);

    EXPECT_EQ(FindMonoScriptForClass(FieldScript::StaticClass()), script);
    EXPECT_EQ(FindMonoScriptForClass(BridgeTests::LifeCycleScript::StaticClass()), nullptr);
    EXPECT_EQ(FindMonoScriptByName("FieldScript"), script);
    EXPECT_EQ(FindMonoScriptByName("BridgeTests.FieldScript"), script);
    EXPECT_EQ(FindMonoScriptByName("Other.FieldScript"), nullptr);
    EXPECT_EQ(FindMonoScriptByName(nullptr), nullptr);

    // A script whose class is not there gets a cache without class.
    auto* missing = NewTestObject<MonoScript>();
    missing->Init("Gone", "Gone", "Nowhere", "BridgeTestScripts.dll", false);
    missing->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(missing->GetScriptClass(), nullptr);
    EXPECT_EQ(missing->GetScriptType(), kScriptCacheNoClass);

    const int id = script->GetInstanceID();
    DestroyObjectImmediate(script);
    DestroyObjectImmediate(missing);
    for (int listed : GetScriptList())
        EXPECT_NE(listed, id);
}

TEST_F(ScriptAssets, AScriptComponentStoresItsScriptAndTheSerializableFields)
{
    MonoScript* script = CreateMonoScriptForClass(FieldScript::StaticClass());
    auto* source = NewTestObject<MonoBehaviour>();
    source->SetScript(script->GetInstanceID());
    Korlex::Object* instance = source->GetInstance();
    ASSERT_NE(instance, nullptr);
    FieldAt<float>(instance, "speed") = 90.5f;
    FieldAt<int32_t>(instance, "count") = -7;
    FieldAt<Korlex::String*>(instance, "label") = ScriptingStringNew("spinner \xC3\xA9");
    FieldAt<bool>(instance, "flag") = true;
    FieldAt<int64_t>(instance, "total") = int64_t{1} << 40;
    FieldAt<int32_t>(instance, "hidden") = 11;
    FieldAt<double>(instance, "kept") = 0.125;
    FieldAt<int32_t>(instance, "skipped") = 12;
    Korlex::Array* scores = ScriptingArrayNew(&Korlex::gInt32Class, 3);
    for (int i = 0; i < 3; ++i)
        *static_cast<int32_t*>(ScriptingArrayElementAddress(scores, i, 4)) = (i + 1) * -100;
    FieldAt<Korlex::Array*>(instance, "scores") = scores;
    Korlex::Array* directions = ScriptingArrayNew(&Korlex::gStringClass, 2);
    ScriptingArraySetString(directions, 0, ScriptingStringNew("north"));
    ScriptingArraySetString(directions, 1, ScriptingStringNew(""));
    FieldAt<Korlex::Array*>(instance, "names") = directions;

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    std::vector<std::string> names;
    for (const TypeTreeNode& node : tree.GetNodes())
        if (node.depth == 1)
            names.push_back(tree.GetName(node));
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name", "speed",
                                               "count", "label", "flag", "total", "kept", "target", "buddy",
                                               "scores", "names"}));

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    EXPECT_EQ(copy->GetScript(), script);
    Korlex::Object* copied = copy->GetInstance();
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, instance);
    EXPECT_EQ(copied->GetClass(), FieldScript::StaticClass());
    EXPECT_EQ(FieldAt<float>(copied, "speed"), 90.5f);
    EXPECT_EQ(FieldAt<int32_t>(copied, "count"), -7);
    EXPECT_EQ(ScriptingStringToCoreString(FieldAt<Korlex::String*>(copied, "label")), "spinner \xC3\xA9");
    EXPECT_TRUE(FieldAt<bool>(copied, "flag"));
    EXPECT_EQ(FieldAt<int64_t>(copied, "total"), int64_t{1} << 40);
    EXPECT_EQ(FieldAt<double>(copied, "kept"), 0.125);
    EXPECT_EQ(FieldAt<int32_t>(copied, "hidden"), 0) << "private fields without SerializeField stay out";
    EXPECT_EQ(FieldAt<int32_t>(copied, "skipped"), 0) << "non-serialized fields stay out";
    Korlex::Array* copiedScores = FieldAt<Korlex::Array*>(copied, "scores");
    ASSERT_NE(copiedScores, nullptr);
    ASSERT_NE(copiedScores, scores);
    ASSERT_EQ(ScriptingArrayLength(copiedScores), 3);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingArrayElementAddress(copiedScores, 2, 4)), -300);
    Korlex::Array* copiedNames = FieldAt<Korlex::Array*>(copied, "names");
    ASSERT_NE(copiedNames, nullptr);
    ASSERT_EQ(ScriptingArrayLength(copiedNames), 2);
    EXPECT_EQ(ScriptingStringToCoreString(ScriptingArrayGetString(copiedNames, 0)), "north");
    EXPECT_EQ(ScriptingStringToCoreString(ScriptingArrayGetString(copiedNames, 1)), "");

    DestroyObjectImmediate(copy);
    DestroyObjectImmediate(source);
    DestroyObjectImmediate(script);
}

TEST_F(ScriptAssets, ReferencesToEngineObjectsAndScriptsAreStoredAsObjectReferences)
{
    MonoScript* script = CreateMonoScriptForClass(FieldScript::StaticClass());
    GameObject* gameObject = NewGameObject("Referenced");
    auto* other = NewTestObject<MonoBehaviour>();
    other->SetScript(script->GetInstanceID());
    gameObject->AddComponentInternal(other);
    auto* source = NewTestObject<MonoBehaviour>();
    source->SetScript(script->GetInstanceID());
    FieldAt<Korlex::Object*>(source->GetInstance(), "target") = GetOrCreateScriptingWrapper(gameObject);
    FieldAt<Korlex::Object*>(source->GetInstance(), "buddy") = other->GetInstance();

    auto* copy = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *copy));
    EXPECT_EQ(FieldAt<Korlex::Object*>(copy->GetInstance(), "target"),
              GetOrCreateScriptingWrapper(gameObject));
    EXPECT_EQ(FieldAt<Korlex::Object*>(copy->GetInstance(), "buddy"), other->GetInstance())
        << "a script component is referenced through its instance";

    // A reference to an object that is gone reads as null.
    DestroyObjectImmediate(gameObject);
    auto* later = NewTestObject<MonoBehaviour>();
    ASSERT_TRUE(CopySerialized(*source, *later));
    EXPECT_EQ(FieldAt<Korlex::Object*>(later->GetInstance(), "target"), nullptr);
    EXPECT_EQ(FieldAt<Korlex::Object*>(later->GetInstance(), "buddy"), nullptr);

    DestroyObjectImmediate(later);
    DestroyObjectImmediate(copy);
    DestroyObjectImmediate(source);
    DestroyObjectImmediate(script);
}

TEST_F(ScriptAssets, UnloadingKeepsAnObjectThatOnlyAScriptFieldReferences)
{
    MonoScript* script = CreateMonoScriptForClass(FieldScript::StaticClass());
    script->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    GameObject* gameObject = NewGameObject("Holder");
    auto* holder = NewTestObject<MonoBehaviour>();
    holder->SetScript(script->GetInstanceID());
    gameObject->AddComponentInternal(holder);
    // Two free-standing script objects: one held by the component's field, one held by nothing.
    auto* kept = NewTestObject<MonoBehaviour>();
    kept->SetScript(script->GetInstanceID());
    auto* dropped = NewTestObject<MonoBehaviour>();
    dropped->SetScript(script->GetInstanceID());
    FieldAt<Korlex::Object*>(holder->GetInstance(), "buddy") = kept->GetInstance();
    const int keptID = kept->GetInstanceID();
    const int droppedID = dropped->GetInstanceID();

    GenericSlowGarbageCollector(false).Run();
    EXPECT_EQ(Object::IDToPointer(keptID), kept);
    EXPECT_EQ(Object::IDToPointer(droppedID), nullptr);

    DestroyObjectImmediate(kept);
    DestroyObjectImmediate(gameObject);
    DestroyObjectImmediate(script);
}

TEST_F(ScriptAssets, StoredFieldsReadByNameSurviveRetypedMissingAndRemovedFields)
{
    MonoScript* script = CreateMonoScriptForClass(FieldScript::StaticClass());
    // Written as the data writer writes it: declared fields, one stored as another kind, one the class
    // no longer has, one of the class missing.
    auto* stored = NewTestObject<MonoBehaviour>();
    std::vector<DeclaredScriptField> fields(4);
    const char* texts[] = {"speed:int:7", "gone:int:5", "label:string:kept", "flag:bool:true"};
    for (size_t i = 0; i < fields.size(); ++i)
    {
        core::string error;
        ASSERT_TRUE(ParseDeclaredScriptField(texts[i], fields[i], error)) << error.c_str();
    }
    stored->SetScriptForWriting(script, fields);
    TypeTree tree;
    GenerateTypeTree(*stored, tree);
    dynamic_array<uint8_t> written;
    ASSERT_TRUE(WriteObjectToBytes(*stored, written));
    const std::vector<uint8_t> bytes(written.begin(), written.end());

    auto* loaded = NewTestObject<MonoBehaviour>();
    transfer_test::BlockSource source(bytes, 8);
    SafeReadTransfer transfer(0, kMemTempAlloc);
    transfer.SetCacheReader(source.GetReader(), 0, bytes.size(), tree);
    loaded->TransferSafeRead(transfer);
    EXPECT_FALSE(transfer.HasFailed());
    EXPECT_EQ(transfer.End(), bytes.size());

    EXPECT_EQ(loaded->GetScript(), script);
    Korlex::Object* instance = loaded->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(FieldAt<float>(instance, "speed"), 7.0f) << "an int stored for a float field is converted";
    EXPECT_EQ(ScriptingStringToCoreString(FieldAt<Korlex::String*>(instance, "label")), "kept");
    EXPECT_TRUE(FieldAt<bool>(instance, "flag"));
    EXPECT_EQ(FieldAt<int32_t>(instance, "count"), 0) << "a field not stored keeps its default";

    DestroyObjectImmediate(loaded);
    DestroyObjectImmediate(stored);
    DestroyObjectImmediate(script);
}
} // namespace
