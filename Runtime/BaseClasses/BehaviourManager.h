#pragma once
// The behaviour managers: per update phase, the behaviours that want a call in that phase, grouped by an
// integer execution order (ascending) and, within one order, in the order they were added.
//
// Each order has two dense arrays of behaviour slots (BehaviourSlots.h): the active array (called by the
// passes) and the pending array (behaviours added since the last pass). A node holds the array it is in and
// its index there, so taking it out touches nothing else: its slot becomes empty (null) and stays in place,
// which keeps the indices of every other entry, and with them the order and any walk under way, valid. The
// empty slots are squeezed out later, keeping the order of the rest: when a pass begins, or when an array no
// walk is on holds more empty slots than entries.
//
// A pass first appends every pending array to the end of its active array, then, order by order, walks
// the active array from its first entry to the end it had when the walk of that order began, calling
// each behaviour whose slot is not empty. So:
//   - a behaviour removed during the pass before its turn is not called (its slot is empty by then);
//   - a behaviour added (or removed and added again) during the pass waits in the pending array and is
//     first called in the next pass, whatever its order; a pass run from inside a call (the same
//     manager's or another's) is such a next pass, and the outer walk still stops at its own end;
//   - a pass of the same manager run from inside a call walks every order whole, so the behaviours the
//     outer walk has not reached yet are called by both (each skips those taken out before its turn);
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
//         void RemoveFromManager() override
//         { GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode); }
//         void FixedUpdate() override { ... }
//     };
//
// A script component embeds one node per manager (update, fixed update, late update) and adds only those
// whose method its script has. A node takes itself out when destroyed, so a behaviour deleted without
// being deactivated first leaves no dangling entry behind.
//
// A behaviour whose phase call needs nothing of its own state once it is running may hand its slot a
// direct call (BehaviourListNode::SetDirectCall): a receiver and a method that the slot walker installed
// by a higher layer (SetBehaviourSlotWalker) calls without touching the behaviour. The walk reads then
// only the manager's contiguous slots (BehaviourSlots.h) and the receiver. A direct call lasts while the
// node stays in its array: adding the node again starts it without one.
//
// Main thread only; no locks.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

class Behaviour;
struct BehaviourSlotArray;

// The execution order of script components without a script or without an entry in the table.
inline constexpr int kDefaultExecutionOrder = 0;
// The order engine behaviours use (constant forces, tilemaps, cloth, directors...): before scripts.
inline constexpr int kEngineBehaviourExecutionOrder = -1;

// A behaviour's place in one manager: the array that holds it and its index there. The array is null
// while the node is in none; a node is in at most one array at a time.
struct BehaviourListNode
{
    explicit BehaviourListNode(Behaviour* owner = nullptr) : owner(owner) {}
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return list != nullptr; }
    // Empties the node's slot in whatever array holds it and clears the node's place; nothing when in
    // no array.
    void RemoveFromList();

    // Gives the node's slot a direct call (a null target takes it away), reported under the owner's
    // instance id; nothing when in no array.
    void SetDirectCall(void* target, const void* method, int ownerInstanceID);
    void ClearDirectCall() { SetDirectCall(nullptr, nullptr, 0); }
    bool HasDirectCall() const;
    // The direct calls made for this node over its life, in every array it was in.
    uint32_t GetDirectCallCount() const;

    Behaviour* owner;
    BehaviourSlotArray* list = nullptr;
    uint32_t index = 0;
    // The direct calls of the slots the node has left.
    uint32_t pastDirectCalls = 0;
};

// The phase a pass calls.
enum class BehaviourPhase : int
{
    kUpdate,
    kFixedUpdate,
    kLateUpdate,
};

// Walks one array's slots for the phase (WalkBehaviourSlots), making each slot's direct call, or the
// behaviour's phase call for a slot without one.
using BehaviourSlotWalker = void (*)(BehaviourSlotArray& array, BehaviourPhase phase);
// Installs the walker the passes use; null goes back to the manager's own walk, which makes every
// behaviour's phase call and ignores direct calls.
void SetBehaviourSlotWalker(BehaviourSlotWalker walker);

class BaseBehaviourManager
{
  public:
    BaseBehaviourManager();
    // Frees every array. The nodes belong to their behaviours; any still listed are taken out.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // One pass: the phase call on every integrated behaviour (see above).
    virtual void Update() = 0;

    // Appends the node to the pending array of the order (creating the order's arrays when first used),
    // taking it out of any array it was in.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Takes the node out of the active or pending array that holds it; nothing when in none.
    void RemoveBehaviour(BehaviourListNode& node);
    // Order by order, squeezes the empty slots out of each active array that no walk is on, then moves
    // the pending array to its end, keeping the order.
    void IntegrateLists();

    // The number of execution orders with arrays, and whether no node is listed at all.
    size_t GetExecutionOrderCount() const { return m_Lists.size(); }
    bool IsEmpty() const;

  protected:
    // One pass making the phase call on each behaviour.
    template <BehaviourPhase Phase> void CommonUpdate();

  private:
    struct OrderLists
    {
        int executionOrder;
        BehaviourSlotArray* active;
        BehaviourSlotArray* pending;
    };
    // Index of the first entry whose order is not below executionOrder.
    size_t LowerBound(int executionOrder) const;

    // Sorted by ascending execution order. The slot arrays are allocated one by one, so they stay where
    // they are (and nodes may point at them) when this array grows during a pass.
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
