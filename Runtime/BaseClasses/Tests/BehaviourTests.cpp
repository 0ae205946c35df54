#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/BehaviourSlots.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace BehaviourTestsInternals
{
typedef std::vector<std::string> Journal;

enum : int32_t
{
    kClassIDTestBehaviour = 930001,
};

// A behaviour that uses all three managers (or the ones in phases) with one node each, journals
// "Add(x)", "Remove(x)", "Update(x)", "FixedUpdate(x)" and "LateUpdate(x)", and runs onCall from every
// phase call.
class TestBehaviour : public Behaviour
{
    VELMO_DECLARE_OBJECT(TestBehaviour, Behaviour)
  public:
    enum Phase
    {
        kPhaseUpdate = 1,
        kPhaseFixedUpdate = 2,
        kPhaseLateUpdate = 4,
        kAllPhases = 7,
    };

    TestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void Update() override { Called("Update"); }
    void FixedUpdate() override { Called("FixedUpdate"); }
    void LateUpdate() override { Called("LateUpdate"); }

    void AddToManager() override
    {
        GameObjectTestJournal().push_back("Add(" + label + ")");
        addedFlagSeenByCalls.push_back(IsAdded());
        if (phases & kPhaseUpdate)
            GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
        if (phases & kPhaseFixedUpdate)
            GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
        if (phases & kPhaseLateUpdate)
            GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
    }

    void RemoveFromManager() override
    {
        GameObjectTestJournal().push_back("Remove(" + label + ")");
        addedFlagSeenByCalls.push_back(IsAdded());
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
    }

    BehaviourListNode& GetUpdateNode() { return m_UpdateNode; }

    bool IsListedAnywhere() const
    {
        return m_UpdateNode.IsInList() || m_FixedUpdateNode.IsInList() || m_LateUpdateNode.IsInList();
    }

    std::string label;
    int executionOrder = kDefaultExecutionOrder;
    int phases = kAllPhases;
    std::function<void(TestBehaviour&)> onCall;
    std::vector<bool> addedFlagSeenByCalls;

  private:
    void Called(const char* phase)
    {
        GameObjectTestJournal().push_back(std::string(phase) + "(" + label + ")");
        if (onCall)
            onCall(*this);
    }

    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
};

void RegisterBehaviourTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<TestBehaviour>(registry, TypeOf<Behaviour>(), "TestBehaviour", kClassIDTestBehaviour);
}

const bool gBehaviourTestRegistration = AddObjectModelTestRegistration(RegisterBehaviourTestClasses, nullptr);

class BehaviourTest : public GameObjectTest
{
  protected:
    // A behaviour with the order and phases, attached to the game object (which adds it when the game
    // object is active). Not attached when gameObject is null.
    TestBehaviour* NewBehaviour(GameObject* gameObject, const char* label, int order = kDefaultExecutionOrder,
                                int phases = TestBehaviour::kAllPhases)
    {
        TestBehaviour* behaviour = NewTestObject<TestBehaviour>();
        behaviour->label = label;
        behaviour->executionOrder = order;
        behaviour->phases = phases;
        if (gameObject != nullptr)
            gameObject->AddComponentInternal(behaviour);
        return behaviour;
    }

    // One pass; returns the phase calls it made.
    static Journal RunPass(void (*pass)() = RunBehaviourUpdatePass)
    {
        TakeJournal();
        pass();
        Journal calls;
        for (const std::string& entry : TakeJournal())
            if (entry.find("Update(") != std::string::npos)
                calls.push_back(entry);
        return calls;
    }

    // Deletes the game object and every component it still has (behaviours leave the managers).
    static void DeleteGameObjectAndComponents(GameObject* gameObject)
    {
        while (gameObject->GetComponentCount() > 0)
        {
            Component* component = gameObject->GetComponentAtIndex(gameObject->GetComponentCount() - 1);
            gameObject->RemoveComponentAtIndex(gameObject->GetComponentCount() - 1);
            Object::DeleteObject(component);
        }
        Object::DeleteObject(gameObject);
    }

    // The destruction road of one component: deactivated while its game object is active, taken off the
    // game object's list, deleted.
    static void DestroyComponent(Component* component)
    {
        if (component->IsActive())
            component->Deactivate(kWillDestroySingleComponentDeactivate);
        if (GameObject* gameObject = component->GetGameObjectPtr())
            gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(component));
        Object::DeleteObject(component);
    }
};

// Enabled state and the added state

TEST_F(BehaviourTest, NewBehaviourIsEnabledAndNotAddedAndSwitchesWithoutAGameObjectQuietly)
{
    LogCapture capture;
    TestBehaviour* behaviour = NewBehaviour(nullptr, "b");
    EXPECT_TRUE(behaviour->HasEnabledState());
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAdded());
    EXPECT_EQ(nullptr, behaviour->GetGameObjectPtr());

    behaviour->SetEnabled(false);
    EXPECT_FALSE(behaviour->GetEnabled());
    behaviour->SetEnabled(true);
    behaviour->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_FALSE(behaviour->IsAdded());
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
}

TEST_F(BehaviourTest, AddedExactlyWhileEnabledOnAnActiveGameObject)
{
    // Attaching after a load: added only when enabled and the game object is active in the hierarchy.
    struct Case
    {
        bool enabled;
        bool active;
        bool added;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false},
                          Case{false, false, false}})
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " active " << c.active);
        GameObject* gameObject = NewGameObject("go", c.active);
        TestBehaviour* behaviour = NewBehaviour(nullptr, "b");
        behaviour->SetEnabled(c.enabled);
        // As the loader does: link without attach steps, then the awake of a load.
        gameObject->AppendComponentLink(behaviour);
        TakeJournal();
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(c.added, behaviour->IsAdded());
        EXPECT_EQ(c.added, behaviour->IsListedAnywhere());
        EXPECT_EQ(c.added ? Journal{"Add(b)"} : Journal{}, TakeJournal());
        // A second awake changes nothing.
        behaviour->AwakeFromLoad(kActivateAwakeFromLoad);
        EXPECT_TRUE(TakeJournal().empty());
        EXPECT_EQ(c.enabled, behaviour->GetEnabled());
    }
}

TEST_F(BehaviourTest, SetEnabledAddsAndRemovesOnlyOnChangesAndTheFlagChangesFirst)
{
    GameObject* gameObject = NewGameObject("go");
    TestBehaviour* behaviour = NewBehaviour(gameObject, "b");
    EXPECT_EQ(Journal{"Add(b)"}, TakeJournal());

    behaviour->SetEnabled(true);
    EXPECT_TRUE(TakeJournal().empty());
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(false);
    EXPECT_EQ(Journal{"Remove(b)"}, TakeJournal());
    EXPECT_FALSE(behaviour->IsListedAnywhere());
    behaviour->SetEnabled(true);
    EXPECT_EQ(Journal{"Add(b)"}, TakeJournal());
    EXPECT_TRUE(behaviour->IsListedAnywhere());
    // AddToManager saw the flag already set, RemoveFromManager already cleared.
    EXPECT_EQ((std::vector<bool>{true, false, true}), behaviour->addedFlagSeenByCalls);
}

TEST_F(BehaviourTest, InactiveGameObjectKeepsTheBehaviourOutUntilActivated)
{
    GameObject* gameObject = NewGameObject("go", false);
    TestBehaviour* behaviour = NewBehaviour(gameObject, "b");
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAdded());
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_TRUE(RunPass().empty());

    gameObject->Activate();
    EXPECT_EQ(Journal{"Add(b)"}, TakeJournal());
    EXPECT_EQ(Journal{"Update(b)"}, RunPass());

    gameObject->Deactivate();
    EXPECT_EQ(Journal{"Remove(b)"}, TakeJournal());
    EXPECT_TRUE(RunPass().empty());

    // Disabled while inactive: activation leaves it out.
    behaviour->SetEnabled(false);
    gameObject->Activate();
    EXPECT_FALSE(behaviour->IsAdded());
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(BehaviourTest, ParentActivationAddsAndRemovesTheBehavioursOfDescendants)
{
    GameObject* parent = NewGameObject("parent");
    GameObject* child = NewGameObject("child");
    SetParent(*child, parent);
    NewBehaviour(parent, "p");
    NewBehaviour(child, "c");
    TakeJournal();

    parent->Deactivate();
    EXPECT_EQ((Journal{"Remove(c)", "Remove(p)"}), TakeJournal());
    EXPECT_TRUE(RunPass().empty());
    parent->Activate();
    EXPECT_EQ((Journal{"Add(c)", "Add(p)"}), TakeJournal());
    EXPECT_EQ((Journal{"Update(c)", "Update(p)"}), RunPass());
}

// Passes

TEST_F(BehaviourTest, PassesCallByAscendingOrderAndFirstAddedFirstWithinAnOrder)
{
    GameObject* gameObject = NewGameObject("go");
    NewBehaviour(gameObject, "a", 0);
    NewBehaviour(gameObject, "b", -1);
    NewBehaviour(gameObject, "c", 0);
    NewBehaviour(gameObject, "d", 7);
    NewBehaviour(gameObject, "e", -1);
    NewBehaviour(gameObject, "f", std::numeric_limits<int>::min());
    const Journal expected = {"Update(f)", "Update(b)", "Update(e)", "Update(a)", "Update(c)", "Update(d)"};
    EXPECT_EQ(expected, RunPass());
    EXPECT_EQ(expected, RunPass());
}

TEST_F(BehaviourTest, EachPassMakesItsOwnPhaseCallOnItsOwnMembers)
{
    GameObject* gameObject = NewGameObject("go");
    NewBehaviour(gameObject, "u", 0, TestBehaviour::kPhaseUpdate);
    NewBehaviour(gameObject, "f", 0, TestBehaviour::kPhaseFixedUpdate);
    NewBehaviour(gameObject, "l", 0, TestBehaviour::kPhaseLateUpdate);
    NewBehaviour(gameObject, "all", 0, TestBehaviour::kAllPhases);
    struct Case
    {
        void (*pass)();
        Journal expected;
    };
    const Case cases[] = {
        {RunBehaviourUpdatePass, {"Update(u)", "Update(all)"}},
        {RunBehaviourFixedUpdatePass, {"FixedUpdate(f)", "FixedUpdate(all)"}},
        {RunBehaviourLateUpdatePass, {"LateUpdate(l)", "LateUpdate(all)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, RunPass(c.pass));
}

// During a pass, "actor" (order 0, between "first" and "last") switches off one target: one of the same
// order before or after it, or one of a higher order.
TEST_F(BehaviourTest, BehaviourSwitchedOffDuringThePassIsNotCalledAfterwards)
{
    enum Action
    {
        kDisable,
        kDestroy,
        kDeactivateGameObject,
    };
    struct Case
    {
        Action action;
        const char* target;
        Journal thisPass;
        Journal nextPass;
    };
    const Case cases[] = {
        {kDisable,
         "first",
         {"Update(first)", "Update(actor)", "Update(last)", "Update(higher)"},
         {"Update(actor)", "Update(last)", "Update(higher)"}},
        {kDisable,
         "last",
         {"Update(first)", "Update(actor)", "Update(higher)"},
         {"Update(first)", "Update(actor)", "Update(higher)"}},
        {kDisable,
         "higher",
         {"Update(first)", "Update(actor)", "Update(last)"},
         {"Update(first)", "Update(actor)", "Update(last)"}},
        {kDestroy,
         "first",
         {"Update(first)", "Update(actor)", "Update(last)", "Update(higher)"},
         {"Update(actor)", "Update(last)", "Update(higher)"}},
        {kDestroy,
         "last",
         {"Update(first)", "Update(actor)", "Update(higher)"},
         {"Update(first)", "Update(actor)", "Update(higher)"}},
        {kDestroy,
         "higher",
         {"Update(first)", "Update(actor)", "Update(last)"},
         {"Update(first)", "Update(actor)", "Update(last)"}},
        {kDeactivateGameObject,
         "last",
         {"Update(first)", "Update(actor)", "Update(higher)"},
         {"Update(first)", "Update(actor)", "Update(higher)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " on " << c.target);
        std::map<std::string, GameObject*> gameObjects;
        std::map<std::string, TestBehaviour*> behaviours;
        for (auto [label, order] : {std::pair{"first", 0}, {"actor", 0}, {"last", 0}, {"higher", 3}})
        {
            gameObjects[label] = NewGameObject(label);
            behaviours[label] = NewBehaviour(gameObjects[label], label, order, TestBehaviour::kPhaseUpdate);
        }
        bool acted = false;
        behaviours["actor"]->onCall = [&](TestBehaviour&)
        {
            if (acted)
                return;
            acted = true;
            if (c.action == kDisable)
                behaviours[c.target]->SetEnabled(false);
            else if (c.action == kDestroy)
                DestroyComponent(behaviours[c.target]);
            else
                gameObjects[c.target]->Deactivate();
        };
        EXPECT_EQ(c.thisPass, RunPass());
        EXPECT_EQ(c.nextPass, RunPass());
        for (auto& [label, gameObject] : gameObjects)
            DeleteGameObjectAndComponents(gameObject);
        EXPECT_TRUE(GetBehaviourManager().IsEmpty());
    }
}

TEST_F(BehaviourTest, BehaviourThatSwitchesItselfOffIsOutAfterItsCallAndThePassGoesOn)
{
    for (bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroys itself" : "disables itself");
        GameObject* gameObject = NewGameObject("go");
        NewBehaviour(gameObject, "a");
        TestBehaviour* self = NewBehaviour(gameObject, "self");
        NewBehaviour(gameObject, "c");
        self->onCall = [destroy](TestBehaviour& me)
        {
            if (destroy)
                DestroyComponent(&me);
            else
                me.SetEnabled(false);
        };
        EXPECT_EQ((Journal{"Update(a)", "Update(self)", "Update(c)"}), RunPass());
        EXPECT_EQ((Journal{"Update(a)", "Update(c)"}), RunPass());
        if (!destroy)
        {
            EXPECT_FALSE(self->IsListedAnywhere());
        }
        DeleteGameObjectAndComponents(gameObject);
    }
}

TEST_F(BehaviourTest, BehaviourThatReaddsItselfDuringItsCallMovesBehindItsOrder)
{
    GameObject* gameObject = NewGameObject("go");
    NewBehaviour(gameObject, "a");
    TestBehaviour* b = NewBehaviour(gameObject, "b");
    NewBehaviour(gameObject, "c");
    NewBehaviour(gameObject, "later", 1);
    b->onCall = [](TestBehaviour& me)
    {
        me.onCall = nullptr;
        me.SetEnabled(false);
        me.SetEnabled(true);
    };
    EXPECT_EQ((Journal{"Update(a)", "Update(b)", "Update(c)", "Update(later)"}), RunPass());
    EXPECT_EQ((Journal{"Update(a)", "Update(c)", "Update(b)", "Update(later)"}), RunPass());
}

// A call that runs another manager's pass: what the inner pass switches off is skipped by the outer one.
TEST_F(BehaviourTest, APassRunFromInsideAnotherKeepsBothWalksOnTheirLists)
{
    GameObject* gameObject = NewGameObject("go");
    TestBehaviour* runner =
        NewBehaviour(gameObject, "runner", kDefaultExecutionOrder, TestBehaviour::kPhaseUpdate);
    TestBehaviour* skipped =
        NewBehaviour(gameObject, "skipped", kDefaultExecutionOrder, TestBehaviour::kPhaseUpdate);
    NewBehaviour(gameObject, "after", kDefaultExecutionOrder, TestBehaviour::kPhaseUpdate);
    TestBehaviour* late =
        NewBehaviour(gameObject, "late", kDefaultExecutionOrder, TestBehaviour::kPhaseLateUpdate);
    NewBehaviour(gameObject, "late2", kDefaultExecutionOrder, TestBehaviour::kPhaseLateUpdate);
    runner->onCall = [](TestBehaviour& me)
    {
        me.onCall = nullptr;
        RunBehaviourLateUpdatePass();
    };
    late->onCall = [skipped](TestBehaviour& me)
    {
        me.onCall = nullptr;
        skipped->SetEnabled(false);
    };
    EXPECT_EQ((Journal{"Update(runner)", "LateUpdate(late)", "LateUpdate(late2)", "Update(after)"}),
              RunPass());
    EXPECT_EQ((Journal{"Update(runner)", "Update(after)"}), RunPass());
    DeleteGameObjectAndComponents(gameObject);
}

TEST_F(BehaviourTest, BehaviourEnabledDuringThePassIsFirstCalledInTheNextPass)
{
    // The new behaviour's order: below, equal to and above the caller's, and orders not used before
    // (which insert new lists in front of and behind the running one).
    struct Case
    {
        int order;
        Journal nextPass;
    };
    const Case cases[] = {
        {-1, {"Update(low)", "Update(new)", "Update(caller)", "Update(high)"}},
        {0, {"Update(low)", "Update(caller)", "Update(new)", "Update(high)"}},
        {1, {"Update(low)", "Update(caller)", "Update(high)", "Update(new)"}},
        {-100, {"Update(new)", "Update(low)", "Update(caller)", "Update(high)"}},
        {100, {"Update(low)", "Update(caller)", "Update(high)", "Update(new)"}},
        {-1000, {"Update(new)", "Update(low)", "Update(caller)", "Update(high)"}},
        {1000, {"Update(low)", "Update(caller)", "Update(high)", "Update(new)"}},
    };
    for (const auto& [order, nextPass] : cases)
    {
        SCOPED_TRACE(testing::Message() << "order " << order);
        GameObject* gameObject = NewGameObject("go");
        NewBehaviour(gameObject, "low", -1);
        TestBehaviour* caller = NewBehaviour(gameObject, "caller", 0);
        NewBehaviour(gameObject, "high", 1);
        // Disabled before it is attached, so that its order gets lists only during the pass.
        TestBehaviour* fresh = NewBehaviour(nullptr, "new", order);
        fresh->SetEnabled(false);
        gameObject->AddComponentInternal(fresh);
        caller->onCall = [fresh](TestBehaviour& me)
        {
            me.onCall = nullptr;
            fresh->SetEnabled(true);
        };
        EXPECT_EQ((Journal{"Update(low)", "Update(caller)", "Update(high)"}), RunPass());
        EXPECT_EQ(nextPass, RunPass());
        DeleteGameObjectAndComponents(gameObject);
    }
}

TEST_F(BehaviourTest, GameObjectDeactivatedAndReactivatedDuringThePassRejoinsBehindItsOrder)
{
    GameObject* caller = NewGameObject("caller");
    GameObject* other = NewGameObject("other");
    NewBehaviour(caller, "caller");
    NewBehaviour(other, "other");
    NewBehaviour(caller, "last");
    TestBehaviour* callerBehaviour = static_cast<TestBehaviour*>(caller->GetComponentAtIndex(1));
    callerBehaviour->onCall = [other](TestBehaviour& me)
    {
        me.onCall = nullptr;
        other->Deactivate();
        other->Activate();
    };
    EXPECT_EQ((Journal{"Update(caller)", "Update(last)"}), RunPass());
    EXPECT_EQ((Journal{"Update(caller)", "Update(last)", "Update(other)"}), RunPass());
}

// Many behaviours switched off at once: each leaves an empty place behind, and the places are reclaimed
// (while no pass walks over them) without changing the order of the others.

// Labels "t0".."t<count-1>".
std::vector<std::string> TargetLabels(int count)
{
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i)
        labels.push_back("t" + std::to_string(i));
    return labels;
}

Journal UpdatesOf(const std::vector<std::string>& labels)
{
    Journal calls;
    for (const std::string& label : labels)
        calls.push_back("Update(" + label + ")");
    return calls;
}

// The first behaviour of order 0 switches off two thirds of 60 targets (of its own order, behind it, or of
// a higher one) in its first call: more than are left, so that the freed places are worth reclaiming.
TEST_F(BehaviourTest, ManyBehavioursSwitchedOffInOneCallAreSkippedAndTheRestKeepTheirOrder)
{
    struct Case
    {
        int targetOrder;
        bool destroy;
    };
    for (const Case& c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{1, true}})
    {
        SCOPED_TRACE(testing::Message()
                     << "target order " << c.targetOrder << (c.destroy ? " destroyed" : " disabled"));
        GameObject* gameObject = NewGameObject("go");
        TestBehaviour* actor = NewBehaviour(gameObject, "actor", 0, TestBehaviour::kPhaseUpdate);
        const std::vector<std::string> labels = TargetLabels(60);
        std::vector<TestBehaviour*> targets;
        std::vector<std::string> kept;
        for (size_t i = 0; i < labels.size(); ++i)
        {
            targets.push_back(
                NewBehaviour(gameObject, labels[i].c_str(), c.targetOrder, TestBehaviour::kPhaseUpdate));
            if (i % 3 == 0)
                kept.push_back(labels[i]);
        }
        std::vector<TestBehaviour*> switchedOff;
        bool acted = false;
        actor->onCall = [&](TestBehaviour&)
        {
            if (acted)
                return;
            acted = true;
            // From the back, so that the last places empty first.
            for (size_t i = targets.size(); i-- > 0;)
                if (i % 3 != 0)
                {
                    switchedOff.push_back(targets[i]);
                    if (c.destroy)
                        DestroyComponent(targets[i]);
                    else
                        targets[i]->SetEnabled(false);
                }
        };
        Journal expected = {"Update(actor)"};
        for (const std::string& call : UpdatesOf(kept))
            expected.push_back(call);
        EXPECT_EQ(expected, RunPass());
        EXPECT_EQ(expected, RunPass());

        if (!c.destroy)
        {
            // Enabled again, they join behind the others in the order of enabling; switching off a few
            // of the first ones again finds each at its new place.
            for (TestBehaviour* behaviour : switchedOff)
                behaviour->SetEnabled(true);
            for (size_t i = 0; i < kept.size(); i += 2)
                targets[i * 3]->SetEnabled(false);
            for (size_t i = 0; i < switchedOff.size(); ++i)
                if (i % 5 == 0)
                    switchedOff[i]->SetEnabled(false);
            Journal next = {"Update(actor)"};
            for (size_t i = 1; i < kept.size(); i += 2)
                next.push_back("Update(" + kept[i] + ")");
            for (size_t i = 0; i < switchedOff.size(); ++i)
                if (i % 5 != 0)
                    next.push_back("Update(" + switchedOff[i]->label + ")");
            EXPECT_EQ(next, RunPass());
        }
        DeleteGameObjectAndComponents(gameObject);
        EXPECT_TRUE(GetBehaviourManager().IsEmpty());
    }
}

// Switching many behaviours off and on between passes (the fixed-update pass does not run while the
// world is not playing): the pass after calls each that is on once, first enabled first called.
TEST_F(BehaviourTest, SwitchingOffAndOnBetweenPassesKeepsOneEntryEachInEnablingOrder)
{
    for (bool passFirst : {false, true})
    {
        SCOPED_TRACE(passFirst ? "after a pass" : "before any pass");
        GameObject* gameObject = NewGameObject("go");
        const std::vector<std::string> labels = TargetLabels(100);
        std::vector<TestBehaviour*> behaviours;
        for (const std::string& label : labels)
            behaviours.push_back(NewBehaviour(gameObject, label.c_str(), 0, TestBehaviour::kPhaseUpdate));
        if (passFirst)
        {
            EXPECT_EQ(UpdatesOf(labels), RunPass());
        }

        // Seven in ten off, then each tenth one off and on a hundred times: it moves behind the others.
        std::vector<std::string> expected;
        for (size_t i = 0; i < behaviours.size(); ++i)
            if (i % 10 == 3 || i % 10 == 7)
                expected.push_back(labels[i]);
            else if (i % 10 != 0)
                behaviours[i]->SetEnabled(false);
        for (int round = 0; round < 100; ++round)
            for (size_t i = 0; i < behaviours.size(); i += 10)
            {
                behaviours[i]->SetEnabled(false);
                behaviours[i]->SetEnabled(true);
            }
        for (size_t i = 0; i < behaviours.size(); i += 10)
            expected.push_back(labels[i]);
        EXPECT_EQ(UpdatesOf(expected), RunPass());
        EXPECT_EQ(UpdatesOf(expected), RunPass());
        DeleteGameObjectAndComponents(gameObject);
        EXPECT_TRUE(GetBehaviourManager().IsEmpty());
    }
}

// A call that runs its own manager's pass: the inner pass is the next pass for what was added before it
// (and calls it); the outer pass goes on with the behaviours it began with and does not call the
// newcomers. They are many, so that joining the walked order's array moves its buffer under the outer walk.
TEST_F(BehaviourTest, APassOfTheSameManagerRunFromInsideACallIsTheNextPassForWhatWasAdded)
{
    GameObject* gameObject = NewGameObject("go");
    NewBehaviour(gameObject, "a", 0, TestBehaviour::kPhaseUpdate);
    TestBehaviour* runner = NewBehaviour(gameObject, "runner", 0, TestBehaviour::kPhaseUpdate);
    TestBehaviour* doomed = NewBehaviour(gameObject, "doomed", 0, TestBehaviour::kPhaseUpdate);
    NewBehaviour(gameObject, "b", 0, TestBehaviour::kPhaseUpdate);
    NewBehaviour(gameObject, "high", 1, TestBehaviour::kPhaseUpdate);
    const std::vector<std::string> freshLabels = TargetLabels(100);
    std::vector<TestBehaviour*> fresh;
    for (const std::string& label : freshLabels)
    {
        fresh.push_back(NewBehaviour(nullptr, label.c_str(), 0, TestBehaviour::kPhaseUpdate));
        fresh.back()->SetEnabled(false);
        gameObject->AddComponentInternal(fresh.back());
    }
    bool ran = false;
    runner->onCall = [&](TestBehaviour&)
    {
        if (ran)
            return;
        ran = true;
        for (TestBehaviour* behaviour : fresh)
            behaviour->SetEnabled(true);
        RunBehaviourUpdatePass();
        // Taken out after the inner pass called it: the outer pass skips it too.
        doomed->SetEnabled(false);
    };
    Journal expected = UpdatesOf({"a", "runner", "a", "runner", "doomed", "b"});
    for (const std::string& call : UpdatesOf(freshLabels))
        expected.push_back(call);
    for (const std::string& call : UpdatesOf({"high", "b", "high"}))
        expected.push_back(call);
    EXPECT_EQ(expected, RunPass());

    expected = UpdatesOf({"a", "runner", "b"});
    for (const std::string& call : UpdatesOf(freshLabels))
        expected.push_back(call);
    expected.push_back("Update(high)");
    EXPECT_EQ(expected, RunPass());
    DeleteGameObjectAndComponents(gameObject);
}

// Direct calls

// A slot walker that journals "DirectUpdate(x)" for a slot with a direct call (its target is the behaviour)
// and makes the phase call otherwise; installed for the scope's life.
class JournalingSlotWalker
{
  public:
    JournalingSlotWalker() { SetBehaviourSlotWalker(&Walk); }
    ~JournalingSlotWalker() { SetBehaviourSlotWalker(nullptr); }
    JournalingSlotWalker(const JournalingSlotWalker&) = delete;
    JournalingSlotWalker& operator=(const JournalingSlotWalker&) = delete;

  private:
    static void Walk(BehaviourSlotArray& array, BehaviourPhase phase)
    {
        ASSERT_EQ(BehaviourPhase::kUpdate, phase);
        WalkBehaviourSlots(array, &CallSlot);
    }

    static void CallSlot(const BehaviourSlot& slot, BehaviourSlotRecord& record, size_t)
    {
        if (!slot.HasDirectCall())
        {
            CallBehaviourPhase<BehaviourPhase::kUpdate>(*slot.GetBehaviour());
            return;
        }
        ++record.directCalls;
        auto* behaviour = static_cast<TestBehaviour*>(slot.target);
        EXPECT_EQ(behaviour->GetInstanceID(), record.ownerInstanceID);
        EXPECT_EQ(static_cast<const void*>(&behaviour->label), slot.method);
        GameObjectTestJournal().push_back("DirectUpdate(" + behaviour->label + ")");
        if (behaviour->onCall)
            behaviour->onCall(*behaviour);
    }
};

void GiveDirectCall(TestBehaviour& behaviour)
{
    behaviour.GetUpdateNode().SetDirectCall(&behaviour, &behaviour.label, behaviour.GetInstanceID());
}

// A direct call stays with its node while the node moves (from the pending to the active array, down over
// emptied slots), is made in the node's place in the order, ends when the node leaves its array (adding
// it again starts without one), and the node keeps count of the calls made.
TEST_F(BehaviourTest, DirectCallFollowsItsNodeThroughMovesAndEndsWhenTheNodeLeaves)
{
    const JournalingSlotWalker walker;
    GameObject* gameObject = NewGameObject("go");
    const std::vector<std::string> labels = TargetLabels(80);
    std::vector<TestBehaviour*> behaviours;
    for (const std::string& label : labels)
        behaviours.push_back(NewBehaviour(gameObject, label.c_str(), 0, TestBehaviour::kPhaseUpdate));
    TestBehaviour& kept = *behaviours.back();
    EXPECT_FALSE(kept.GetUpdateNode().HasDirectCall());
    // Given while pending: the joining of the active array carries it over.
    GiveDirectCall(kept);
    EXPECT_TRUE(kept.GetUpdateNode().HasDirectCall());
    Journal expected = UpdatesOf(std::vector<std::string>(labels.begin(), labels.end() - 1));
    expected.push_back("DirectUpdate(" + labels.back() + ")");
    EXPECT_EQ(expected, RunPass());

    // Enough switched off before it that the next pass squeezes its slot down; it keeps its place last.
    for (size_t i = 0; i + 1 < behaviours.size(); ++i)
        if (i % 8 != 0)
            behaviours[i]->SetEnabled(false);
    Journal squeezed;
    for (size_t i = 0; i + 1 < behaviours.size(); i += 8)
        squeezed.push_back("Update(" + labels[i] + ")");
    squeezed.push_back("DirectUpdate(" + labels.back() + ")");
    EXPECT_EQ(squeezed, RunPass());
    EXPECT_EQ(2u, kept.GetUpdateNode().GetDirectCallCount());

    // Taken away: the phase call again; the count stays.
    kept.GetUpdateNode().ClearDirectCall();
    EXPECT_EQ(Journal{"Update(" + labels.back() + ")"}, Journal{RunPass().back()});
    EXPECT_EQ(2u, kept.GetUpdateNode().GetDirectCallCount());

    // Leaving the array ends it; adding again starts without one.
    GiveDirectCall(kept);
    kept.SetEnabled(false);
    EXPECT_FALSE(kept.GetUpdateNode().HasDirectCall());
    kept.SetEnabled(true);
    EXPECT_FALSE(kept.GetUpdateNode().HasDirectCall());
    EXPECT_EQ(Journal{"Update(" + labels.back() + ")"}, Journal{RunPass().back()});
    EXPECT_EQ(2u, kept.GetUpdateNode().GetDirectCallCount());
    // A node in no array takes none.
    kept.SetEnabled(false);
    GiveDirectCall(kept);
    EXPECT_FALSE(kept.GetUpdateNode().HasDirectCall());
    DeleteGameObjectAndComponents(gameObject);
}

// Direct calls removing behaviours of the walk (themselves and those not reached yet) and adding others:
// the walk goes on as for phase calls. The manager's own walk ignores direct calls.
TEST_F(BehaviourTest, DirectCallsThatSwitchBehavioursOffAreWalkedLikePhaseCalls)
{
    GameObject* gameObject = NewGameObject("go");
    TestBehaviour* a = NewBehaviour(gameObject, "a", 0, TestBehaviour::kPhaseUpdate);
    TestBehaviour* b = NewBehaviour(gameObject, "b", 0, TestBehaviour::kPhaseUpdate);
    TestBehaviour* c = NewBehaviour(gameObject, "c", 0, TestBehaviour::kPhaseUpdate);
    TestBehaviour* d = NewBehaviour(gameObject, "d", 0, TestBehaviour::kPhaseUpdate);
    TestBehaviour* late = NewBehaviour(gameObject, "late", 0, TestBehaviour::kPhaseUpdate);
    late->SetEnabled(false);
    RunPass();
    for (TestBehaviour* behaviour : {a, b, c, d})
        GiveDirectCall(*behaviour);
    EXPECT_EQ((Journal{"Update(a)", "Update(b)", "Update(c)", "Update(d)"}), RunPass());
    {
        const JournalingSlotWalker walker;
        b->onCall = [&](TestBehaviour& self)
        {
            self.SetEnabled(false);
            c->SetEnabled(false);
            late->SetEnabled(true);
        };
        EXPECT_EQ((Journal{"DirectUpdate(a)", "DirectUpdate(b)", "DirectUpdate(d)"}), RunPass());
        EXPECT_EQ((Journal{"DirectUpdate(a)", "DirectUpdate(d)", "Update(late)"}), RunPass());
        EXPECT_EQ(3u, a->GetUpdateNode().GetDirectCallCount() + b->GetUpdateNode().GetDirectCallCount());
    }
    DeleteGameObjectAndComponents(gameObject);
}

// Deletion and the managers' lives

TEST_F(BehaviourTest, BehaviourDeletedWithoutDeactivationLeavesNoLinkBehind)
{
    GameObject* gameObject = NewGameObject("go");
    NewBehaviour(gameObject, "a");
    TestBehaviour* doomed = NewBehaviour(gameObject, "doomed");
    NewBehaviour(gameObject, "c");
    ASSERT_TRUE(doomed->IsAdded());
    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(doomed));
    Object::DeleteObject(doomed);
    EXPECT_EQ((Journal{"Update(a)", "Update(c)"}), RunPass());
    EXPECT_EQ((Journal{"LateUpdate(a)", "LateUpdate(c)"}), RunPass(RunBehaviourLateUpdatePass));
}

TEST_F(BehaviourTest, ManagerKeepsOneListPerOrderAndUnlinksItsNodesWhenDestroyed)
{
    BehaviourManager* manager = VELMO_NEW(BehaviourManager, kMemManager)();
    BehaviourListNode first;
    BehaviourListNode second;
    manager->RemoveBehaviour(first);
    EXPECT_FALSE(first.IsInList());
    EXPECT_TRUE(manager->IsEmpty());

    manager->AddBehaviour(first, 2);
    manager->AddBehaviour(second, -2);
    // Adding again under another order moves the node: one list at a time.
    manager->AddBehaviour(first, 0);
    EXPECT_EQ(3u, manager->GetExecutionOrderCount());
    manager->IntegrateLists();
    EXPECT_FALSE(manager->IsEmpty());
    manager->RemoveBehaviour(second);
    EXPECT_FALSE(second.IsInList());
    EXPECT_FALSE(manager->IsEmpty());

    VELMO_DELETE(manager, kMemManager);
    EXPECT_FALSE(first.IsInList());
    EXPECT_EQ(nullptr, first.list);
}

TEST_F(BehaviourTest, ClassInitialisationCreatesTheManagersAndPassesWaitForThem)
{
    BaseBehaviourManager* managers[] = {&GetBehaviourManager(), &GetFixedBehaviourManager(),
                                        &GetLateBehaviourManager()};
    EXPECT_NE(nullptr, dynamic_cast<BehaviourManager*>(managers[0]));
    EXPECT_NE(nullptr, dynamic_cast<FixedBehaviourManager*>(managers[1]));
    EXPECT_NE(nullptr, dynamic_cast<LateBehaviourManager*>(managers[2]));

    // Creating again keeps the instances; after the cleanup the passes do nothing.
    CreateBehaviourManagers();
    EXPECT_EQ(managers[0], &GetBehaviourManager());
    DestroyBehaviourManagers();
    RunBehaviourUpdatePass();
    RunBehaviourFixedUpdatePass();
    RunBehaviourLateUpdatePass();
    CreateBehaviourManagers();

    GameObject* gameObject = NewGameObject("go");
    NewBehaviour(gameObject, "b");
    EXPECT_EQ(Journal{"Update(b)"}, RunPass());
}
} // namespace BehaviourTestsInternals

VELMO_DEFINE_OBJECT_RECORD(BehaviourTestsInternals::TestBehaviour);
