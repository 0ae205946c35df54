// Coroutines of script components: what each yield waits for, coroutines waiting for coroutines, and the
// ways to stop them (by name, by enumerator, all, by deactivation, from inside a step).
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"

namespace
{
std::vector<std::string> gSteps;
// Runs inside every step: (label, step index).
std::function<void(const std::string&, int)> gStepHook;

BridgeTests::TestRoutine* MakeRoutine(const char* label, std::initializer_list<Korlex::Object*> values)
{
    auto* routine =
        static_cast<BridgeTests::TestRoutine*>(ScriptingObjectNew(BridgeTests::TestRoutine::StaticClass()));
    routine->label = ScriptingStringNew(label);
    routine->count = static_cast<int32_t>(values.size());
    Korlex::Object** slots[] = {&routine->first, &routine->second, &routine->third};
    int i = 0;
    for (Korlex::Object* value : values)
        *slots[i++] = value;
    return routine;
}

Korlex::Object* WaitSeconds(float seconds)
{
    auto* wait = static_cast<VelmoEngine::WaitForSeconds*>(
        ScriptingObjectNew(VelmoEngine::WaitForSeconds::StaticClass()));
    wait->m_Seconds = seconds;
    return wait;
}
} // namespace

bool BridgeTests::TestRoutine::MoveNext()
{
    const std::string name = ScriptingStringToCoreString(label).c_str();
    const int at = step;
    gSteps.push_back(name + "." + std::to_string(at));
    if (gStepHook)
        gStepHook(name, at);
    if (at >= count)
        return false;
    Korlex::Object* values[] = {first, second, third};
    current = values[at];
    ++step;
    return true;
}

Korlex::Object* BridgeTests::TestRoutine::get_Current()
{
    return current;
}

void BridgeTests::TestRoutine::Reset()
{
    step = 0;
}

Korlex::Object* BridgeTests::CoroutineScript::Start()
{
    return MakeRoutine("S", {nullptr});
}

Korlex::Object* BridgeTests::CoroutineScript::Routine(Korlex::String* name)
{
    return MakeRoutine(ScriptingStringToCoreString(name).c_str(), {nullptr, nullptr, nullptr});
}

namespace
{
using Steps = std::vector<std::string>;

class Coroutines : public ScriptWithDelayedCallsTest
{
  protected:
    void SetUp() override
    {
        ScriptWithDelayedCallsTest::SetUp();
        gSteps.clear();
        gStepHook = nullptr;
        m_GameObject = NewGameObject("G");
        m_Script = AddScript(*m_GameObject, BridgeTests::InvokeScript::StaticClass());
    }

    void TearDown() override
    {
        gStepHook = nullptr;
        ScriptWithDelayedCallsTest::TearDown();
    }

    // One frame at the time: the start-up pass, the updates and the frame's pass.
    void FrameAt(double t)
    {
        m_Clock.Set(t, t, ++m_Frame);
        m_Delayed->Update(kDelayedCallStartup);
        RunBehaviourUpdatePass();
        m_Delayed->Update(kDelayedCallFrame);
        RunBehaviourLateUpdatePass();
    }

    static Steps Take()
    {
        Steps steps;
        steps.swap(gSteps);
        return steps;
    }

    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Script = nullptr;
};

TEST_F(Coroutines, NullWaitsAFrameAndWaitForSecondsWaitsItsTime)
{
    FrameAt(0.0);
    ASSERT_NE(StartCoroutineManaged(*m_Script, MakeRoutine("A", {nullptr, WaitSeconds(0.5f), nullptr})),
              nullptr);
    EXPECT_EQ(Take(), (Steps{"A.0"})) << "the first step runs at once";
    FrameAt(0.0);
    EXPECT_EQ(Take(), (Steps{"A.1"}));
    FrameAt(0.3);
    FrameAt(0.45);
    EXPECT_TRUE(Take().empty());
    FrameAt(0.5);
    EXPECT_EQ(Take(), (Steps{"A.2"}));
    FrameAt(0.55);
    EXPECT_EQ(Take(), (Steps{"A.3"}));
    EXPECT_TRUE(m_Script->GetCoroutines().empty()) << "the ended coroutine is gone";
    FrameAt(0.6);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Coroutines, ACoroutineYieldingAnotherWaitsUntilItHasEnded)
{
    FrameAt(0.0);
    Coroutine* inner = StartCoroutineManaged(*m_Script, MakeRoutine("I", {nullptr, nullptr}));
    ASSERT_NE(inner, nullptr);
    StartCoroutineManaged(*m_Script, MakeRoutine("O", {GetCoroutineWrapper(*inner), nullptr}));
    StartCoroutineManaged(*m_Script, MakeRoutine("N", {MakeRoutine("M", {nullptr}), nullptr}));
    EXPECT_EQ(Take(), (Steps{"I.0", "O.0", "N.0", "M.0"}));
    FrameAt(0.1);
    EXPECT_EQ(Take(), (Steps{"I.1", "M.1", "N.1"})) << "N goes on in the pass in which M ended";
    FrameAt(0.2);
    EXPECT_EQ(Take(), (Steps{"I.2", "O.1", "N.2"}));
    FrameAt(0.3);
    EXPECT_EQ(Take(), (Steps{"O.2"}));
    EXPECT_TRUE(m_Script->GetCoroutines().empty());
}

TEST_F(Coroutines, CoroutinesStopByNameByEnumeratorAllAtOnceAndOnDeactivation)
{
    MonoBehaviour* script = AddScript(*m_GameObject, BridgeTests::CoroutineScript::StaticClass());
    FrameAt(0.0);
    EXPECT_EQ(Take(), (Steps{"S.0"})) << "a Start that is a coroutine runs as one";
    ASSERT_NE(StartCoroutineByName(*script, "Routine", ScriptingStringNew("R")), nullptr);
    Korlex::Object* enumerator = MakeRoutine("E", {nullptr, nullptr});
    StartCoroutineManaged(*script, enumerator);
    StartCoroutineManaged(*script, MakeRoutine("K", {nullptr, nullptr, nullptr}));
    EXPECT_EQ(Take(), (Steps{"R.0", "E.0", "K.0"}));
    EXPECT_EQ(StartCoroutineByName(*script, "NoSuchMethod", nullptr), nullptr);

    StopCoroutineByName(*script, "Routine");
    StopCoroutineViaEnumerator(*script, enumerator);
    StopCoroutineByName(*script, "NotRunning");
    FrameAt(0.1);
    EXPECT_EQ(Take(), (Steps{"S.1", "K.1"}));

    m_GameObject->SetActive(false);
    m_GameObject->SetActive(true);
    FrameAt(0.2);
    EXPECT_TRUE(Take().empty()) << "deactivation stops every coroutine";
    EXPECT_TRUE(script->GetCoroutines().empty());

    StartCoroutineManaged(*script, MakeRoutine("L", {nullptr}));
    StopAllCoroutines(*script);
    FrameAt(0.3);
    EXPECT_EQ(Take(), (Steps{"L.0"}));
}

TEST_F(Coroutines, StoppingOrDestroyingFromInsideAStepEndsItThere)
{
    FrameAt(0.0);
    gStepHook = [this](const std::string& label, int step)
    {
        if (label == "X" && step == 1)
            StopAllCoroutines(*m_Script);
        if (label == "Y" && step == 1)
            DestroyObjectImmediate(m_Script);
    };
    StartCoroutineManaged(*m_Script, MakeRoutine("X", {nullptr, nullptr}));
    FrameAt(0.1);
    FrameAt(0.2);
    EXPECT_EQ(Take(), (Steps{"X.0", "X.1"}));

    StartCoroutineManaged(*m_Script, MakeRoutine("Y", {nullptr, nullptr}));
    StartCoroutineManaged(*m_Script, MakeRoutine("Z", {nullptr, nullptr}));
    FrameAt(0.3);
    FrameAt(0.4);
    EXPECT_EQ(Take(), (Steps{"Y.0", "Z.0", "Y.1"})) << "the component's other coroutines end with it";
}
TEST_F(Coroutines, ScriptsStartAndStopCoroutinesThroughTheirInternalCalls)
{
    MonoBehaviour* script = AddScript(*m_GameObject, BridgeTests::CoroutineScript::StaticClass());
    FrameAt(0.0);
    Take();
    auto* managed = static_cast<VelmoEngine::MonoBehaviour*>(script->GetInstance());
    VelmoEngine::Coroutine* started =
        managed->StartCoroutine_Auto_Internal(MakeRoutine("P", {nullptr, nullptr}));
    ASSERT_NE(started, nullptr);
    ASSERT_NE(managed->StartCoroutine(ScriptingStringNew("Routine"), ScriptingStringNew("Q")), nullptr);
    EXPECT_EQ(Take(), (Steps{"P.0", "Q.0"}));
    managed->StopCoroutine_Auto(started);
    managed->StopCoroutine(ScriptingStringNew("Routine"));
    FrameAt(0.1);
    EXPECT_EQ(Take(), (Steps{"S.1"}));

    // A stopped coroutine's handle has no record left; a null enumerator is refused before anything else.
    auto call = [managed](const char* name, Korlex::Object* argument)
    {
        const ScriptingMethod* method =
            ScriptingClassFindMethod(VelmoEngine::MonoBehaviour::StaticClass(), name, 1, 0);
        void* arguments[] = {argument};
        Korlex::Exception* exception = nullptr;
        Korlex::InvokeMethod(method, managed, arguments, &exception);
        return exception != nullptr
                   ? std::string(ScriptingStringToCoreString(exception->GetMessage()).c_str())
                   : std::string("none");
    };
    EXPECT_EQ(call("StopCoroutine_Auto", started), "(null)");
    EXPECT_EQ(call("StartCoroutine_Auto_Internal", nullptr), "(null)");
    managed->StartCoroutine_Auto_Internal(MakeRoutine("T", {nullptr}));
    managed->StopAllCoroutines();
    DestroyObjectImmediate(script);
    EXPECT_EQ(call("StartCoroutine_Auto_Internal", nullptr), "(null)") << "checked before the destroyed self";
    EXPECT_EQ(Take(), (Steps{"T.0"}));
}
} // namespace
