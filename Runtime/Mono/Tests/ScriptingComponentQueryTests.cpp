// Components found by managed class: engine classes, script classes (with their subclasses) and
// interfaces, on one game object, down through the children and up through the parents.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Platform/Korlex/Corlib.h"

int32_t BridgeTests::QueryScript::Aim()
{
    return 1;
}

namespace
{
using BridgeTests::DerivedQueryScript;
using BridgeTests::IQueryTarget;
using BridgeTests::QueryScript;

class ScriptingComponentQueries : public ScriptTest
{
  protected:
    static std::vector<Component*> Find(GameObject& start, Korlex::Class* klass, bool recursive,
                                        ComponentQueryDirection direction = kComponentQueryDown,
                                        bool includeInactive = true)
    {
        ComponentQuery query;
        query.gameObject = &start;
        query.klass = klass;
        query.recursive = recursive;
        query.direction = direction;
        query.includeInactive = includeInactive;
        dynamic_array<Component*> found;
        ScriptingFindComponents(query, &found);
        return std::vector<Component*>(found.begin(), found.end());
    }
};

TEST_F(ScriptingComponentQueries, EngineScriptAndInterfaceClassesEachFindTheirComponents)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewGameObject("Child");
    GameObject* grandChild = NewGameObject("GrandChild");
    SetParent(*child, root);
    SetParent(*grandChild, child);
    MonoBehaviour* base = AddScript(*root, QueryScript::StaticClass());
    MonoBehaviour* other = AddScript(*root, BridgeTests::LifeCycleScript::StaticClass());
    MonoBehaviour* derived = AddScript(*child, DerivedQueryScript::StaticClass());
    MonoBehaviour* deep = AddScript(*grandChild, QueryScript::StaticClass());

    EXPECT_EQ(Find(*root, QueryScript::StaticClass(), false), (std::vector<Component*>{base}));
    EXPECT_EQ(Find(*root, QueryScript::StaticClass(), true), (std::vector<Component*>{base, derived, deep}))
        << "a script class finds its subclasses, parents before children";
    EXPECT_EQ(Find(*root, DerivedQueryScript::StaticClass(), true), (std::vector<Component*>{derived}));
    EXPECT_EQ(Find(*root, IQueryTarget::StaticClass(), true), (std::vector<Component*>{base, derived, deep}));
    EXPECT_EQ(Find(*root, VelmoEngine::MonoBehaviour::StaticClass(), false),
              (std::vector<Component*>{base, other}));
    EXPECT_EQ(Find(*root, VelmoEngine::Component::StaticClass(), false),
              (std::vector<Component*>{TransformOf(*root), base, other}))
        << "an engine class finds every component of its engine type and subclasses";
    EXPECT_EQ(Find(*grandChild, QueryScript::StaticClass(), true, kComponentQueryUp),
              (std::vector<Component*>{deep, derived, base}));

    child->SetActive(false);
    EXPECT_EQ(Find(*root, IQueryTarget::StaticClass(), true, kComponentQueryDown, false),
              (std::vector<Component*>{base}));

    ComponentQuery single;
    single.gameObject = root;
    single.klass = IQueryTarget::StaticClass();
    single.recursive = true;
    single.single = true;
    EXPECT_EQ(ScriptingGetComponentsOfType(single, true), base->GetInstance());
    single.single = false;
    auto* array = static_cast<Korlex::Array*>(ScriptingGetComponentsOfType(single, true));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(ScriptingArrayLength(array), 3);
    EXPECT_EQ(ScriptingArrayGetObject(array, 1), derived->GetInstance());
    EXPECT_EQ(array->GetClass()->elementClass, IQueryTarget::StaticClass());
}
TEST_F(ScriptingComponentQueries, GameObjectsAnswerGetComponentCallsByManagedType)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewGameObject("Child");
    SetParent(*child, root);
    MonoBehaviour* onChild = AddScript(*child, DerivedQueryScript::StaticClass());
    auto* rootWrapper = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(root));
    auto* childWrapper = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(child));
    auto typeOf = [](Korlex::Class* klass)
    { return static_cast<Korlex::Type*>(ScriptingClassGetSystemType(klass)); };

    EXPECT_EQ(rootWrapper->GetComponent(typeOf(IQueryTarget::StaticClass())), nullptr);
    EXPECT_EQ(childWrapper->GetComponent(typeOf(IQueryTarget::StaticClass())), onChild->GetInstance());
    EXPECT_EQ(rootWrapper->GetComponentInChildren(typeOf(QueryScript::StaticClass()), false),
              onChild->GetInstance());
    EXPECT_EQ(childWrapper->GetComponentInParent(typeOf(VelmoEngine::GameObject::StaticClass())), nullptr)
        << "a game object is no component";
    EXPECT_EQ(childWrapper->GetComponentInParent(typeOf(VelmoEngine::Component::StaticClass())),
              GetOrCreateScriptingWrapper(TransformOf(*child)));

    child->SetActive(false);
    EXPECT_EQ(rootWrapper->GetComponentInChildren(typeOf(QueryScript::StaticClass()), false), nullptr);
    EXPECT_EQ(rootWrapper->GetComponentInChildren(typeOf(QueryScript::StaticClass()), true),
              onChild->GetInstance());

    Korlex::Exception* exception = nullptr;
    const ScriptingMethod* getComponent =
        ScriptingClassFindMethod(VelmoEngine::GameObject::StaticClass(), "GetComponent", 1, 0);
    ASSERT_NE(getComponent, nullptr);
    void* arguments[] = {nullptr};
    Korlex::InvokeMethod(getComponent, rootWrapper, arguments, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ScriptingStringToCoreString(exception->GetMessage()), "Type cannot be null.");
}

TEST_F(ScriptingComponentQueries, ACallersListIsRefilledInPlaceOrGivenANewArray)
{
    GameObject* root = NewGameObject("Root");
    std::vector<MonoBehaviour*> scripts;
    for (int i = 0; i < 3; ++i)
        scripts.push_back(AddScript(*root, QueryScript::StaticClass()));
    auto* list = static_cast<BridgeTests::ComponentList*>(
        ScriptingObjectNew(BridgeTests::ComponentList::StaticClass()));
    ASSERT_NE(list, nullptr);
    Korlex::Array* roomForTen = ScriptingArrayNew(VelmoEngine::Component::StaticClass(), 10);
    for (int i = 0; i < 10; ++i)
        ScriptingArraySetObject(roomForTen, i, GetOrCreateScriptingWrapper(TransformOf(*root)));
    list->_items = roomForTen;
    list->_version = 5;

    ComponentQuery query;
    query.gameObject = root;
    query.klass = QueryScript::StaticClass();
    query.resultList = list;
    EXPECT_EQ(ScriptingGetComponentsOfType(query, false), nullptr);
    EXPECT_EQ(list->_items, roomForTen) << "an array with room is kept";
    EXPECT_EQ(list->_size, 3);
    EXPECT_EQ(list->_version, 6);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ScriptingArrayGetObject(roomForTen, i),
                  i < 3 ? scripts[static_cast<size_t>(i)]->GetInstance() : nullptr)
            << i;

    // More matches than room: a new array of exactly the count.
    list->_items = ScriptingArrayNew(VelmoEngine::Component::StaticClass(), 2);
    EXPECT_EQ(ScriptingGetComponentsOfType(query, false), nullptr);
    ASSERT_NE(list->_items, nullptr);
    EXPECT_EQ(ScriptingArrayLength(list->_items), 3);
    EXPECT_EQ(list->_size, 3);
    EXPECT_EQ(list->_version, 7);

    // An object of another shape is refused, not written over.
    Korlex::Object* notAList = ScriptingObjectNew(VelmoEngine::GameObject::StaticClass());
    query.resultList = notAList;
    Korlex::Exception* exception = Korlex::CatchManaged([&] { ScriptingGetComponentsOfType(query, false); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass(), &Korlex::gArgumentExceptionClass);
}

TEST_F(ScriptingComponentQueries, ComponentsAreFoundByEngineTypeNameAndByScriptName)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* derived = AddScript(*holder, DerivedQueryScript::StaticClass());
    MonoScript* script = CreateMonoScriptForClass(QueryScript::StaticClass());
    ASSERT_NE(script, nullptr);
    struct Case
    {
        const char* name;
        Korlex::Object* expected;
    };
    const Case cases[] = {
        {"Transform", GetOrCreateScriptingWrapper(TransformOf(*holder))},
        {"QueryScript", derived->GetInstance()}, // a script asset's class, found through its subclass
        {"BridgeTests.QueryScript", derived->GetInstance()},
        {"DerivedQueryScript", derived->GetInstance()}, // no script asset: the game object's own scripts
        {"Other.QueryScript", nullptr},
        {"NoSuchThing", nullptr},
        {"", nullptr},
        {"GameObject", nullptr}, // an engine type that is no component
    };
    for (const Case& entry : cases)
        EXPECT_EQ(ScriptingGetComponentByName(*holder, entry.name), entry.expected) << entry.name;
    EXPECT_EQ(ScriptingGetComponentByName(*holder, nullptr), nullptr);
    DestroyObjectImmediate(script);
}

TEST_F(ScriptingComponentQueries, ObjectsOfATypeAreFoundInTheSceneOrEverywhere)
{
    GameObject* active = NewGameObject("Active");
    GameObject* inactive = NewGameObject("Inactive");
    MonoBehaviour* seen = AddScript(*active, QueryScript::StaticClass());
    MonoBehaviour* hidden = AddScript(*inactive, DerivedQueryScript::StaticClass());
    inactive->SetActive(false);

    auto instances = [](ScriptingArray* array)
    {
        std::vector<Korlex::Object*> result;
        for (int i = 0; array != nullptr && i < ScriptingArrayLength(array); ++i)
            result.push_back(ScriptingArrayGetObject(array, i));
        return result;
    };
    ScriptingArray* inScene = ScriptingFindObjectsOfType(QueryScript::StaticClass(), kFindObjectsInScene);
    ASSERT_NE(inScene, nullptr);
    EXPECT_EQ(inScene->GetClass()->elementClass, QueryScript::StaticClass());
    EXPECT_EQ(instances(inScene), (std::vector<Korlex::Object*>{seen->GetInstance()}));
    // Everywhere: the hidden one too, in instance-id order.
    std::vector<Korlex::Object*> both = {seen->GetInstance(), hidden->GetInstance()};
    if (hidden->GetInstanceID() < seen->GetInstanceID())
        std::swap(both[0], both[1]);
    EXPECT_EQ(instances(ScriptingFindObjectsOfType(QueryScript::StaticClass(), kFindObjectsEverywhere)),
              both);
    EXPECT_EQ(
        instances(ScriptingFindObjectsOfType(VelmoEngine::GameObject::StaticClass(), kFindObjectsInScene)),
        (std::vector<Korlex::Object*>{GetOrCreateScriptingWrapper(active)}));

    LogCapture log(LogCapture::kCaptureConsole);
    EXPECT_EQ(ScriptingFindObjectsOfType(&Korlex::gStringClass, kFindObjectsInScene), nullptr);
    EXPECT_TRUE(
        log.Has("FindAllObjectsOfType: The type has to be derived from VelmoEngine.Object. Type is String."));
    EXPECT_EQ(ScriptingFindObjectsOfType(nullptr, kFindObjectsInScene), nullptr);
    EXPECT_TRUE(log.Has("FindAllObjectsOfType: Invalid Type"));
}

TEST_F(ScriptingComponentQueries, TheStartingGameObjectIsSearchedEvenWhenInactive)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewGameObject("Child");
    SetParent(*child, root);
    MonoBehaviour* onRoot = AddScript(*root, QueryScript::StaticClass());
    AddScript(*child, QueryScript::StaticClass());
    root->SetActive(false);
    EXPECT_EQ(Find(*root, QueryScript::StaticClass(), true, kComponentQueryDown, false),
              (std::vector<Component*>{onRoot}));
}

TEST_F(ScriptingComponentQueries, GameObjectLayersTagsAndMessagesThroughTheirInternalCalls)
{
    GameObject* holder = NewGameObject("Holder");
    auto* wrapper = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(holder));
    wrapper->set_layer(9);
    EXPECT_EQ(wrapper->get_layer(), 9);
    LogCapture log(LogCapture::kCaptureConsole);
    for (int bad : {32, -1})
    {
        wrapper->set_layer(bad);
        EXPECT_EQ(wrapper->get_layer(), 9) << bad;
    }
    EXPECT_EQ(
        log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 2);
    wrapper->set_isStatic(true);
    EXPECT_FALSE(wrapper->get_isStatic());
    EXPECT_FALSE(wrapper->get_isStaticBatchable());

    // Primitives by their type number; numbers outside 0-5 make nothing.
    VelmoEngine::GameObject* quad = VelmoEngine::GameObject::CreatePrimitive(5);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(ScriptingStringToCoreString(quad->get_name()), "Quad");
    EXPECT_EQ(VelmoEngine::GameObject::CreatePrimitive(6), nullptr);
    EXPECT_EQ(VelmoEngine::GameObject::CreatePrimitive(-1), nullptr);
}
} // namespace
