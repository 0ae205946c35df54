#include "Runtime/Transform/Tests/RectTransformTestSupport.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"

VELMO_DEFINE_OBJECT_RECORD(RectMessageRecorder);

namespace RectTransformTestSupportInternals
{
ScopedRectTestDispatch* gRectTestDispatch = nullptr;

// Whether the slot's owner, or a component on its game object, is of the type.
bool OwnerHasType(const Transform* owner, const RuntimeTypeRecord* type)
{
    if (owner == nullptr || type == nullptr)
        return false;
    if (owner->IsDerivedFrom(type))
        return true;
    const GameObject* gameObject = owner->GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (gameObject->GetComponentAtIndex(i)->IsDerivedFrom(type))
            return true;
    return false;
}

// Transform dispatch hooks.
uint64_t RectTestSystemsForKinds(uint32_t kinds)
{
    uint64_t systems = 0;
    for (size_t handle = 0; handle < gRectTestDispatch->changeSystems.size(); ++handle)
        if ((gRectTestDispatch->changeSystems[handle].kinds & kinds) != 0)
            systems |= uint64_t(1) << handle;
    return systems;
}

uint64_t RectTestHasChangedMask()
{
    return 0;
}

void RectTestQueue(TransformHierarchy& hierarchy)
{
    gRectTestDispatch->queued.QueueChangedHierarchy(hierarchy);
}

void RectTestDequeue(TransformHierarchy& hierarchy)
{
    gRectTestDispatch->queued.DequeueHierarchy(hierarchy);
}

void RectTestRecomputeInterest(TransformHierarchy& hierarchy, uint32_t slot)
{
    const Transform* owner = hierarchy.m_Transforms[slot];
    uint64_t interest = 0;
    for (size_t handle = 0; handle < gRectTestDispatch->changeSystems.size(); ++handle)
        if (OwnerHasType(owner, gRectTestDispatch->changeSystems[handle].type))
            interest |= uint64_t(1) << handle;
    uint32_t hierarchyInterest = 0;
    for (size_t handle = 0; handle < gRectTestDispatch->hierarchySystems.size(); ++handle)
        if (OwnerHasType(owner, gRectTestDispatch->hierarchySystems[handle].type))
            hierarchyInterest |= uint32_t(1) << handle;
    hierarchy.m_InterestedSystems[slot] = interest;
    hierarchy.m_ChangedSystems[slot] &= interest;
    hierarchy.m_HierarchySystemInterests[slot] = hierarchyInterest;
}

// Calls each interested hierarchy system with the slots of the list that have its bit.
void RectTestNotifySlots(TransformHierarchy& hierarchy, const std::vector<uint32_t>& slots, uint32_t types)
{
    for (size_t handle = 0; handle < gRectTestDispatch->hierarchySystems.size(); ++handle)
    {
        const ScopedRectTestDispatch::HierarchySystem system = gRectTestDispatch->hierarchySystems[handle];
        if ((system.types & types) == 0 || system.callback == nullptr)
            continue;
        std::vector<TransformAccess> interested;
        for (uint32_t slot : slots)
            if ((hierarchy.m_HierarchySystemInterests[slot] & (uint32_t(1) << handle)) != 0)
                interested.push_back(TransformAccess{&hierarchy, slot});
        if (!interested.empty())
            system.callback(interested.data(), static_cast<uint32_t>(interested.size()));
    }
}

void RectTestNotifySubtree(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    RectTestNotifySlots(hierarchy, SubtreeSlots(hierarchy, slot), types);
}

void RectTestNotifyAncestors(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    RectTestNotifySlots(hierarchy, AncestorSlots(hierarchy, slot), types);
}

void RectTestNotifyTransform(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    RectTestNotifySlots(hierarchy, {slot}, types);
}

TransformDispatchHooks MakeRectTestDispatchHooks()
{
    TransformDispatchHooks hooks;
    hooks.getSystemsForKinds = RectTestSystemsForKinds;
    hooks.getHasChangedMask = RectTestHasChangedMask;
    hooks.queueChangedHierarchy = RectTestQueue;
    hooks.dequeueHierarchy = RectTestDequeue;
    hooks.recomputeInterest = RectTestRecomputeInterest;
    hooks.notifySubtree = RectTestNotifySubtree;
    hooks.notifyAncestors = RectTestNotifyAncestors;
    hooks.notifyTransform = RectTestNotifyTransform;
    return hooks;
}

const TransformDispatchHooks kRectTestDispatchHooks = MakeRectTestDispatchHooks();

// The rect transforms' dispatch.
template <class System> int RegisterRectTestSystem(std::vector<System>& systems, const System& system)
{
    for (size_t handle = 0; handle < systems.size(); ++handle)
        if (systems[handle].name.empty())
        {
            systems[handle] = system;
            return static_cast<int>(handle);
        }
    return -1;
}

int RectTestRegisterChangeSystem(const char* name, const RuntimeTypeRecord* type, uint32_t kinds)
{
    return RegisterRectTestSystem(gRectTestDispatch->changeSystems,
                                  ScopedRectTestDispatch::ChangeSystem{name, kinds, type});
}

void RectTestUnregisterChangeSystem(int& handle)
{
    if (handle >= 0)
        gRectTestDispatch->changeSystems[handle] = ScopedRectTestDispatch::ChangeSystem();
    handle = -1;
}

int RectTestRegisterHierarchySystem(const char* name, const RuntimeTypeRecord* type, uint32_t types,
                                    UI::RectTransformDispatch::HierarchyCallback callback)
{
    return RegisterRectTestSystem(gRectTestDispatch->hierarchySystems,
                                  ScopedRectTestDispatch::HierarchySystem{name, types, type, callback});
}

void RectTestUnregisterHierarchySystem(int& handle)
{
    if (handle >= 0)
        gRectTestDispatch->hierarchySystems[handle] = ScopedRectTestDispatch::HierarchySystem();
    handle = -1;
}

// Collects through the stand-in's own dispatch and records the names of what it returned.
size_t RectTestGetChangedTransforms(uint64_t systems, dynamic_array<TransformAccess>& changed)
{
    const size_t count = gRectTestDispatch->queued.GetChangedTransforms(systems, changed);
    std::vector<std::string> names;
    for (const TransformAccess& access : changed)
        names.push_back(access.hierarchy->m_Transforms[access.index]->GetName());
    gRectTestDispatch->collections.push_back(names);
    return count;
}

UI::RectTransformDispatch MakeRectTestRectDispatch()
{
    UI::RectTransformDispatch dispatch;
    dispatch.registerChangeSystemForType = RectTestRegisterChangeSystem;
    dispatch.unregisterChangeSystem = RectTestUnregisterChangeSystem;
    dispatch.registerHierarchySystemForType = RectTestRegisterHierarchySystem;
    dispatch.unregisterHierarchySystem = RectTestUnregisterHierarchySystem;
    dispatch.getChangedTransforms = RectTestGetChangedTransforms;
    return dispatch;
}

const UI::RectTransformDispatch kRectTestRectDispatch = MakeRectTestRectDispatch();

void RegisterRectTransformTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<RectMessageRecorder>(registry, TypeOf<Component>(), "RectMessageRecorder",
                                           kClassIDRectMessageRecorder);
}

void RegisterRectTransformTestMessages()
{
    for (MessageDescriptor* message : {&kOnRectTransformDimensionsChange, &kOnRectTransformRemoved})
        GetMessageHandler().RegisterCallback(TypeOf<RectMessageRecorder>(), *message,
                                             RectMessageRecorder::OnMessage, nullptr);
}

const bool gRectTransformTestRegistration =
    AddObjectModelTestRegistration(RegisterRectTransformTestClasses, RegisterRectTransformTestMessages);
} // namespace RectTransformTestSupportInternals

using namespace RectTransformTestSupportInternals;

void RectMessageRecorder::OnMessage(Component* receiver, int messageIndex, MessageData& data)
{
    TransformMessageRecorder::OnMessage(receiver, messageIndex, data);
    RectMessageRecorder* recorder = static_cast<RectMessageRecorder*>(receiver);
    if (recorder->onMessage)
        recorder->onMessage(*recorder);
}

ScopedRectTestDispatch::ScopedRectTestDispatch()
{
    gRectTestDispatch = this;
    m_PreviousHooks = SetTransformDispatchHooks(&kRectTestDispatchHooks);
    m_PreviousRectDispatch = UI::RectTransform::SetDispatch(&kRectTestRectDispatch);
}

ScopedRectTestDispatch::~ScopedRectTestDispatch()
{
    UI::RectTransform::SetDispatch(m_PreviousRectDispatch);
    SetTransformDispatchHooks(m_PreviousHooks);
    gRectTestDispatch = nullptr;
}

// Fixture

UI::RectTransform* RectTransformTest::NewRect(const char* name, Transform* parent)
{
    GameObject* gameObject = NewTestObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    rect->Reset();
    gameObject->AddComponentInternal(rect);
    gameObject->AddComponentInternal(NewTestObject<TransformMessageRecorder>());
    gameObject->AddComponentInternal(NewTestObject<RectMessageRecorder>());
    gameObject->Activate();
    if (parent != nullptr)
        rect->SetParent(parent, 0);
    return rect;
}

UI::RectTransform* RectTransformTest::NewUnawakenedRect(const char* name)
{
    GameObject* gameObject = NewTestObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    rect->Reset();
    gameObject->AppendComponentLink(rect);
    gameObject->AppendComponentLink(NewTestObject<RectMessageRecorder>());
    return rect;
}

RectMessageRecorder* RectTransformTest::RecorderOf(const Transform& transform)
{
    return transform.GetGameObject().QueryComponent<RectMessageRecorder>();
}
