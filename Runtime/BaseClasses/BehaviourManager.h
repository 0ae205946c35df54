#pragma once
// The behaviour managers: per update phase, the behaviours that want a call in that phase, grouped by an
// integer execution order (ascending) and, within one order, in the order they were added.
//
// Each order has two circular lists with sentinel heads: the active list (called by the passes) and the
// pending list (behaviours added since the last pass). A pass first moves every pending list to the end
// of its active list, then, order by order, walks the active list and calls the behaviours one by one.
// The walk keeps a cursor on the node it visits next; a node that leaves its list during the pass moves
// the cursor on to its successor. So:
//   - a behaviour removed during the pass before its turn is not called;
//   - a behaviour added (or removed and added again) during the pass waits on the pending list and is
//     first called in the next pass, whatever its order;
//   - behaviours of one order are called first added, first called; every lower order before any
//     higher one.
//
// Execution order: each behaviour class chooses it when it adds its node (AddBehaviour's argument), so
// the manager knows nothing of scripts. Engine classes pass a constant (kEngineBehaviourExecutionOrder);
// the script component passes its script's order from the script execution order table, read at the
// moment it adds itself (kDefaultExecutionOrder without a script or table entry). A changed order takes
// effect the next time the behaviour is added.
//
// Use from a derived behaviour:
//
//     class ConstantForce : public Behaviour
//     {
//         BehaviourListNode m_FixedUpdateNode{this};
//         void AddToManager() override
//         { GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, kEngineBehaviourExecutionOrder); }
//         void RemoveFromManager() override { GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode); }
//         void FixedUpdate() override { ... }
//     };
//
// A script component embeds one node per manager (update, fixed update, late update) and adds only those
// whose method its script has. A node unlinks itself when destroyed, so a behaviour deleted without
// being deactivated first leaves no dangling link behind.
//
// Main thread only; no locks.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

class Behaviour;

// The execution order of script components without a script or without an entry in the table.
inline constexpr int kDefaultExecutionOrder = 0;
// The order engine behaviours use (constant forces, tilemaps, cloth, directors...): before scripts.
inline constexpr int kEngineBehaviourExecutionOrder = -1;

// A behaviour's place in one manager's lists. Both links are null while the node is in no list; a node
// is in at most one list at a time. List heads are nodes without an owner.
struct BehaviourListNode
{
    explicit BehaviourListNode(Behaviour* owner = nullptr) : owner(owner) {}
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return next != nullptr; }
    // Unlinks the node from whatever list holds it and clears its links; nothing when in no list.
    void RemoveFromList();
    // Links the node just before position (at the end of the list when position is a head), leaving
    // any list it was in first.
    void InsertBefore(BehaviourListNode& position);

    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner;
};

class BaseBehaviourManager
{
  public:
    BaseBehaviourManager();
    // Frees every list head. The nodes belong to their behaviours; any still listed are unlinked.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // One pass: the phase call on every integrated behaviour (see above).
    virtual void Update() = 0;

    // Appends the node to the pending list of the order (creating the order's lists when first used),
    // taking it out of any list it was in.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Takes the node out of the active, pending or iteration list that holds it; nothing when in none.
    void RemoveBehaviour(BehaviourListNode& node);
    // Order by order, moves each pending list to the end of its active list, keeping its order.
    void IntegrateLists();

    // The number of execution orders with lists, and whether no node is listed at all.
    size_t GetExecutionOrderCount() const { return m_Lists.size(); }
    bool IsEmpty() const;

  protected:
    // One pass making the given call on each behaviour.
    void CommonUpdate(void (Behaviour::*phaseCall)());

  private:
    struct OrderLists
    {
        int executionOrder;
        BehaviourListNode* active;
        BehaviourListNode* pending;
    };
    // Index of the first entry whose order is not below executionOrder.
    size_t LowerBound(int executionOrder) const;

    // Sorted by ascending execution order. The heads are allocated one by one, so they stay where they
    // are when the array grows during a pass.
    dynamic_array<OrderLists> m_Lists;
};

// Update phase: calls Behaviour::Update.
class BehaviourManager : public BaseBehaviourManager
{
  public:
    void Update() override;
};

// Fixed-update phase: calls Behaviour::FixedUpdate.
class FixedBehaviourManager : public BaseBehaviourManager
{
  public:
    void Update() override;
};

// Late-update phase: calls Behaviour::LateUpdate.
class LateBehaviourManager : public BaseBehaviourManager
{
  public:
    void Update() override;
};

// Calls Behaviour::Update like BehaviourManager. Created with the others, but no class adds to it and no
// phase runs it.
class UpdateManager : public BaseBehaviourManager
{
  public:
    void Update() override;
};

// The global managers. They exist from Behaviour's class initialisation to its class cleanup; do not
// call these outside that span.
BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();

// The passes the player loop runs, one per phase. Each does nothing while its manager does not exist.
// The fixed-update pass is to be run only while the world is playing this frame (the caller decides).
void RunBehaviourUpdatePass();
void RunBehaviourFixedUpdatePass();
void RunBehaviourLateUpdatePass();

// Creates the four managers (BehaviourManager, FixedBehaviourManager, LateBehaviourManager,
// UpdateManager) where they do not exist yet; destroys them in the same order and clears the pointers.
// Behaviour's class callbacks call these.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
