// Script methods called by name: the cached lookup, argument conversion, SendMessage and Invoke.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BridgeTestScripts/BridgeTestScripts.gen.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
std::vector<std::string> gCalls;

void Called(Korlex::Object* self, const std::string& what)
{
    auto* behaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetNativePtr(self));
    gCalls.push_back((behaviour != nullptr ? std::string(behaviour->GetName()) : "?") + "." + what);
}
} // namespace

void BridgeTests::InvokeScript::Ping()
{
    Called(this, "Ping");
}
void BridgeTests::InvokeScript::TakeFloat(float value)
{
    Called(this, FormatString("TakeFloat(%g)", value).c_str());
}
void BridgeTests::InvokeScript::TakeInt(int32_t value)
{
    Called(this, FormatString("TakeInt(%d)", value).c_str());
}
void BridgeTests::InvokeScript::TakeText(Korlex::String* value)
{
    Called(this, "TakeText(" + std::string(ScriptingStringToCoreString(value).c_str()) + ")");
}
void BridgeTests::InvokeScript::Pair(int32_t, int32_t)
{
    Called(this, "Pair");
}
void BridgeTests::InvokeScript::OndxkdajHbJT()
{
    Called(this, "OndxkdajHbJT");
}
void BridgeTests::InvokeScript::OnBGxlwitXKg()
{
    Called(this, "OnBGxlwitXKg");
}
void BridgeTests::InvokeScript::DestroyOwner()
{
    Called(this, "DestroyOwner");
    auto* behaviour = static_cast<::MonoBehaviour*>(ScriptingObjectGetNativePtr(this));
    DestroyObjectImmediate(&behaviour->GetGameObject());
}

namespace
{
using BridgeTests::InvokeScript;
using Calls = std::vector<std::string>;

class ScriptMessages : public ScriptWithDelayedCallsTest
{
  protected:
    void SetUp() override
    {
        ScriptWithDelayedCallsTest::SetUp();
        gCalls.clear();
    }

    void TearDown() override { ScriptWithDelayedCallsTest::TearDown(); }

    static Calls Take()
    {
        Calls calls;
        calls.swap(gCalls);
        return calls;
    }

    // Time moves to t seconds; the frame's delayed-call pass runs.
    void PassAt(double t)
    {
        m_Clock.Set(t, t, ++m_Frame);
        m_Delayed->Update(kDelayedCallFrame);
    }
};

TEST_F(ScriptMessages, NamesSharingOneHashFindTheirOwnMethods)
{
    ASSERT_EQ(ScriptMethodNameHash("OndxkdajHbJT"), ScriptMethodNameHash("OnBGxlwitXKg"));
    ClearScriptMethodLookupCache();
    const ScriptingMethod* first = FindMethodCached(InvokeScript::StaticClass(), "OndxkdajHbJT");
    const ScriptingMethod* second = FindMethodCached(InvokeScript::StaticClass(), "OnBGxlwitXKg");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->name, "OndxkdajHbJT");
    EXPECT_STREQ(second->name, "OnBGxlwitXKg");
    EXPECT_EQ(FindMethodCached(InvokeScript::StaticClass(), "OndxkdajHbJT"), first);
    EXPECT_EQ(FindMethodCached(InvokeScript::StaticClass(), "Missing"), nullptr);
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 3u) << "the miss is remembered as well";
    EXPECT_EQ(FindMethodCached(InvokeScript::StaticClass(), "Missing"), nullptr);
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 3u);

    GameObject* gameObject = NewGameObject("H");
    AddScript(*gameObject, InvokeScript::StaticClass());
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "OnBGxlwitXKg", nullptr));
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "OndxkdajHbJT", nullptr));
    EXPECT_EQ(Take(), (Calls{"H.OnBGxlwitXKg", "H.OndxkdajHbJT"}));
}

TEST_F(ScriptMessages, SendMessageConvertsItsArgumentOrSaysWhyNot)
{
    GameObject* gameObject = NewGameObject("S");
    AddScript(*gameObject, InvokeScript::StaticClass());
    AddScript(*gameObject, InvokeScript::StaticClass());
    LogCapture log;
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "TakeFloat", Korlex::Box<int32_t>(3)));
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "TakeInt", Korlex::Box<float>(2.9f)));
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "TakeInt", Korlex::Box<double>(-2.9)));
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "TakeText", ScriptingStringNew("hi")));
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "Ping", Korlex::Box<int32_t>(1)))
        << "a surplus argument is dropped";
    EXPECT_EQ(Take(),
              (Calls{"S.TakeFloat(3)", "S.TakeFloat(3)", "S.TakeInt(2)", "S.TakeInt(2)", "S.TakeInt(-2)",
                     "S.TakeInt(-2)", "S.TakeText(hi)", "S.TakeText(hi)", "S.Ping", "S.Ping"}));

    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "Pair", Korlex::Box<int32_t>(1)));
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "TakeInt", nullptr));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(
        log.Count(
            "Failed to call function Pair of class InvokeScript\nCalling function Pair with 1 parameter "
            "but the function requires 2."),
        2);
    EXPECT_EQ(
        log.Count("Failed to call function TakeInt of class InvokeScript\nCalling function TakeInt with no "
                  "parameters but the function requires 1."),
        2);
    EXPECT_FALSE(ScriptingSendMessage(*gameObject, "NoSuchMethod", nullptr));

    gameObject->SetActive(false);
    EXPECT_FALSE(ScriptingSendMessage(*gameObject, "Ping", nullptr))
        << "an inactive game object receives nothing";
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScriptMessages, DeliveryStopsWhenAReceiverDestroysTheGameObject)
{
    GameObject* parent = NewGameObject("P");
    GameObject* child = NewGameObject("C");
    SetParent(*child, parent);
    AddScript(*parent, InvokeScript::StaticClass());
    AddScript(*child, InvokeScript::StaticClass());
    AddScript(*child, InvokeScript::StaticClass());
    EXPECT_TRUE(ScriptingBroadcastMessage(*parent, "Ping", nullptr));
    EXPECT_EQ(Take(), (Calls{"P.Ping", "C.Ping", "C.Ping"}));
    EXPECT_TRUE(ScriptingSendMessageUpwards(*child, "Ping", nullptr));
    EXPECT_EQ(Take(), (Calls{"C.Ping", "C.Ping", "P.Ping"}));

    const int childID = child->GetInstanceID();
    EXPECT_TRUE(ScriptingSendMessage(*child, "DestroyOwner", nullptr));
    EXPECT_EQ(Take(), (Calls{"C.DestroyOwner"})) << "the second script is not called";
    EXPECT_EQ(Object::IDToPointer(childID), nullptr);
}

TEST_F(ScriptMessages, InvokeCallsByNameOnTimeAndRepeatsOnItsRhythm)
{
    GameObject* gameObject = NewGameObject("I");
    MonoBehaviour* script = AddScript(*gameObject, InvokeScript::StaticClass());
    PassAt(0.0);
    EXPECT_FALSE(MonoBehaviourInvokeDelayed(*script, "Ping", 1.0f, 0.00001f));
    EXPECT_FALSE(MonoBehaviourInvokeDelayed(*script, "Ping", 1.0f, -1.0f));
    ASSERT_TRUE(MonoBehaviourInvokeDelayed(*script, "Ping", 1.0f, 0.0f));
    ASSERT_TRUE(MonoBehaviourInvokeDelayed(*script, "OndxkdajHbJT", 0.5f, 1.0f));
    ASSERT_TRUE(MonoBehaviourInvokeDelayed(*script, "Missing", 0.5f, 0.0f));
    EXPECT_TRUE(MonoBehaviourIsInvoking(*script, "Ping"));
    EXPECT_FALSE(MonoBehaviourIsInvoking(*script, "OnBGxlwitXKg"));

    PassAt(0.4);
    EXPECT_TRUE(Take().empty());
    PassAt(0.6);
    EXPECT_EQ(Take(), (Calls{"I.OndxkdajHbJT"})) << "a missing method is skipped silently";
    PassAt(1.0);
    EXPECT_EQ(Take(), (Calls{"I.Ping"}));
    script->SetEnabled(false);
    PassAt(1.55);
    EXPECT_EQ(Take(), (Calls{"I.OndxkdajHbJT"}))
        << "due at 1.5: the rhythm keeps to the first due time; disabled "
           "behaviours are invoked too";
    EXPECT_FALSE(MonoBehaviourIsInvoking(*script, "Ping"));
    MonoBehaviourCancelInvoke(*script, "OndxkdajHbJT");
    EXPECT_FALSE(MonoBehaviourIsInvokingAny(*script));
    PassAt(3.0);
    EXPECT_TRUE(Take().empty());

    ASSERT_TRUE(MonoBehaviourInvokeDelayed(*script, "Ping", 0.0f, 0.5f));
    ASSERT_TRUE(MonoBehaviourInvokeDelayed(*script, "OnBGxlwitXKg", 0.0f, 0.5f));
    MonoBehaviourCancelAllInvokes(*script);
    PassAt(4.0);
    EXPECT_TRUE(Take().empty());
}
TEST_F(ScriptMessages, ScriptsInvokeThroughTheirInternalCalls)
{
    GameObject* gameObject = NewGameObject("J");
    MonoBehaviour* script = AddScript(*gameObject, InvokeScript::StaticClass());
    auto* managed = static_cast<VelmoEngine::MonoBehaviour*>(script->GetInstance());
    PassAt(0.0);
    managed->InvokeRepeating(ScriptingStringNew("Ping"), 0.5f, 0.5f);
    managed->Invoke(ScriptingStringNew("OnBGxlwitXKg"), 0.2f);
    EXPECT_TRUE(managed->IsInvoking(ScriptingStringNew("Ping")));
    EXPECT_TRUE(VelmoEngine::MonoBehaviour::Internal_IsInvokingAll(managed));
    PassAt(0.5);
    EXPECT_EQ(Take(), (Calls{"J.OnBGxlwitXKg", "J.Ping"}));
    // Cancelling by name leaves the other names' calls.
    managed->Invoke(ScriptingStringNew("OnBGxlwitXKg"), 0.1f);
    managed->CancelInvoke(ScriptingStringNew("OnBGxlwitXKg"));
    EXPECT_FALSE(managed->IsInvoking(ScriptingStringNew("OnBGxlwitXKg")));
    EXPECT_TRUE(managed->IsInvoking(ScriptingStringNew("Ping")));
    managed->Internal_CancelInvokeAll();
    EXPECT_FALSE(VelmoEngine::MonoBehaviour::Internal_IsInvokingAll(managed));
    PassAt(1.0);
    EXPECT_TRUE(Take().empty());

    // A bad repeat rate raises into the managed caller.
    Korlex::Exception* exception = nullptr;
    const ScriptingMethod* invokeRepeating =
        ScriptingClassFindMethod(VelmoEngine::MonoBehaviour::StaticClass(), "InvokeRepeating", 3, 0);
    ASSERT_NE(invokeRepeating, nullptr);
    Korlex::String* name = ScriptingStringNew("Ping");
    float time = 1.0f;
    float rate = -1.0f;
    void* arguments[] = {name, &time, &rate};
    Korlex::InvokeMethod(invokeRepeating, managed, arguments, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ScriptingStringToCoreString(exception->GetMessage()),
              "Invoke repeat rate has to be larger than 0.00001F)");
    EXPECT_FALSE(VelmoEngine::MonoBehaviour::Internal_IsInvokingAll(managed));
}
} // namespace
