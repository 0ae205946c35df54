#pragma once
// A named, layered, tagged object that owns an ordered list of components. Once consistent, its
// transform is entry 0 of the list.
//
// Activation: "m_IsActive" is the game object's own flag; it is active in the hierarchy when it and
// all its ancestors (through the transform tree) are active and it is not an asset. That state is
// cached and recomputed after invalidation. Activating or deactivating visits the game object and,
// through its transform, all descendants (children before the parent's own components); a game
// object whose effective state changed either queues its components for AwakeFromLoad(8) (run after
// the whole visit) or calls their Deactivate, and joins or leaves the active game-object lists.
//
// The transform tree itself belongs to the transform component; the game object reaches it through
// GameObjectTransformInterface, which the transform class installs.
#include <cstdint>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Misc/InternedString.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class MessageDescriptor;

// One entry of a game object's component list: the component's class index (cached so that queries
// need not touch the component) and the component.
struct ComponentPair
{
    static constexpr uint32_t kNullTypeIndex = 0x80000000u;

    // Stored as "ComponentPair" holding "component" (PPtr<Component>); reading refreshes the index.
    VELMO_DECLARE_SERIALIZE(ComponentPair)
    static constexpr size_t kMinByteSize = 12;

    uint32_t typeIndex = kNullTypeIndex;
    Component* component = nullptr;

    static ComponentPair FromComponent(Component* component)
    {
        ComponentPair pair;
        pair.component = component;
        pair.typeIndex = component != nullptr ? component->GetCachedTypeIndex() : kNullTypeIndex;
        return pair;
    }
    uint32_t GetTypeIndex() const { return typeIndex; }
    Component* GetComponentPtr() const { return component; }
};

// A node of an active game-object list (circular, doubly linked, with a sentinel head whose owner is
// null). Both links are null while the node is on no list.
struct GameObjectListNode
{
    GameObjectListNode* next = nullptr;
    GameObjectListNode* prev = nullptr;
    GameObject* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    // Links the node right after the head (the front of the list).
    void InsertAfter(GameObjectListNode& head);
    void RemoveFromList();
};

// The two active game-object lists: tagged game objects (tag != 0) and untagged ones. A game object is
// on exactly one of them while it is active in the hierarchy and on none otherwise.
struct ActiveGameObjectLists
{
    GameObjectListNode* tagged = nullptr;
    GameObjectListNode* untagged = nullptr;
};

// What a game object needs of the transform component (installed by the transform class with
// SetGameObjectTransformInterface). Functions left null act as if every transform were a root without
// children and without a scene.
struct GameObjectTransformInterface
{
    // The parent transform, or null for a root.
    Component* (*getParent)(Component* transform) = nullptr;
    // The direct children, in sibling order.
    int (*getChildCount)(Component* transform) = nullptr;
    Component* (*getChild)(Component* transform, int index) = nullptr;
    // The handle of the scene whose root list holds the transform's tree; -1 when none.
    int (*getSceneHandle)(Component* transform) = nullptr;
    // Repair of a game object with two transforms: moves the discarded transform's parent link and
    // children to the kept one and, when their classes differ, copies the discarded transform's local
    // position, rotation and scale. The game object then removes the discarded entry and deletes it.
    void (*mergeTransforms)(Component* kept, Component* discarded) = nullptr;
    // Replacement of entry 0: the new transform takes the old one's parent (its place in the parent's
    // child list) or scene root registration, its children and its hierarchy slot; a rect transform
    // takes the old local position as its anchored position. The game object then swaps the entry,
    // clears the old link, attaches the new transform and deletes the old one.
    void (*takeOverTransform)(Component* newTransform, Component* oldTransform) = nullptr;
    // After a replacement: the transform change system learns that the hierarchy changed.
    void (*didReplaceTransform)(Component* newTransform) = nullptr;
    // Adds a transform to a game object that has none (consistency repair). When null, the game object
    // adds one without rules or messages (AttachNewComponentNoChecks).
    Component* (*addMissingTransform)(GameObject& gameObject) = nullptr;
};

// Installs the interface (null: no transform functions). Returns the previous one.
const GameObjectTransformInterface* SetGameObjectTransformInterface(const GameObjectTransformInterface* hooks);
const GameObjectTransformInterface& GetGameObjectTransformInterface();

// The scene manager's active scene handle (-1 when there is none); installed by the scene layer.
typedef int (*ActiveSceneHandleFunction)();
void SetActiveSceneHandleFunction(ActiveSceneHandleFunction function);

class GameObject : public EditorExtension
{
    VELMO_DECLARE_OBJECT(GameObject, EditorExtension)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    typedef dynamic_array<ComponentPair> Container;

    // Values of the activation state.
    enum ActivationState : uint32_t
    {
        kActivationIdle = 0,
        kActivatingChildren = 1,
        kActivatingComponents = 2,
        kDeactivatingChildren = 4,
        kDeactivatingComponents = 8,
        kBeingDestroyed = 16,
        // The bits of an activation or deactivation in progress.
        kActivationInProgressMask = 15,
    };
    static constexpr uint8_t kActiveCacheUnset = 255;
    static constexpr uint32_t kLayerCount = 32;

    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    // Class callbacks: the active game-object lists.
    static void InitializeClass();
    static void CleanupClass();
    static const ActiveGameObjectLists& GetActiveGameObjectLists();

    // Object's operations.
    // Mode 3 unsets the active-in-hierarchy cache; then the message mask is recomputed and the game
    // object is filed on the active list it belongs to.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs the component list after loading (duplicates, missing and foreign components, the
    // transform at index 0).
    void CheckConsistency() override;
    // Layer 0 and tag 0.
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Also passed on to every component.
    void SetHideFlags(int flags) override;

    // Component queries.
    // The first component of the class or a subclass; null when none.
    Component* FindComponentOfType(const RuntimeTypeRecord* type) const
    {
        for (const ComponentPair& pair : m_Component)
            if (::IsDerivedFrom(pair.typeIndex, type))
                return pair.component;
        return nullptr;
    }
    Component* FindComponentOfExactType(const RuntimeTypeRecord* type) const;
    template <class T> T* QueryComponent() const { return static_cast<T*>(FindComponentOfType(T::GetTypeStatic())); }
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Component* GetComponentAtIndex(int index) const { return m_Component[index].component; }
    uint32_t GetComponentTypeIndexAtIndex(int index) const { return m_Component[index].typeIndex; }
    // -1 when the component is not listed.
    int GetComponentIndex(const Component* component) const;
    const Container& GetComponentContainer() const { return m_Component; }
    // The first component in the Transform class's range (entry 0 once consistent); null when none.
    Component* GetTransformComponent() const;

    // Activation.
    bool IsSelfActive() const { return m_IsActive; }
    bool IsActiveInHierarchy() const;
    // Walks up the parents without the asset test and without touching any cache.
    bool IsActiveInHierarchyUncached() const;
    uint8_t GetActiveCacheForTests() const { return m_ActiveCache; }
    // Marks the active-in-hierarchy cache unset (loading does this for every game object it wakes).
    void InvalidateActiveCache() { m_ActiveCache = kActiveCacheUnset; }
    uint32_t GetActivationState() const { return m_ActivationState; }
    bool IsActivating() const { return (m_ActivationState & kActivationInProgressMask) != 0; }
    bool IsBeingDestroyed() const { return m_ActivationState == kBeingDestroyed; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(DeactivateOperation mode = kNormalDeactivate);
    // Called by the transform when its parent changed: re-evaluates the state under the new parent.
    void ReactivateAfterParentChange();
    // Enters destruction (state 16, never left) and tells every component.
    void MarkBeingDestroyed();
    bool IsOnActiveList() const { return m_ActiveListNode.IsInList(); }

    // The scene that holds the transform; the active scene when the transform has none; -1 otherwise.
    int GetSceneHandle() const;

    // Layer, tag and the copy made by instantiation.
    uint32_t GetLayer() const { return m_Layer; }
    // 0-31; other values log an error and change nothing. Sends "OnLayersChanged".
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    // Re-files the game object on the tagged or untagged active list and sends "OnLayersChanged".
    void SetTag(uint16_t tag);
    // Layer, tag, own active flag and name; the active-in-hierarchy cache becomes unset.
    void CopyPropertiesFrom(const GameObject& source);
    // Kept by the managed programming interface; always false / nothing here.
    bool GetIsStatic() const { return false; }
    void SetIsStatic(bool) {}
    bool GetIsStaticBatchable() const { return false; }

    // The component list.
    // Appends the component and attaches it (link, hide flags, message mask, AwakeFromLoad).
    void AddComponentInternal(Component* component);
    // The same at index 0 (transforms).
    void AddComponentAtFront(Component* component);
    // Appends and links without the attach steps (building copies of objects).
    void AppendComponentLink(Component* component);
    // Removes the entry, clears the component's link, sends "OnDidRemoveComponent" with the removed
    // component and recomputes the message mask.
    void RemoveComponentAtIndex(int index);
    // Puts a new transform in place of the transform at entry 0 (see GameObjectTransformInterface).
    void ReplaceTransform(Component* newTransform);

    // Messages.
    // The OR of the components' GetHandledMessagesMask (0 while being destroyed).
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();
    // Delivers the message to every component whose class handles it, in list order (components added
    // during delivery are reached too). Stops when a callback destroys the game object.
    void SendMessageToComponents(const MessageDescriptor& message, MessageData& data);
    void SendMessageToComponents(const MessageDescriptor& message);
    bool WillHandleMessage(const MessageDescriptor& message) const;

  private:
    class ActivationQueue;

    void AttachComponent(Component* component);
    void ActivateAwakeRecursively(DeactivateOperation mode);
    void ActivateAwakeRecursivelyInternal(DeactivateOperation mode, ActivationQueue& queue);
    void FileOnActiveList();
    void RemoveDuplicateAndBrokenComponents();
    void RepairTransforms();

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_ActiveCache;
    uint32_t m_ActivationState;
    uint32_t m_SupportedMessages;
    InternedString m_Name;
    GameObjectListNode m_ActiveListNode;
};
