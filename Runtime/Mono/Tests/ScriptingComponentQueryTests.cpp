// Components found by managed class: engine classes, script classes (with their subclasses) and
// interfaces, on one game object, down through the children and up through the parents.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"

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
} // namespace
