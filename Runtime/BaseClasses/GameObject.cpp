#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace GameObjectInternals
{
ActiveGameObjectLists gActiveLists;
const GameObjectTransformInterface kNoTransformInterface;
const GameObjectTransformInterface* gTransformInterface = &kNoTransformInterface;
ActiveSceneHandleFunction gActiveSceneHandle = nullptr;

// Class records looked up once by ClassID (the records are static objects, so the pointers stay valid;
// the object model cannot include the transform classes' headers).
const RuntimeTypeRecord* gTransformType = nullptr;
const RuntimeTypeRecord* gRectTransformType = nullptr;

const RuntimeTypeRecord* FindClassRecord(const RuntimeTypeRecord*& cache, int32_t classID)
{
    if (cache == nullptr && HasTypeRegistry())
        cache = GetTypeRegistry().FindTypeByClassID(classID);
    return cache;
}

const RuntimeTypeRecord* GetTransformType()
{
    return FindClassRecord(gTransformType, kClassIDTransform);
}

bool IsRectTransform(const Component* component)
{
    const RuntimeTypeRecord* rectTransform = FindClassRecord(gRectTransformType, kClassIDRectTransform);
    return rectTransform != nullptr && component->IsDerivedFrom(rectTransform);
}

GameObject* GetParentGameObject(const GameObject& gameObject)
{
    Component* transform = gameObject.GetTransformComponent();
    if (transform == nullptr || gTransformInterface->getParent == nullptr)
        return nullptr;
    Component* parent = gTransformInterface->getParent(transform);
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

// Whether the id still names this object (a callback may have destroyed it). An object without an id
// cannot be tracked and counts as alive.
bool IsStillAlive(const Object* object, int instanceID)
{
    return instanceID == 0 || IsLiveObject(instanceID, object);
}

} // namespace GameObjectInternals

using namespace GameObjectInternals;

// The components waiting for AwakeFromLoad after an activation visit, in the order they were queued.
// A component destroyed by an earlier call is skipped.
class GameObject::ActivationQueue
{
  public:
    void Add(Component* component) { m_Entries.push_back(Entry{component->GetInstanceID(), component}); }

    void Run(AwakeFromLoadMode mode)
    {
        for (size_t i = 0; i < m_Entries.size(); ++i)
            if (IsStillAlive(m_Entries[i].component, m_Entries[i].instanceID))
                m_Entries[i].component->AwakeFromLoad(mode);
    }

  private:
    struct Entry
    {
        int instanceID;
        Component* component;
    };
    dynamic_array<Entry> m_Entries{kMemDynamicArray};
};

// Active lists

void GameObjectListNode::InsertAfter(GameObjectListNode& head)
{
    if (IsInList())
        RemoveFromList();
    next = head.next;
    prev = &head;
    head.next->prev = this;
    head.next = this;
}

void GameObjectListNode::RemoveFromList()
{
    if (!IsInList())
        return;
    prev->next = next;
    next->prev = prev;
    next = nullptr;
    prev = nullptr;
}

const GameObjectTransformInterface* SetGameObjectTransformInterface(const GameObjectTransformInterface* hooks)
{
    const GameObjectTransformInterface* previous = gTransformInterface;
    gTransformInterface = hooks != nullptr ? hooks : &kNoTransformInterface;
    return previous;
}

const GameObjectTransformInterface& GetGameObjectTransformInterface()
{
    return *gTransformInterface;
}

void SetActiveSceneHandleFunction(ActiveSceneHandleFunction function)
{
    gActiveSceneHandle = function;
}

void GameObject::InitializeClass()
{
    for (GameObjectListNode** head : {&gActiveLists.tagged, &gActiveLists.untagged})
    {
        if (*head != nullptr)
            continue;
        *head = VELMO_NEW(GameObjectListNode, kMemBaseObject)();
        (*head)->next = *head;
        (*head)->prev = *head;
    }
}

void GameObject::CleanupClass()
{
    for (GameObjectListNode** head : {&gActiveLists.tagged, &gActiveLists.untagged})
    {
        if (*head == nullptr)
            continue;
        // Game objects still listed must not keep links into the freed head.
        while ((*head)->next != *head)
            (*head)->next->RemoveFromList();
        VELMO_DELETE(*head, kMemBaseObject);
        *head = nullptr;
    }
}

const ActiveGameObjectLists& GameObject::GetActiveGameObjectLists()
{
    return gActiveLists;
}

// Construction

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_ActiveCache(kActiveCacheUnset), m_ActivationState(kActivationIdle), m_SupportedMessages(0)
{
    m_ActiveListNode.owner = this;
}

GameObject::~GameObject()
{
    // A game object deleted without being deactivated first must not leave its node on an active list.
    m_ActiveListNode.RemoveFromList();
}

void GameObject::Reset()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Create(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    EditorExtension::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetHideFlags(flags);
}

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (mode == kDidLoadFromDisk)
        m_ActiveCache = kActiveCacheUnset;
    UpdateSupportedMessages();
    m_ActiveListNode.RemoveFromList();
    if (IsActiveInHierarchy())
        FileOnActiveList();
}

// Queries

Component* GameObject::FindComponentOfExactType(const RuntimeTypeRecord* type) const
{
    for (const ComponentPair& pair : m_Component)
        if (pair.typeIndex == type->runtimeTypeIndex)
            return pair.component;
    return nullptr;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    return -1;
}

Component* GameObject::GetTransformComponent() const
{
    const RuntimeTypeRecord* transformType = GetTransformType();
    return transformType != nullptr ? FindComponentOfType(transformType) : nullptr;
}

int GameObject::GetSceneHandle() const
{
    int handle = -1;
    Component* transform = GetTransformComponent();
    if (transform != nullptr && gTransformInterface->getSceneHandle != nullptr)
        handle = gTransformInterface->getSceneHandle(transform);
    if (handle == -1 && gActiveSceneHandle != nullptr)
        handle = gActiveSceneHandle();
    return handle;
}

// Activation

bool GameObject::IsActiveInHierarchy() const
{
    if (m_ActiveCache <= 1)
        return m_ActiveCache != 0;
    // An asset (a game object stored in a file) is never active in the hierarchy.
    bool active = m_IsActive && !IsPersistent();
    if (active)
        if (GameObject* parent = GetParentGameObject(*this))
            active = parent->IsActiveInHierarchy();
    m_ActiveCache = active ? 1 : 0;
    return active;
}

bool GameObject::IsActiveInHierarchyUncached() const
{
    for (const GameObject* walk = this; walk != nullptr; walk = GetParentGameObject(*walk))
        if (!walk->m_IsActive)
            return false;
    return true;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    if ((m_ActivationState & kBeingDestroyed) != 0)
    {
        ErrorStringObject("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    m_IsActive = true;
    ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::Deactivate(DeactivateOperation mode)
{
    if (!IsActiveInHierarchy())
    {
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    ActivateAwakeRecursively(mode);
}

void GameObject::ReactivateAfterParentChange()
{
    if (m_ActiveCache != kActiveCacheUnset)
        ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::ActivateAwakeRecursively(DeactivateOperation mode)
{
    ActivationQueue queue;
    ActivateAwakeRecursivelyInternal(mode, queue);
    queue.Run(kActivateAwakeFromLoad);
}

void GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation mode, ActivationQueue& queue)
{
    if (IsActivating())
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    bool active;
    bool changed;
    if (m_ActiveCache == kActiveCacheUnset)
    {
        active = IsActiveInHierarchy();
        changed = true;
    }
    else
    {
        const uint8_t old = m_ActiveCache;
        m_ActiveCache = kActiveCacheUnset;
        active = IsActiveInHierarchy();
        changed = old != (active ? 1 : 0);
    }

    // The destruction mark survives a visit: it is entered once and never left.
    const uint32_t destroyed = m_ActivationState & kBeingDestroyed;
    m_ActivationState = destroyed | (active ? kActivatingChildren : kDeactivatingChildren);
    if (Component* transform = GetTransformComponent())
    {
        const GameObjectTransformInterface& hooks = *gTransformInterface;
        if (hooks.getChildCount != nullptr && hooks.getChild != nullptr)
            for (int i = 0; i < hooks.getChildCount(transform); ++i)
                if (GameObject* child = hooks.getChild(transform, i)->GetGameObjectPtr())
                    child->ActivateAwakeRecursivelyInternal(mode, queue);
    }

    if (changed)
    {
        m_ActivationState = destroyed | (active ? kActivatingComponents : kDeactivatingComponents);
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                component->SetGameObjectInternal(this);
                queue.Add(component);
            }
            else
            {
                component->Deactivate(mode);
            }
        }
        if (active)
            FileOnActiveList();
        else
            m_ActiveListNode.RemoveFromList();
    }
    m_ActivationState = destroyed;
}

void GameObject::FileOnActiveList()
{
    GameObjectListNode* head = m_Tag != 0 ? gActiveLists.tagged : gActiveLists.untagged;
    if (head != nullptr)
        m_ActiveListNode.InsertAfter(*head);
}

void GameObject::MarkBeingDestroyed()
{
    m_ActivationState = kBeingDestroyed;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->OnGameObjectDestroying();
}

// Layer and tag

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= kLayerCount)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    SendMessageToComponents(kOnLayersChanged);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    if (m_ActiveListNode.IsInList())
        FileOnActiveList();
    SendMessageToComponents(kOnLayersChanged);
}

void GameObject::CopyPropertiesFrom(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_Name = source.m_Name;
    m_ActiveCache = kActiveCacheUnset;
}

// The component list

void GameObject::AttachComponent(Component* component)
{
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    component->AwakeFromLoad(IsActiveInHierarchy() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
}

void GameObject::AddComponentInternal(Component* component)
{
    m_Component.push_back(ComponentPair::FromComponent(component));
    AttachComponent(component);
}

void GameObject::AddComponentAtFront(Component* component)
{
    m_Component.insert(m_Component.begin(), ComponentPair::FromComponent(component));
    AttachComponent(component);
}

void GameObject::AppendComponentLink(Component* component)
{
    m_Component.push_back(ComponentPair::FromComponent(component));
    component->SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Component.size())
        return;
    Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    MessageData data;
    if (component != nullptr)
    {
        component->SetGameObjectInternal(nullptr);
        data.SetPointer(component, TypeOf<Component>());
    }
    SendMessageToComponents(kOnDidRemoveComponent, data);
    UpdateSupportedMessages();
}

void GameObject::ReplaceTransform(Component* newTransform)
{
    Component* oldTransform = m_Component.empty() ? nullptr : m_Component[0].component;
    const RuntimeTypeRecord* transformType = GetTransformType();
    if (oldTransform == nullptr || transformType == nullptr || !oldTransform->IsDerivedFrom(transformType))
    {
        AddComponentAtFront(newTransform);
        return;
    }
    const GameObjectTransformInterface& hooks = *gTransformInterface;
    if (hooks.takeOverTransform != nullptr)
        hooks.takeOverTransform(newTransform, oldTransform);
    m_Component[0] = ComponentPair::FromComponent(newTransform);
    oldTransform->SetGameObjectInternal(nullptr);
    AttachComponent(newTransform);
    Object::DeleteObject(oldTransform);
    if (hooks.didReplaceTransform != nullptr)
        hooks.didReplaceTransform(newTransform);
}

// Consistency

void GameObject::CheckConsistency()
{
    RemoveDuplicateAndBrokenComponents();
    RepairTransforms();
}

void GameObject::RemoveDuplicateAndBrokenComponents()
{
    const int id = GetInstanceID();
    // Entries that name the same component: the later ones go.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const Component* first = m_Component[i].component;
        if (first == nullptr)
            continue;
        for (size_t j = i + 1; j < m_Component.size();)
        {
            const Component* other = m_Component[j].component;
            if (other == first || (other != nullptr && other->GetInstanceID() != 0 &&
                                   other->GetInstanceID() == first->GetInstanceID()))
            {
                ErrorStringObject(FormatString("Object %s (named '%s') has multiple entries of the same %s "
                                               "component. Removing it!",
                                               GetClassName(), GetName(), other->GetClassName())
                                      .c_str(),
                                  id);
                m_Component.erase(m_Component.begin() + j);
            }
            else
            {
                ++j;
            }
        }
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        const Component* component = m_Component[i].component;
        if (component == nullptr || !Object::IsObjectAvailable(component->GetInstanceID()))
        {
            ErrorStringObject("Component could not be loaded when loading game object. Cleaning up!", id);
            m_Component.erase(m_Component.begin() + i);
        }
        else
        {
            ++i;
        }
    }

    for (ComponentPair& pair : m_Component)
        pair = ComponentPair::FromComponent(pair.component);

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        if (component != nullptr && component->GetGameObjectPtr() == this)
        {
            ++i;
            continue;
        }
        if (component != nullptr && component->GetGameObjectPtr() == nullptr)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject(
                FormatString("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName())
                    .c_str(),
                id);
            ++i;
            continue;
        }
        const char* className = "null";
        if (component != nullptr)
        {
            component->SetHideFlags(61);
            className = component->GetClassName();
        }
        else if (const RuntimeTypeRecord* type = GetTypeRegistry().GetTypeByIndex(m_Component[i].typeIndex))
        {
            className = type->className;
        }
        ErrorStringObject(FormatString("Failed to load component (%s)! Removing it!", className).c_str(), id);
        m_Component.erase(m_Component.begin() + i);
    }
}

void GameObject::RepairTransforms()
{
    const int id = GetInstanceID();
    const RuntimeTypeRecord* transformType = GetTransformType();
    if (transformType == nullptr)
        return;
    const GameObjectTransformInterface& hooks = *gTransformInterface;
    int chosen = -1;
    int mergedCount = 0;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!::IsDerivedFrom(m_Component[i].typeIndex, transformType))
        {
            ++i;
            continue;
        }
        if (chosen < 0)
        {
            chosen = static_cast<int>(i);
            ++i;
            continue;
        }
        if (IsPersistent())
        {
            ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                              id);
            break;
        }
        // A rect transform wins over a plain transform; otherwise the earlier one stays.
        Component* current = m_Component[chosen].component;
        Component* other = m_Component[i].component;
        const bool keepOther = IsRectTransform(other) && !IsRectTransform(current);
        Component* kept = keepOther ? other : current;
        Component* discarded = keepOther ? current : other;
        if (hooks.mergeTransforms != nullptr)
            hooks.mergeTransforms(kept, discarded);
        if (keepOther)
        {
            RemoveComponentAtIndex(chosen);
            chosen = static_cast<int>(i) - 1;
        }
        else
        {
            RemoveComponentAtIndex(static_cast<int>(i));
        }
        Object::DeleteObject(discarded);
        ++mergedCount;
    }
    if (mergedCount > 0)
        ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", id);

    if (chosen < 0)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", id);
        Component* added = hooks.addMissingTransform != nullptr ? hooks.addMissingTransform(*this)
                                                                : AttachNewComponentNoChecks(*this, transformType);
        chosen = added != nullptr ? GetComponentIndex(added) : -1;
    }
    if (chosen > 0)
    {
        const ComponentPair pair = m_Component[chosen];
        m_Component.erase(m_Component.begin() + chosen);
        m_Component.insert(m_Component.begin(), pair);
    }
}

// Messages

void GameObject::UpdateSupportedMessages()
{
    const uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if ((m_ActivationState & kBeingDestroyed) != 0)
        return;
    uint32_t mask = 0;
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr)
            mask |= pair.component->GetHandledMessagesMask();
    m_SupportedMessages = mask;
    if (mask == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetGameObjectMessagesMask(mask);
}

void GameObject::SendMessageToComponents(const MessageDescriptor& message, MessageData& data)
{
    if ((GetDisallowedOperationsMask() & kDisallowSendMessage) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate");
    const MessageHandler& handler = GetMessageHandler();
    const int id = GetInstanceID();
    // The count is read again before every step: components added by a callback are reached too.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const ComponentPair pair = m_Component[i];
        if (!handler.HasMessageCallback(pair.typeIndex, message.messageIndex))
            continue;
        handler.InvokeMessage(pair.component, pair.typeIndex, message.messageIndex, data);
        // A callback that destroyed the game object ends the delivery.
        if (!IsStillAlive(this, id))
            return;
    }
}

void GameObject::SendMessageToComponents(const MessageDescriptor& message)
{
    MessageData data;
    SendMessageToComponents(message, data);
}

bool GameObject::WillHandleMessage(const MessageDescriptor& message) const
{
    const MessageHandler& handler = GetMessageHandler();
    // The class bit comes from the stored type index first: most components do not take the message,
    // and their objects are not read at all then.
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr && handler.HasMessageCallback(pair.typeIndex, message.messageIndex) &&
            handler.WillHandleMessage(pair.component, message.messageIndex))
            return true;
    return false;
}
