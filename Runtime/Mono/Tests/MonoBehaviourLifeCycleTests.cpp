// The script component's life cycle on the behaviour managers and the delayed-call manager, with script
// classes whose methods record what they receive (and may act from inside each message).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
std::vector<std::string> gScriptJournal;
// Runs inside every recorded message: (the component, the message's name).
std::function<void(MonoBehaviour&, const std::string&)> gScriptHook;

void Record(Korlex::Object* self, const char* message)
{
    auto* behaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetNativePtr(self));
    if (behaviour == nullptr)
        return;
    gScriptJournal.push_back(std::string(behaviour->GetName()) + "." + message);
    if (gScriptHook)
        gScriptHook(*behaviour, message);
}
} // namespace

void BridgeTests::LifeCycleScript::Awake()
{
    Record(this, "Awake");
}
void BridgeTests::LifeCycleScript::OnEnable()
{
    Record(this, "OnEnable");
}
void BridgeTests::LifeCycleScript::Start()
{
    Record(this, "Start");
}
void BridgeTests::LifeCycleScript::Update()
{
    Record(this, "Update");
}
void BridgeTests::LifeCycleScript::FixedUpdate()
{
    Record(this, "FixedUpdate");
}
void BridgeTests::LifeCycleScript::LateUpdate()
{
    Record(this, "LateUpdate");
}
void BridgeTests::LifeCycleScript::OnDisable()
{
    Record(this, "OnDisable");
}
void BridgeTests::LifeCycleScript::OnDestroy()
{
    Record(this, "OnDestroy");
}
void BridgeTests::StartOnlyScript::Awake()
{
    Record(this, "Awake");
}
void BridgeTests::StartOnlyScript::Start()
{
    Record(this, "Start");
}
void BridgeTests::StartOnlyScript::Main()
{
    Record(this, "Main");
}
void BridgeTests::SignatureScript::Update(int32_t)
{
    Record(this, "Update(int)");
}
void BridgeTests::SignatureScript::LateUpdate()
{
    Record(this, "Signature.LateUpdate");
}
void BridgeTests::SignatureScript::Reset()
{
}
void BridgeTests::MessageScript::OnBecameVisible()
{
    Record(this, "OnBecameVisible");
}
void BridgeTests::MessageScript::OnBecameInvisible(int32_t)
{
    Record(this, "OnBecameInvisible");
}
void BridgeTests::MessageScript::OnParticleCollision(VelmoEngine::GameObject* other)
{
    auto* gameObject = static_cast<GameObject*>(ScriptingObjectGetNativePtr(other));
    Record(this, ("OnParticleCollision(" +
                  std::string(gameObject != nullptr ? gameObject->GetName() : "null") + ")")
                     .c_str());
}

namespace
{
using Journal = std::vector<std::string>;

class MonoBehaviourLifeCycle : public ScriptWithDelayedCallsTest
{
  protected:
    void SetUp() override
    {
        ScriptWithDelayedCallsTest::SetUp();
        gScriptJournal.clear();
        gScriptHook = nullptr;
    }

    void TearDown() override
    {
        gScriptHook = nullptr;
        ScriptWithDelayedCallsTest::TearDown();
    }

    // One frame in the player loop's order: the start-up delayed pass, fixed update, update, the frame's
    // delayed pass, late update.
    void Frame()
    {
        ++m_Frame;
        m_Clock.Set(m_Frame * 0.02, m_Frame * 0.02, m_Frame);
        m_Delayed->Update(kDelayedCallStartup);
        RunBehaviourFixedUpdatePass();
        RunBehaviourUpdatePass();
        m_Delayed->Update(kDelayedCallFrame);
        RunBehaviourLateUpdatePass();
    }

    static Journal Take()
    {
        Journal journal;
        journal.swap(gScriptJournal);
        return journal;
    }
};

TEST_F(MonoBehaviourLifeCycle, EnabledScriptAwakesEnablesStartsOnceAndUpdatesEveryFrame)
{
    GameObject* gameObject = NewGameObject("A");
    MonoBehaviour* script = AddScript(*gameObject, BridgeTests::LifeCycleScript::StaticClass());
    EXPECT_EQ(Take(), (Journal{"A.Awake", "A.OnEnable"}));

    Frame();
    EXPECT_EQ(Take(), (Journal{"A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
    Frame();
    EXPECT_EQ(Take(), (Journal{"A.FixedUpdate", "A.Update", "A.LateUpdate"}));

    script->SetEnabled(false);
    Frame();
    script->SetEnabled(true);
    EXPECT_EQ(Take(), (Journal{"A.OnDisable", "A.OnEnable"})) << "no calls while disabled, no second Start";
    Frame();
    EXPECT_EQ(Take(), (Journal{"A.FixedUpdate", "A.Update", "A.LateUpdate"}));

    gameObject->SetActive(false);
    gameObject->SetActive(true);
    EXPECT_EQ(Take(), (Journal{"A.OnDisable", "A.OnEnable"}));

    DestroyObjectImmediate(script);
    EXPECT_EQ(Take(), (Journal{"A.OnDisable", "A.OnDestroy"}));
    Frame();
    EXPECT_TRUE(Take().empty());
}

TEST_F(MonoBehaviourLifeCycle, DisabledOrInactiveScriptsWaitForTheirMoment)
{
    GameObject* active = NewGameObject("D");
    MonoBehaviour* disabled = AddScript(*active, BridgeTests::LifeCycleScript::StaticClass(), false);
    EXPECT_EQ(Take(), (Journal{"D.Awake"})) << "a disabled script on an active object awakes only";
    Frame();
    EXPECT_TRUE(Take().empty());
    disabled->SetEnabled(true);
    EXPECT_EQ(Take(), (Journal{"D.OnEnable"}));
    Frame();
    EXPECT_EQ(Take(), (Journal{"D.Start", "D.FixedUpdate", "D.Update", "D.LateUpdate"}));

    GameObject* inactive = NewGameObject("I", false);
    AddScript(*inactive, BridgeTests::LifeCycleScript::StaticClass());
    Frame();
    Take();
    inactive->SetActive(true);
    EXPECT_EQ(Take(), (Journal{"I.Awake", "I.OnEnable"})) << "nothing until the game object becomes active";

    GameObject* neverActive = NewGameObject("N", false);
    MonoBehaviour* sleeper = AddScript(*neverActive, BridgeTests::LifeCycleScript::StaticClass());
    DestroyObjectImmediate(sleeper);
    EXPECT_TRUE(Take().empty()) << "no OnDestroy for a script that never awoke";
}

// What the hook does inside one message, and the messages seen from the adding to the second frame.
struct ActionCase
{
    const char* at;
    const char* action; // "disable", "destroy", "deactivate"
    Journal expected;
};

TEST_F(MonoBehaviourLifeCycle, ActingInsideEachMessageStopsTheRestOfItsSequence)
{
    const ActionCase cases[] = {
        // Awake runs once the script has joined its managers: leaving them runs OnDisable, and OnEnable
        // and Start never come.
        {"Awake", "disable", {"S.Awake", "S.OnDisable"}},
        {"Awake", "destroy", {"S.Awake", "S.OnDisable", "S.OnDestroy"}},
        {"Awake", "deactivate", {"S.Awake", "S.OnDisable"}},
        {"OnEnable", "disable", {"S.Awake", "S.OnEnable", "S.OnDisable"}},
        {"OnEnable", "destroy", {"S.Awake", "S.OnEnable", "S.OnDisable", "S.OnDestroy"}},
        {"Start", "disable", {"S.Awake", "S.OnEnable", "S.Start", "S.OnDisable"}},
        {"Start", "destroy", {"S.Awake", "S.OnEnable", "S.Start", "S.OnDisable", "S.OnDestroy"}},
        {"Start", "deactivate", {"S.Awake", "S.OnEnable", "S.Start", "S.OnDisable"}},
        {"FixedUpdate", "disable", {"S.Awake", "S.OnEnable", "S.Start", "S.FixedUpdate", "S.OnDisable"}},
        {"Update",
         "destroy",
         {"S.Awake", "S.OnEnable", "S.Start", "S.FixedUpdate", "S.Update", "S.OnDisable", "S.OnDestroy"}},
        {"LateUpdate",
         "disable",
         {"S.Awake", "S.OnEnable", "S.Start", "S.FixedUpdate", "S.Update", "S.LateUpdate", "S.OnDisable"}},
    };
    for (const ActionCase& entry : cases)
    {
        SCOPED_TRACE(std::string(entry.action) + " in " + entry.at);
        gScriptJournal.clear();
        bool acted = false;
        gScriptHook = [&](MonoBehaviour& behaviour, const std::string& message)
        {
            if (acted || message != entry.at)
                return;
            acted = true;
            const std::string action = entry.action;
            if (action == "disable")
                behaviour.SetEnabled(false);
            else if (action == "destroy")
                DestroyObjectImmediate(&behaviour);
            else
                behaviour.GetGameObject().SetActive(false);
        };
        GameObject* gameObject = NewGameObject("S");
        AddScript(*gameObject, BridgeTests::LifeCycleScript::StaticClass());
        Frame();
        Frame();
        gScriptHook = nullptr;
        EXPECT_TRUE(acted);
        EXPECT_EQ(Take(), entry.expected);
        DestroyObjectImmediate(gameObject);
        Take();
    }
}

// Acting from inside the Update of a started script, which the managers call straight from their slots:
// scripts A, S, B in that order; S acts in the third frame. The journals hold the Update and life-cycle
// messages of the third and fourth frames.
TEST_F(MonoBehaviourLifeCycle, ActingInsideASteadyUpdateTakesEffectAtOnce)
{
    struct SteadyCase
    {
        const char* action;
        Journal third;
        Journal fourth;
    };
    const SteadyCase cases[] = {
        {"destroy self",
         {"A.Update", "S.Update", "S.OnDisable", "S.OnDestroy", "B.Update"},
         {"A.Update", "B.Update"}},
        {"destroy next", {"A.Update", "S.Update", "B.OnDisable", "B.OnDestroy"}, {"A.Update", "S.Update"}},
        {"disable next", {"A.Update", "S.Update", "B.OnDisable"}, {"A.Update", "S.Update"}},
        {"deactivate self", {"A.Update", "S.Update", "S.OnDisable", "B.Update"}, {"A.Update", "B.Update"}},
        // Off and on again: S joins behind B and is called the long way once more.
        {"re-enable self",
         {"A.Update", "S.Update", "S.OnDisable", "S.OnEnable", "B.Update"},
         {"A.Update", "B.Update", "S.Update"}},
    };
    for (const SteadyCase& entry : cases)
    {
        SCOPED_TRACE(entry.action);
        std::vector<GameObject*> gameObjects;
        std::vector<MonoBehaviour*> scripts;
        for (const char* name : {"A", "S", "B"})
        {
            gameObjects.push_back(NewGameObject(name));
            scripts.push_back(AddScript(*gameObjects.back(), BridgeTests::LifeCycleScript::StaticClass()));
        }
        Frame();
        Frame();
        Take();
        const std::string action = entry.action;
        bool acted = false;
        gScriptHook = [&](MonoBehaviour& behaviour, const std::string& message)
        {
            if (acted || message != "Update" || &behaviour != scripts[1])
                return;
            acted = true;
            if (action == "destroy self")
                DestroyObjectImmediate(&behaviour);
            else if (action == "destroy next")
                DestroyObjectImmediate(scripts[2]);
            else if (action == "disable next")
                scripts[2]->SetEnabled(false);
            else if (action == "deactivate self")
                gameObjects[1]->SetActive(false);
            else
            {
                behaviour.SetEnabled(false);
                behaviour.SetEnabled(true);
            }
        };
        const auto updatesAndLifeCycle = [](const Journal& journal)
        {
            Journal kept;
            for (const std::string& entry : journal)
                if (entry.find("FixedUpdate") == std::string::npos &&
                    entry.find("LateUpdate") == std::string::npos)
                    kept.push_back(entry);
            return kept;
        };
        Frame();
        EXPECT_TRUE(acted);
        EXPECT_EQ(updatesAndLifeCycle(Take()), entry.third);
        Frame();
        EXPECT_EQ(updatesAndLifeCycle(Take()), entry.fourth);
        gScriptHook = nullptr;
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediate(gameObject);
        Take();
    }
}

// The call count takes in the calls the managers make straight from their slots, also after the script
// left them (disabled, then destroyed).
TEST_F(MonoBehaviourLifeCycle, TheCallCountKeepsTheManagersDirectCalls)
{
    GameObject* gameObject = NewGameObject("C");
    MonoBehaviour* script = AddScript(*gameObject, BridgeTests::LifeCycleScript::StaticClass());
    // Awake and OnEnable.
    EXPECT_EQ(script->GetScriptCallCount(), 2u);
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    // Start and five frames of the three phases.
    EXPECT_EQ(script->GetScriptCallCount(), 18u);
    script->SetEnabled(false);
    EXPECT_EQ(script->GetScriptCallCount(), 19u) << "OnDisable";
    Frame();
    EXPECT_EQ(script->GetScriptCallCount(), 19u);
    script->SetEnabled(true);
    Frame();
    Frame();
    // OnEnable and two frames.
    EXPECT_EQ(script->GetScriptCallCount(), 26u);
    Take();
}

TEST_F(MonoBehaviourLifeCycle, AnAwakeThatThrowsDisablesTheScriptAtOnce)
{
    gScriptHook = [](MonoBehaviour&, const std::string& message)
    {
        if (message == "Awake")
            RaiseInvalidOperationException("refusing to wake");
    };
    LogCapture log;
    GameObject* gameObject = NewGameObject("T");
    MonoBehaviour* script = AddScript(*gameObject, BridgeTests::LifeCycleScript::StaticClass());
    gScriptHook = nullptr;
    Frame();
    EXPECT_EQ(Take(), (Journal{"T.Awake", "T.OnDisable"})) << "no OnEnable, no Start, no updates";
    EXPECT_FALSE(script->GetEnabled());
    EXPECT_TRUE(log.Has("refusing to wake", kLogModeException) || log.Count("refusing to wake") == 1);
}

TEST_F(MonoBehaviourLifeCycle, AnUpdateThatThrowsIsLoggedEachFrameWithItsFrameAndTheRestRunOn)
{
    // The first update of a script takes the full checks, the later ones the steady state: both log the
    // exception once, with the script's Update in its trace, and leave no frame behind.
    gScriptHook = [](MonoBehaviour& behaviour, const std::string& message)
    {
        if (message == "Update" && std::string(behaviour.GetName()) == "E")
            RaiseInvalidOperationException("refusing to update");
    };
    GameObject* throwing = NewGameObject("E");
    MonoBehaviour* script = AddScript(*throwing, BridgeTests::LifeCycleScript::StaticClass());
    AddScript(*NewGameObject("F"), BridgeTests::LifeCycleScript::StaticClass());
    Take();
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        LogCapture log;
        Frame();
        const Journal journal = Take();
        EXPECT_NE(std::find(journal.begin(), journal.end(), "F.Update"), journal.end());
        EXPECT_NE(std::find(journal.begin(), journal.end(), "E.LateUpdate"), journal.end());
        ASSERT_EQ(log.Count("refusing to update"), 1);
        for (const CapturedLogRecord& record : log.Records())
            if (record.message.find("refusing to update") != std::string::npos)
            {
                EXPECT_NE(record.fullStackTrace.find("at BridgeTests.LifeCycleScript.Update ()"),
                          std::string::npos)
                    << record.fullStackTrace;
            }
        EXPECT_EQ(Korlex::CaptureStackTrace(), "");
    }
    EXPECT_TRUE(script->GetEnabled()) << "an update that throws does not disable its script";
    // Awake, OnEnable, Start, and three frames of the three phases.
    EXPECT_EQ(script->GetScriptCallCount(), 12u);
}

TEST_F(MonoBehaviourLifeCycle, RebindingAStartedScriptCallsTheNewClassesMethodsOnly)
{
    GameObject* gameObject = NewGameObject("R");
    MonoBehaviour* script = AddScript(*gameObject, BridgeTests::LifeCycleScript::StaticClass());
    Frame();
    Frame();
    EXPECT_EQ(Take().back(), "R.LateUpdate");
    // SignatureScript (derived from LifeCycleScript) hides Update behind one that takes a parameter, so it
    // has no update method: the old class's Update must not be called on the new instance.
    script->SetScriptClass(BridgeTests::SignatureScript::StaticClass());
    Take();
    Frame();
    Frame();
    EXPECT_EQ(Take(), (Journal{"R.FixedUpdate", "R.Signature.LateUpdate", "R.FixedUpdate",
                               "R.Signature.LateUpdate"}));
    script->SetScriptClass(BridgeTests::LifeCycleScript::StaticClass());
    Take();
    Frame();
    const Journal journal = Take();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "R.Update"), journal.end());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "R.Signature.LateUpdate"), 0);
}

TEST_F(MonoBehaviourLifeCycle, TheDelayedStartRunsMainThenStartOnceAndIsCancelledByDisabling)
{
    GameObject* gameObject = NewGameObject("P");
    MonoBehaviour* script = AddScript(*gameObject, BridgeTests::StartOnlyScript::StaticClass());
    EXPECT_EQ(Take(), (Journal{"P.Awake"}));
    script->SetEnabled(false);
    Frame();
    EXPECT_TRUE(Take().empty()) << "disabling cancelled the pending start";
    EXPECT_FALSE(script->IsStarted());

    script->SetEnabled(true);
    Frame();
    EXPECT_EQ(Take(), (Journal{"P.Main", "P.Start"}));
    script->SetEnabled(false);
    script->SetEnabled(true);
    Frame();
    EXPECT_TRUE(Take().empty()) << "Start runs once";
}

TEST_F(MonoBehaviourLifeCycle, TheMethodCacheTakesTheMostDerivedUsableMethodOnce)
{
    LogCapture log;
    GameObject* gameObject = NewGameObject("M");
    MonoBehaviour* first = AddScript(*gameObject, BridgeTests::SignatureScript::StaticClass());
    MonoBehaviour* second = AddScript(*gameObject, BridgeTests::SignatureScript::StaticClass());
    ASSERT_EQ(first->GetScriptCache(), second->GetScriptCache()) << "one cache per class";
    EXPECT_EQ(first->GetScriptType(), kScriptCacheMonoBehaviour);
    EXPECT_EQ(first->GetMethod(kScriptMethodUpdate), nullptr) << "the derived Update takes a parameter";
    EXPECT_EQ(log.Count("Script error (SignatureScript): Update() can not take parameters."), 1);
    ASSERT_NE(first->GetMethod(kScriptMethodLateUpdate), nullptr);
    EXPECT_EQ(first->GetMethod(kScriptMethodLateUpdate)->declaringClass,
              BridgeTests::SignatureScript::StaticClass());
    EXPECT_NE(first->GetMethod(kScriptMethodStart), nullptr) << "a plain Start fills both of its slots";
    EXPECT_NE(first->GetMethod(kScriptMethodCoroutineStart), nullptr);

    const size_t cachesWithScripts = GetScriptCacheCount();
    DestroyObjectImmediate(first);
    EXPECT_EQ(GetScriptCacheCount(), cachesWithScripts);
    DestroyObjectImmediate(second);
    EXPECT_EQ(GetScriptCacheCount(), cachesWithScripts - 1) << "the last user's release frees the cache";
}

TEST_F(MonoBehaviourLifeCycle, ScriptsReceiveEngineMessagesThroughTheirMethods)
{
    LogCapture log;
    GameObject* gameObject = NewGameObject("G");
    GameObject* other = NewGameObject("Other");
    MonoBehaviour* script = AddScript(*gameObject, BridgeTests::MessageScript::StaticClass());
    EXPECT_EQ(log.Count("Script error: OnBecameInvisible\nThe message may not have any parameters."), 1);

    gameObject->SendMessageToComponents(kOnBecameVisible);
    MessageData data;
    data.SetPointer(other, TypeOf<GameObject>());
    gameObject->SendMessageToComponents(kOnParticleCollision, data);
    gameObject->SendMessageToComponents(kOnBecameInvisible);
    EXPECT_EQ(Take(), (Journal{"G.OnBecameVisible", "G.OnParticleCollision(Other)"}));

    script->SetEnabled(false);
    gameObject->SendMessageToComponents(kOnBecameVisible);
    EXPECT_EQ(Take(), (Journal{"G.OnBecameVisible"}))
        << "delivered to disabled scripts unless the message says so";
}

TEST_F(MonoBehaviourLifeCycle, AddingByClassBindsTheScriptAndDestroyingTwiceIsRefused)
{
    GameObject* gameObject = NewGameObject("C");
    core::string error;
    Component* added = ::AddComponent(*gameObject, TypeOf<MonoBehaviour>(),
                                      BridgeTests::LifeCycleScript::StaticClass(), &error);
    ASSERT_NE(added, nullptr) << error.c_str();
    auto* script = static_cast<MonoBehaviour*>(added);
    EXPECT_EQ(script->GetScriptClass(), BridgeTests::LifeCycleScript::StaticClass());
    EXPECT_EQ(Take(), (Journal{"C.Awake", "C.OnEnable"}));

    LogCapture log;
    gScriptHook = [](MonoBehaviour& behaviour, const std::string& message)
    {
        if (message == "OnDestroy")
            DestroyObjectImmediate(&behaviour);
    };
    DestroyObjectImmediate(script);
    gScriptHook = nullptr;
    EXPECT_EQ(Take(), (Journal{"C.OnDisable", "C.OnDestroy"}));
    EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                        "OnDisable or OnDestroy."),
              1);
}

TEST_F(MonoBehaviourLifeCycle, UnusableClassesGetNoInstanceAndSayWhy)
{
    MonoScriptCache* cache = BuildMonoScriptCache(VelmoEngine::Behaviour::StaticClass(), 0, 0);
    EXPECT_EQ(cache->scriptType, kScriptCacheNeitherBase);
    EXPECT_TRUE(cache->methods.empty());
    cache->Release();
    cache = BuildMonoScriptCache(nullptr, 0, 0);
    EXPECT_EQ(cache->scriptType, kScriptCacheNoClass);
    cache->Release();
    EXPECT_EQ(FormatScriptTypeError(kScriptCacheNeitherBase, "Game.Thing"),
              "The class named 'Game.Thing' is not derived from MonoBehaviour or ScriptableObject!");
    EXPECT_EQ(FormatScriptTypeError(kScriptCacheAbstract, ""),
              "The class named 'Unknown' is abstract. The script class can't be abstract!");

    LogCapture log;
    GameObject* gameObject = NewGameObject("U");
    MonoBehaviour* script = AddScript(*gameObject, VelmoEngine::Behaviour::StaticClass());
    EXPECT_EQ(script->GetInstance(), nullptr);
    EXPECT_EQ(log.Count("is not derived from MonoBehaviour or ScriptableObject!"), 1);
    Frame();
    EXPECT_TRUE(Take().empty());
}
} // namespace
