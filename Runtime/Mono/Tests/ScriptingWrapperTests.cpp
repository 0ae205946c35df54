// Script wrappers of engine objects: one wrapper per object, of the nearest managed class, bound with a
// strong handle; a destroyed object's wrapper is cut loose and compares equal to null; weak and strong
// holders; thread attachment.
#include <gtest/gtest.h>
#include <thread>
#include "Managed/VelmoEngine/ObjectRef.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/ManagedObjectHandle.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/BridgeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

// A concrete behaviour for the behaviour's internal calls.
class TestBridgeBehaviour : public Behaviour
{
    VELMO_DECLARE_OBJECT(TestBridgeBehaviour, Behaviour)
  public:
    TestBridgeBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // The fixture's component helper names every component it adds.
    const char* label = "";

  protected:
    // Not in any behaviour manager's list: no update runs here.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

VELMO_DEFINE_OBJECT_RECORD(TestBridgeBehaviour);

namespace
{
using VelmoEngine::ObjectRef;

constexpr int32_t kClassIDTestBridgeBehaviour = 955001;

void RegisterBridgeTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<TestBridgeBehaviour>(registry, TypeOf<Behaviour>(), "TestBridgeBehaviour",
                                           kClassIDTestBridgeBehaviour);
}

const bool gBridgeTestRegistration = AddObjectModelTestRegistration(RegisterBridgeTestClasses, nullptr);

using ScriptingWrappers = ManagedGameObjectTest;

TEST_F(ScriptingWrappers, AnObjectHasOneWrapperOfTheNearestManagedClass)
{
    GameObject* gameObject = NewGameObject("Player");
    Korlex::Object* wrapper = GetOrCreateScriptingWrapper(gameObject);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetClass(), VelmoEngine::GameObject::StaticClass());
    EXPECT_EQ(GetOrCreateScriptingWrapper(gameObject), wrapper);
    EXPECT_EQ(ScriptingObjectGetNativePtr(wrapper), gameObject);
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), gameObject->GetInstanceID());
    EXPECT_EQ(gameObject->GetManagedHandle().kind, kManagedHandleStrong);
    EXPECT_EQ(ScriptingWrapperForInstanceID(gameObject->GetInstanceID()), wrapper);
    EXPECT_EQ(ScriptingWrapperForInstanceID(0), nullptr);
    EXPECT_EQ(GetOrCreateScriptingWrapper(nullptr), nullptr);

    // A Transform has no managed class of its own here: its wrapper is a Component.
    Korlex::Object* transform = GetOrCreateScriptingWrapper(TransformOf(*gameObject));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetClass(), VelmoEngine::Component::StaticClass());
    auto* component = static_cast<VelmoEngine::Component*>(transform);
    EXPECT_EQ(component->get_gameObject(), wrapper);
    EXPECT_EQ(ScriptingStringToCoreString(static_cast<VelmoEngine::Object*>(wrapper)->get_name()), "Player");
}

TEST_F(ScriptingWrappers, EngineTypesAreBoundToTheirOwnOrTheirNearestBasesManagedClass)
{
    struct Case
    {
        const RuntimeTypeRecord* type;
        Korlex::Class* klass;
    };
    const Case cases[] = {
        {TypeOf<GameObject>(), VelmoEngine::GameObject::StaticClass()},
        {TypeOf<Component>(), VelmoEngine::Component::StaticClass()},
        {TypeOf<Behaviour>(), VelmoEngine::Behaviour::StaticClass()},
        {TypeOf<MonoBehaviour>(), VelmoEngine::MonoBehaviour::StaticClass()},
        {GetTypeRegistry().FindTypeByName("TestBridgeBehaviour"), VelmoEngine::Behaviour::StaticClass()},
        {TypeOf<MonoScript>(), nullptr},
        {TypeOf<Object>(), nullptr},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.type->className);
        EXPECT_EQ(GetScriptingClassForType(entry.type), entry.klass);
        if (entry.klass != nullptr && entry.klass->name == std::string_view(entry.type->className))
        {
            EXPECT_EQ(GetEngineTypeForScriptingClass(entry.klass), entry.type);
        }
    }
    EXPECT_EQ(FindModuleClass("GameObject", "Core"), VelmoEngine::GameObject::StaticClass());
    EXPECT_EQ(FindModuleClass("GameObject", "Physics"), nullptr) << "a module assembly that is not there";
    EXPECT_EQ(FindModuleClass("NoSuchClass", "Core"), nullptr);
}

TEST_F(ScriptingWrappers, BehavioursAndGameObjectsAnswerThroughTheirInternalCalls)
{
    GameObject* parent = NewGameObject("Parent");
    GameObject* child = NewGameObject("Child");
    SetParent(*child, parent);
    auto* behaviour = static_cast<VelmoEngine::Behaviour*>(
        GetOrCreateScriptingWrapper(AddComponent<TestBridgeBehaviour>(*child, "behaviour")));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetClass(), VelmoEngine::Behaviour::StaticClass());
    auto* parentWrapper = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(parent));
    auto* childWrapper = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(child));

    EXPECT_TRUE(behaviour->get_enabled());
    EXPECT_TRUE(behaviour->get_isActiveAndEnabled());
    behaviour->set_enabled(false);
    EXPECT_FALSE(behaviour->get_isActiveAndEnabled());
    behaviour->set_enabled(true);

    parentWrapper->SetActive(false);
    EXPECT_TRUE(childWrapper->get_activeSelf());
    EXPECT_FALSE(childWrapper->get_activeInHierarchy());
    EXPECT_FALSE(behaviour->get_isActiveAndEnabled());
    EXPECT_TRUE(behaviour->get_enabled());
    parentWrapper->SetActive(true);
    EXPECT_TRUE(behaviour->get_isActiveAndEnabled());

    childWrapper->set_name(ScriptingStringNew("Renamed"));
    EXPECT_STREQ(child->GetName(), "Renamed");
    EXPECT_EQ(ScriptingStringToCoreString(childWrapper->ToString()), "Renamed (VelmoEngine.GameObject)");
    EXPECT_EQ(ScriptingStringToCoreString(behaviour->ToString()),
              "Renamed (VelmoEngine.TestBridgeBehaviour)");
}

TEST_F(ScriptingWrappers, DestroyDisablesAtOnceAndDestroysAtTheNextPass)
{
    ManualDelayedCallTimeSource clock;
    DelayedCallManager::SetTimeSource(&clock);
    clock.Set(0.0, 0.0, 1);
    auto* manager = static_cast<DelayedCallManager*>(Object::CreateObjectOfType(
        TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0, kMemManager, kCreateObjectDefault));
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotDelayedCallManager, manager));

    GameObject* parent = NewGameObject("Parent");
    GameObject* child = NewGameObject("Child");
    GameObject* grandChild = NewGameObject("GrandChild");
    SetParent(*child, parent);
    SetParent(*grandChild, child);
    TestBridgeBehaviour* onParent = AddComponent<TestBridgeBehaviour>(*parent, "parent");
    TestBridgeBehaviour* onChild = AddComponent<TestBridgeBehaviour>(*child, "child");
    TestBridgeBehaviour* onGrandChild = AddComponent<TestBridgeBehaviour>(*grandChild, "grandchild");
    auto* wrapper = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(parent));

    VelmoEngine::Object::Destroy(wrapper, 0.0f);
    VelmoEngine::Object::Destroy(nullptr, 0.0f);
    EXPECT_FALSE(onParent->GetEnabled());
    EXPECT_FALSE(onChild->GetEnabled()) << "direct children's behaviours are disabled at once";
    EXPECT_TRUE(onGrandChild->GetEnabled()) << "one level only";
    EXPECT_TRUE(VelmoEngine::Object::IsNativeObjectAlive(wrapper)) << "destroyed at the next pass";

    clock.Set(0.1, 0.1, 2);
    manager->Update(kDelayedCallFrame);
    EXPECT_FALSE(VelmoEngine::Object::IsNativeObjectAlive(wrapper));

    GameManagerTable::SetManager(kManagerSlotDelayedCallManager, nullptr);
    Object::DeleteObject(manager);
    DelayedCallManager::SetTimeSource(nullptr);
}

TEST_F(ScriptingWrappers, AnEarlierWrapperWinsTheBinding)
{
    GameObject* gameObject = NewGameObject("Bound");
    Korlex::Object* first = GetOrCreateScriptingWrapper(gameObject);
    Korlex::Object* late = ScriptingObjectNew(VelmoEngine::GameObject::StaticClass());
    EXPECT_EQ(ConnectScriptingWrapper(late, gameObject), first);
    EXPECT_EQ(ScriptingObjectGetNativePtr(late), nullptr);
}

TEST_F(ScriptingWrappers, ADestroyedObjectsWrapperComparesEqualToNull)
{
    GameObject* gameObject = NewGameObject("Doomed");
    auto* wrapper = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(gameObject));
    ObjectRef<VelmoEngine::GameObject> reference(wrapper);
    ObjectRef<VelmoEngine::GameObject> other(
        static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingWrapper(NewGameObject("Other"))));
    EXPECT_TRUE(reference);
    EXPECT_FALSE(reference == nullptr);
    EXPECT_FALSE(reference == other);
    EXPECT_TRUE(wrapper->get_activeSelf());

    DestroyObjectImmediate(gameObject);
    EXPECT_EQ(ScriptingObjectGetNativePtr(wrapper), nullptr);
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), 0);
    EXPECT_FALSE(reference);
    EXPECT_TRUE(reference == nullptr);
    EXPECT_TRUE(ObjectRef<VelmoEngine::GameObject>(nullptr) == reference);
    EXPECT_FALSE(reference == other);
    EXPECT_EQ(reference.Get(), wrapper) << "the managed object itself lives on";

    // Internal calls on it raise NullReferenceException into the managed caller.
    Korlex::Exception* exception = Korlex::CatchManaged([&] { wrapper->get_activeSelf(); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass(), &Korlex::gNullReferenceExceptionClass);
    EXPECT_EQ(wrapper->GetInstanceID(), 0);
    EXPECT_EQ(ScriptingStringToCoreString(wrapper->ToString()), "null");
}

TEST_F(ScriptingWrappers, TheManagedConstructorMakesAndBindsTheEngineObject)
{
    Korlex::Object* wrapper = ScriptingObjectNew(VelmoEngine::GameObject::StaticClass());
    Korlex::String* name = ScriptingStringNew("Spawned");
    void* args[] = {name};
    Korlex::Exception* exception = nullptr;
    const Korlex::MethodInfo* ctor =
        ScriptingClassFindMethod(VelmoEngine::GameObject::StaticClass(), ".ctor", 1, 0);
    Korlex::InvokeMethod(ctor, wrapper, args, &exception);
    ASSERT_EQ(exception, nullptr);
    auto* native = static_cast<GameObject*>(ScriptingObjectGetNativePtr(wrapper));
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->GetName(), "Spawned");
    EXPECT_EQ(GetOrCreateScriptingWrapper(native), wrapper);
    DestroyObjectImmediate(native);
}

TEST_F(ScriptingWrappers, HoldersKeepStrongTargetsAndLoseCollectedWeakOnes)
{
    ManagedObjectHandle empty;
    empty.Acquire(nullptr, kManagedHandleWeak);
    EXPECT_EQ(empty.handle, -1);
    empty.Release();

    ManagedObjectHandle strong;
    ManagedObjectHandle weak;
    ManagedObjectHandle weakKept;
    {
        // Made on another attached thread so that no copy of the pointers stays on this stack.
        std::thread maker(
            [&]
            {
                ManagedThreadAttachScope attach;
                strong.AcquireStrong(ScriptingObjectNew(VelmoEngine::GameObject::StaticClass()));
                weak.Acquire(ScriptingObjectNew(VelmoEngine::GameObject::StaticClass()), kManagedHandleWeak);
                weakKept.Acquire(strong.GetTarget(), kManagedHandleWeak);
            });
        maker.join();
    }
    ScriptingGCCollect();
    EXPECT_NE(strong.GetTarget(), nullptr);
    EXPECT_EQ(weakKept.GetTarget(), strong.GetTarget());
    if (Korlex::CollectorEnabled())
    {
        EXPECT_EQ(weak.GetTarget(), nullptr);
    }
    strong.Release();
    weak.Release();
    weakKept.Release();
    EXPECT_EQ(strong.handle, -1);
}

// A class whose static constructor throws, and one whose instance constructor throws.
void ThrowingStaticConstructor()
{
    Korlex::RaiseException(&Korlex::gInvalidOperationExceptionClass, "static set-up failed");
}
Korlex::Object* ThrowingConstructor(const Korlex::MethodInfo*, Korlex::Object*, void* const*)
{
    Korlex::RaiseException(&Korlex::gArgumentExceptionClass, "constructor failed");
}
Korlex::Class gBrokenStatics{.name = "BrokenStatics",
                             .nameSpace = "BridgeTests",
                             .parent = &Korlex::gObjectClass,
                             .cctor = &ThrowingStaticConstructor};
extern Korlex::Class gThrowingWrapper;
const Korlex::MethodInfo kThrowingCtor[] = {
    {.name = ".ctor", .declaringClass = &gThrowingWrapper, .invoker = &ThrowingConstructor}};
Korlex::Class gThrowingWrapper{.name = "ThrowingWrapper",
                               .nameSpace = "BridgeTests",
                               .parent = VelmoEngine::GameObject::StaticClass(),
                               .instanceSize = sizeof(VelmoEngine::GameObject),
                               .methods = kThrowingCtor};

TEST_F(ScriptingWrappers, CreationFailuresComeBackAsNullOrInTheSlot)
{
    EXPECT_EQ(ScriptingObjectNew(&gBrokenStatics), nullptr);
    EXPECT_EQ(ScriptingObjectNewAndConnect(&gBrokenStatics, NewGameObject("Unbound")), nullptr);

    GameObject* gameObject = NewGameObject("Constructed");
    Korlex::Exception* exception = nullptr;
    Korlex::Object* wrapper = ScriptingObjectNewConnectAndInit(&gThrowingWrapper, gameObject, &exception);
    ASSERT_NE(wrapper, nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass(), &Korlex::gArgumentExceptionClass);
    EXPECT_EQ(GetOrCreateScriptingWrapper(gameObject), wrapper) << "bound before its constructor ran";

    LogCapture log;
    ScriptingObjectInitAndLog(wrapper);
    ScriptingObjectInitAndLog(nullptr);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Records()[0].message, "System.ArgumentException: constructor failed");
    EXPECT_EQ(log.Records()[0].instanceID, 0);
}

TEST_F(ScriptingWrappers, ANativeRecordKeepsOneManagedObjectInItsHolder)
{
    int record = 0;
    ManagedObjectHandle holder;
    Korlex::Object* first = GetOrCreateHolderWrapper(holder, VelmoEngine::Object::StaticClass(), &record);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<VelmoEngine::Object*>(first)->GetCachedPtr(), &record);
    EXPECT_EQ(GetOrCreateHolderWrapper(holder, VelmoEngine::Object::StaticClass(), &record), first);
    holder.Release();
    EXPECT_NE(GetOrCreateHolderWrapper(holder, VelmoEngine::Object::StaticClass(), &record), nullptr);
    holder.Release();
}

TEST(ManagedThreadAttach, AWorkerStaysAttachedAndTheMainThreadIsUntouched)
{
    const int before = Korlex::AttachedThreadCount();
    {
        ManagedThreadAttachScope onMain;
        EXPECT_TRUE(Korlex::IsCurrentThreadAttached());
    }
    EXPECT_EQ(Korlex::AttachedThreadCount(), before);
    int whileAttached = 0;
    std::thread worker(
        [&whileAttached]
        {
            EXPECT_FALSE(Korlex::IsCurrentThreadAttached());
            {
                ManagedThreadAttachScope outer;
                ManagedThreadAttachScope inner;
                whileAttached = Korlex::AttachedThreadCount();
            }
            EXPECT_TRUE(Korlex::IsCurrentThreadAttached());
        });
    worker.join();
    EXPECT_EQ(whileAttached, before + 1) << "attached once";
    // The worker was detached on its way out.
    EXPECT_EQ(Korlex::AttachedThreadCount(), before);
}
} // namespace
