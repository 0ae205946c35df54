#include "Runtime/Transform/TransformChangeDispatch.h"
#include <atomic>
#include <cstring>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformTypeInterest.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/StringFormat.h"

namespace TransformChangeDispatchInternals
{
TransformChangeDispatch* gTransformChangeDispatch = nullptr;
// The has-changed system's handle, owned by the transform class.
int32_t gHasChangedDeprecatedSystem = -1;

constexpr int32_t kNotQueued = -1;
constexpr int32_t kKeptByCollection = -2;

bool IsValidChangeHandle(int32_t handle)
{
    return handle >= 0 && handle < TransformChangeDispatch::kMaxSystems;
}

uint64_t ChangeSystemBit(int32_t handle)
{
    return uint64_t(1) << handle;
}

// One collection: the systems, the queue cut into ranges, one job per range. Allocated per collection
// with the job label and freed by the calling thread once every job is done.
struct CollectionJobs;

struct CollectionJob
{
    CollectionJobs* shared;
    unsigned index;
    // How many blocks of the range still have pending changes; they were moved to the range's front.
    size_t kept;
};

struct CollectionJobs
{
    uint64_t systems;
    uint64_t hasChangedMask;
    TransformHierarchy** queue;
    TransformChangeDispatch::ChunkCallback chunk;
    void* userData;
    int jobCount;
    JobRange ranges[kMaxJobRanges];
    JobFence fences[kMaxJobRanges];
    CollectionJob jobs[kMaxJobRanges];
};

// Walks one range of queued blocks. Every block belongs to exactly one job, so the slot masks and the
// block headers are written without locks; the calling thread waits for every job before it reads them.
void CollectChangesInRange(void* data)
{
    CollectionJob& job = *static_cast<CollectionJob*>(data);
    const CollectionJobs& shared = *job.shared;
    const uint64_t systems = shared.systems;
    const JobRange& range = shared.ranges[job.index];
    TransformHierarchy** blocks = shared.queue + range.start;

    TransformAccess accesses[TransformChangeDispatch::kChunkSize];
    uint64_t bits[TransformChangeDispatch::kChunkSize];
    unsigned buffered = 0;
    size_t kept = 0;
    for (size_t i = 0; i < range.count; ++i)
    {
        TransformHierarchy& hierarchy = *blocks[i];
        // The has-changed bits never keep a block queued and are left in the slots.
        uint64_t remaining = hierarchy.m_CombinedChanged & ~shared.hasChangedMask;
        if ((remaining & systems) != 0)
        {
            // The walk follows the pre-order chain, which jumps around the block: ask for the two arrays
            // it reads up front so that it does not wait for memory at every slot.
            const char* changedBytes = reinterpret_cast<const char*>(hierarchy.m_ChangedSystems);
            for (size_t offset = 0; offset < sizeof(uint64_t) * hierarchy.m_Capacity; offset += 64)
                __builtin_prefetch(changedBytes + offset);
            const char* nextBytes = reinterpret_cast<const char*>(hierarchy.m_Next);
            for (size_t offset = 0; offset < sizeof(int32_t) * hierarchy.m_Capacity; offset += 64)
                __builtin_prefetch(nextBytes + offset);
            const uint32_t count = hierarchy.m_DeepChildCounts[0];
            int32_t slot = 0;
            for (uint32_t n = 0; n < count; ++n, slot = hierarchy.m_Next[slot])
            {
                const uint64_t found = hierarchy.m_ChangedSystems[slot] & systems;
                if (found == 0)
                    continue;
                hierarchy.m_ChangedSystems[slot] &= ~systems;
                accesses[buffered] = TransformAccess{&hierarchy, static_cast<uint32_t>(slot)};
                bits[buffered] = found;
                if (++buffered == TransformChangeDispatch::kChunkSize)
                {
                    if (shared.chunk != nullptr)
                        shared.chunk(shared.userData, job.index, accesses, bits, buffered);
                    buffered = 0;
                }
            }
            remaining &= ~systems;
            hierarchy.m_CombinedChanged = remaining;
        }
        if (remaining != 0)
        {
            hierarchy.m_QueueIndex = kKeptByCollection;
            blocks[kept++] = &hierarchy;
        }
        else
        {
            hierarchy.m_QueueIndex = kNotQueued;
        }
    }
    if (buffered != 0 && shared.chunk != nullptr)
        shared.chunk(shared.userData, job.index, accesses, bits, buffered);
    job.kept = kept;
}

// Output of GetChangedTransforms and GetChangedTransformsAndMasks: chunks reserve their room with one
// atomic add and copy into it.
struct GatherOutput
{
    TransformAccess* transforms;
    uint64_t* bits;
    size_t capacity;
    std::atomic<size_t> reserved;
};

void GatherChangedChunk(void* userData, unsigned jobIndex, const TransformAccess* transforms,
                        const uint64_t* changedBits, unsigned count)
{
    GatherOutput& output = *static_cast<GatherOutput*>(userData);
    const size_t start = output.reserved.fetch_add(count, std::memory_order_relaxed);
    // The capacity is an upper bound of what a collection can find; anything beyond would be a bug.
    if (start + count > output.capacity)
    {
        AssertString("TransformChangeDispatch: more changed transforms than counted");
        return;
    }
    std::memcpy(output.transforms + start, transforms, sizeof(TransformAccess) * count);
    if (output.bits != nullptr)
        std::memcpy(output.bits + start, changedBits, sizeof(uint64_t) * count);
}

void CountChangedChunk(void* userData, unsigned jobIndex, const TransformAccess* transforms,
                       const uint64_t* changedBits, unsigned count)
{
    static_cast<std::atomic<unsigned>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}

// The blocks' view of both dispatches.
uint64_t HookGetSystemsForKinds(uint32_t kindMask)
{
    return gTransformChangeDispatch->GetSystemsForKinds(kindMask);
}

uint64_t HookGetHasChangedMask()
{
    return gTransformChangeDispatch->GetHasChangedMask();
}

void HookQueueChangedHierarchy(TransformHierarchy& hierarchy)
{
    gTransformChangeDispatch->QueueChangedHierarchy(hierarchy);
}

void HookDequeueHierarchy(TransformHierarchy& hierarchy)
{
    gTransformChangeDispatch->DequeueHierarchy(hierarchy);
}

void HookRecomputeInterest(TransformHierarchy& hierarchy, uint32_t slot)
{
    gTransformChangeDispatch->RecomputeInterest(hierarchy, slot);
    if (HasTransformHierarchyChangeDispatch())
        GetTransformHierarchyChangeDispatch().RecomputeInterest(hierarchy, slot);
}

void HookNotifySubtree(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    if (HasTransformHierarchyChangeDispatch())
        GetTransformHierarchyChangeDispatch().NotifySubtree(hierarchy, slot, types);
}

void HookNotifyAncestors(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    if (HasTransformHierarchyChangeDispatch())
        GetTransformHierarchyChangeDispatch().NotifyAncestors(hierarchy, slot, types);
}

void HookNotifyTransform(TransformHierarchy& hierarchy, uint32_t slot, uint32_t types)
{
    if (HasTransformHierarchyChangeDispatch())
        GetTransformHierarchyChangeDispatch().NotifyTransform(hierarchy, slot, types);
}

TransformDispatchHooks MakeDispatchHooks()
{
    TransformDispatchHooks hooks;
    hooks.getSystemsForKinds = HookGetSystemsForKinds;
    hooks.getHasChangedMask = HookGetHasChangedMask;
    hooks.queueChangedHierarchy = HookQueueChangedHierarchy;
    hooks.dequeueHierarchy = HookDequeueHierarchy;
    hooks.recomputeInterest = HookRecomputeInterest;
    hooks.notifySubtree = HookNotifySubtree;
    hooks.notifyAncestors = HookNotifyAncestors;
    hooks.notifyTransform = HookNotifyTransform;
    return hooks;
}

const TransformDispatchHooks kDispatchHooks = MakeDispatchHooks();

// The rect transforms' view of both dispatches. Either may be gone during the runtime cleanup; the
// rect transform class then gets no handle and collects nothing.
int RectRegisterChangeSystem(const char* name, const RuntimeTypeRecord* type, uint32_t kindMask)
{
    return HasTransformChangeDispatch() ? gTransformChangeDispatch->RegisterSystemForTypes(name, type, kindMask) : -1;
}

void RectUnregisterChangeSystem(int& handle)
{
    if (HasTransformChangeDispatch())
        gTransformChangeDispatch->UnregisterSystem(handle);
    handle = -1;
}

int RectRegisterHierarchySystem(const char* name, const RuntimeTypeRecord* type, uint32_t types,
                                UI::RectTransformDispatch::HierarchyCallback callback)
{
    return HasTransformHierarchyChangeDispatch()
               ? GetTransformHierarchyChangeDispatch().RegisterSystemForTypes(name, type, types, callback)
               : -1;
}

void RectUnregisterHierarchySystem(int& handle)
{
    if (HasTransformHierarchyChangeDispatch())
        GetTransformHierarchyChangeDispatch().UnregisterSystem(handle);
    handle = -1;
}

size_t RectGetChangedTransforms(uint64_t systems, dynamic_array<TransformAccess>& changed)
{
    if (!HasTransformChangeDispatch())
    {
        changed.clear();
        return 0;
    }
    return gTransformChangeDispatch->GetChangedTransforms(systems, changed);
}

UI::RectTransformDispatch MakeRectDispatch()
{
    UI::RectTransformDispatch dispatch;
    dispatch.registerChangeSystemForType = RectRegisterChangeSystem;
    dispatch.unregisterChangeSystem = RectUnregisterChangeSystem;
    dispatch.registerHierarchySystemForType = RectRegisterHierarchySystem;
    dispatch.unregisterHierarchySystem = RectUnregisterHierarchySystem;
    dispatch.getChangedTransforms = RectGetChangedTransforms;
    return dispatch;
}

const UI::RectTransformDispatch kRectDispatch = MakeRectDispatch();

void CreateTransformChangeDispatch(void*)
{
    if (gTransformChangeDispatch == nullptr)
        gTransformChangeDispatch = VELMO_NEW(TransformChangeDispatch, kMemDefault)();
    SetTransformDispatchHooks(&kDispatchHooks);
    UI::RectTransform::SetDispatch(&kRectDispatch);
}

void DestroyTransformChangeDispatch(void*)
{
    // The rect transforms give their systems back while the dispatch still exists.
    const UI::RectTransformDispatch* rectDispatch = UI::RectTransform::SetDispatch(nullptr);
    if (rectDispatch != &kRectDispatch)
        UI::RectTransform::SetDispatch(rectDispatch);
    if (&GetTransformDispatchHooks() == &kDispatchHooks)
        SetTransformDispatchHooks(nullptr);
    VELMO_DELETE(gTransformChangeDispatch, kMemDefault);
    gTransformChangeDispatch = nullptr;
}

RegisterRuntimeInitializeAndCleanup gTransformChangeDispatchRegistration(CreateTransformChangeDispatch,
                                                                         DestroyTransformChangeDispatch, -2);

// The transform class's handlers of the component messages. A component added to the game object adds
// the interests of its type; a removed one whose type drives systems makes the interests be rebuilt
// from what is left. Transforms that are not attached have no slot to update.
void TransformDidAddComponent(Component* receiver, int messageIndex, MessageData& data)
{
    Transform& transform = *static_cast<Transform*>(receiver);
    const Component* added = data.GetPointer<Component>();
    if (!transform.IsAttached() || added == nullptr)
        return;
    const uint32_t typeIndex = added->GetType()->runtimeTypeIndex;
    if (IsDerivedFrom(typeIndex, TypeOf<Transform>()))
        return;
    TransformHierarchy& hierarchy = *transform.GetHierarchy();
    const uint32_t slot = static_cast<uint32_t>(transform.GetHierarchyIndex());
    if (HasTransformChangeDispatch())
        GetTransformChangeDispatch().AddInterestForComponentType(hierarchy, slot, typeIndex);
    if (HasTransformHierarchyChangeDispatch())
        GetTransformHierarchyChangeDispatch().AddInterestForComponentType(hierarchy, slot, typeIndex);
}

void TransformDidRemoveComponent(Component* receiver, int messageIndex, MessageData& data)
{
    Transform& transform = *static_cast<Transform*>(receiver);
    if (!transform.IsAttached())
        return;
    const Component* removed = data.GetPointer<Component>();
    if (removed != nullptr)
    {
        const uint32_t typeIndex = removed->GetType()->runtimeTypeIndex;
        const bool drivesChangeSystems =
            HasTransformChangeDispatch() && GetTransformChangeDispatch().GetTypeSystems(typeIndex) != 0;
        const bool drivesHierarchySystems = HasTransformHierarchyChangeDispatch() &&
                                            GetTransformHierarchyChangeDispatch().GetTypeSystems(typeIndex) != 0;
        if (!drivesChangeSystems && !drivesHierarchySystems)
            return;
    }
    TransformHierarchy& hierarchy = *transform.GetHierarchy();
    const uint32_t slot = static_cast<uint32_t>(transform.GetHierarchyIndex());
    if (HasTransformChangeDispatch())
        GetTransformChangeDispatch().RecomputeInterest(hierarchy, slot);
    if (HasTransformHierarchyChangeDispatch())
        GetTransformHierarchyChangeDispatch().RecomputeInterest(hierarchy, slot);
}
} // namespace TransformChangeDispatchInternals

using namespace TransformChangeDispatchInternals;

TransformChangeDispatch& GetTransformChangeDispatch()
{
    return *gTransformChangeDispatch;
}

bool HasTransformChangeDispatch()
{
    return gTransformChangeDispatch != nullptr;
}

TransformChangeDispatch::TransformChangeDispatch()
    : m_CombinedChanged(0), m_Queue(kMemDefault), m_KindSystems(), m_RegisteredSystems(0), m_TypeDrivenSystems(0),
      m_TypeSystems(kMemDefault), m_HasChangedSystem(0)
{
}

TransformChangeDispatch::~TransformChangeDispatch()
{
    // Blocks that outlive the dispatch must not name positions of a queue that is gone.
    for (TransformHierarchy* hierarchy : m_Queue)
        hierarchy->m_QueueIndex = kNotQueued;
}

// Registration

int32_t TransformChangeDispatch::RegisterSystem(const char* name, uint32_t kindMask)
{
    int32_t handle = -1;
    for (int32_t candidate = 0; candidate < kMaxSystems && handle == -1; ++candidate)
        if ((m_RegisteredSystems & ChangeSystemBit(candidate)) == 0)
            handle = candidate;
    if (handle == -1)
    {
        ErrorString(
            FormatString("Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems).c_str());
        return -1;
    }
    const uint64_t bit = ChangeSystemBit(handle);
    m_SystemNames[handle] = name != nullptr ? name : "";
    m_RegisteredSystems |= bit;
    for (int kind = 0; kind < kKindCount; ++kind)
        if ((kindMask & (1u << kind)) != 0)
            m_KindSystems[kind] |= bit;
    return handle;
}

int32_t TransformChangeDispatch::RegisterSystemForTypes(const char* name, const RuntimeTypeRecord* type,
                                                        uint32_t kindMask)
{
    const int32_t handle = RegisterSystem(name, kindMask);
    if (handle == -1)
        return -1;
    const uint64_t bit = ChangeSystemBit(handle);
    m_TypeDrivenSystems |= bit;
    TransformTypeInterest::AddSystem(m_TypeSystems, type, bit);
    return handle;
}

void TransformChangeDispatch::UnregisterSystem(int32_t& handle)
{
    if (!IsValidChangeHandle(handle))
    {
        handle = -1;
        return;
    }
    const uint64_t bit = ChangeSystemBit(handle);
    m_SystemNames[handle].clear();
    m_RegisteredSystems &= ~bit;
    handle = -1;
    if ((m_TypeDrivenSystems & bit) != 0)
    {
        TransformTypeInterest::RemoveSystem(m_TypeSystems, bit);
        m_TypeDrivenSystems &= ~bit;
    }
    for (uint64_t& systems : m_KindSystems)
        systems &= ~bit;
    // A freed handle may be given to another system: it must not keep the has-changed rules.
    if (m_HasChangedSystem == bit)
        m_HasChangedSystem = 0;
}

void TransformChangeDispatch::SetHasChangedSystem(int32_t handle)
{
    m_HasChangedSystem = IsValidChangeHandle(handle) ? ChangeSystemBit(handle) : 0;
}

bool TransformChangeDispatch::IsSystemRegistered(int32_t handle) const
{
    return IsValidChangeHandle(handle) && (m_RegisteredSystems & ChangeSystemBit(handle)) != 0;
}

const char* TransformChangeDispatch::GetSystemName(int32_t handle) const
{
    return IsValidChangeHandle(handle) ? m_SystemNames[handle].c_str() : "";
}

uint64_t TransformChangeDispatch::GetSystemsForKinds(uint32_t kindMask) const
{
    uint64_t systems = 0;
    for (int kind = 0; kind < kKindCount; ++kind)
        if ((kindMask & (1u << kind)) != 0)
            systems |= m_KindSystems[kind];
    return systems;
}

uint64_t TransformChangeDispatch::GetTypeSystems(uint32_t runtimeTypeIndex) const
{
    return TransformTypeInterest::SystemsOfType(m_TypeSystems, runtimeTypeIndex);
}

// Interest

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy& hierarchy, uint32_t slot, int32_t handle,
                                                  bool interested)
{
    if (!IsValidChangeHandle(handle))
        return;
    // Systems registered after the block was made reach its copies of the kind masks here.
    hierarchy.m_OwnKindSystems = GetSystemsForKinds(kTransformChangeOwn);
    hierarchy.m_PositionSystems = GetSystemsForKinds(kTransformChangePosition);
    hierarchy.m_RotationSystems = GetSystemsForKinds(kTransformChangeRotation);
    hierarchy.m_ScaleSystems = GetSystemsForKinds(kTransformChangeScale);
    const uint64_t bit = ChangeSystemBit(handle);
    if (interested)
    {
        hierarchy.m_InterestedSystems[slot] |= bit;
    }
    else
    {
        hierarchy.m_InterestedSystems[slot] &= ~bit;
        hierarchy.m_ChangedSystems[slot] &= ~bit;
    }
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t slot,
                                                 int32_t handle) const
{
    return IsValidChangeHandle(handle) && (hierarchy.m_InterestedSystems[slot] & ChangeSystemBit(handle)) != 0;
}

void TransformChangeDispatch::RecomputeInterest(TransformHierarchy& hierarchy, uint32_t slot) const
{
    const Transform* owner = hierarchy.m_Transforms[slot];
    if (owner == nullptr)
        return;
    const uint64_t interested = (hierarchy.m_InterestedSystems[slot] & ~m_TypeDrivenSystems) |
                                TransformTypeInterest::SystemsOfTransform(m_TypeSystems, *owner);
    hierarchy.m_InterestedSystems[slot] = interested;
    hierarchy.m_ChangedSystems[slot] &= interested;
}

void TransformChangeDispatch::AddInterestForComponentType(TransformHierarchy& hierarchy, uint32_t slot,
                                                          uint32_t runtimeTypeIndex) const
{
    hierarchy.m_InterestedSystems[slot] |= TransformTypeInterest::SystemsOfType(m_TypeSystems, runtimeTypeIndex);
}

// The queue

void TransformChangeDispatch::QueueChangedHierarchy(TransformHierarchy& hierarchy)
{
    m_CombinedChanged |= hierarchy.m_CombinedChanged;
    if (hierarchy.m_QueueIndex != kNotQueued || (hierarchy.m_CombinedChanged & ~m_HasChangedSystem) == 0)
        return;
    hierarchy.m_QueueIndex = static_cast<int32_t>(m_Queue.size());
    m_Queue.push_back(&hierarchy);
}

void TransformChangeDispatch::DequeueHierarchy(TransformHierarchy& hierarchy)
{
    const int32_t index = hierarchy.m_QueueIndex;
    hierarchy.m_QueueIndex = kNotQueued;
    if (index < 0 || static_cast<size_t>(index) >= m_Queue.size() || m_Queue[index] != &hierarchy)
        return;
    TransformHierarchy* last = m_Queue.back();
    m_Queue.pop_back();
    // The last block moves into the gap; when it is the one leaving, there is no gap.
    if (last != &hierarchy)
    {
        m_Queue[index] = last;
        last->m_QueueIndex = index;
    }
}

// Collection

void TransformChangeDispatch::CollectChanges(uint64_t systems, ChunkCallback chunk, void* userData,
                                             CompletionCallback completion)
{
    if ((systems & m_CombinedChanged) == 0 || m_Queue.empty())
    {
        if (completion != nullptr)
            completion(userData);
        return;
    }

    CollectionJobs* jobs = VELMO_NEW(CollectionJobs, kMemTempJobAlloc)();
    jobs->systems = systems;
    jobs->hasChangedMask = m_HasChangedSystem;
    jobs->queue = m_Queue.data();
    jobs->chunk = chunk;
    jobs->userData = userData;
    jobs->jobCount = ComputeJobRanges(jobs->ranges, m_Queue.size(), 1);
    {
        JobBatchDispatcher dispatcher;
        for (int i = 0; i < jobs->jobCount; ++i)
        {
            jobs->jobs[i] = CollectionJob{jobs, static_cast<unsigned>(i), 0};
            dispatcher.ScheduleJob(jobs->fences[i], CollectChangesInRange, &jobs->jobs[i]);
        }
        dispatcher.KickJobs();
    }
    m_CombinedChanged &= ~systems;
    for (int i = jobs->jobCount - 1; i >= 0; --i)
        SyncFence(jobs->fences[i]);

    // Every range moved its kept blocks to its front: close the gaps and renumber.
    size_t keptCount = jobs->jobs[0].kept;
    for (int i = 1; i < jobs->jobCount; ++i)
    {
        const size_t start = jobs->ranges[i].start;
        for (size_t k = 0; k < jobs->jobs[i].kept; ++k)
            m_Queue[keptCount++] = m_Queue[start + k];
    }
    m_Queue.resize_uninitialized(keptCount);
    for (size_t i = 0; i < keptCount; ++i)
        m_Queue[i]->m_QueueIndex = static_cast<int32_t>(i);

    if (completion != nullptr)
        completion(userData);
    VELMO_DELETE(jobs, kMemTempJobAlloc);
}

size_t TransformChangeDispatch::CountQueuedTransforms(uint64_t systems) const
{
    size_t count = 0;
    for (const TransformHierarchy* hierarchy : m_Queue)
        if ((hierarchy->m_CombinedChanged & systems) != 0)
            count += hierarchy->m_DeepChildCounts[0];
    return count;
}

size_t TransformChangeDispatch::GetChangedTransforms(uint64_t systems, dynamic_array<TransformAccess>& changed)
{
    const size_t bound = CountQueuedTransforms(systems);
    changed.resize_uninitialized(bound);
    if (bound == 0)
        return 0;
    GatherOutput output{changed.data(), nullptr, bound, {0}};
    CollectChanges(systems, GatherChangedChunk, &output, nullptr);
    const size_t count = output.reserved.load(std::memory_order_relaxed);
    changed.resize_uninitialized(count);
    return count;
}

size_t TransformChangeDispatch::GetChangedTransformsAndMasks(uint64_t systems, dynamic_array<TransformAccess>& changed,
                                                             dynamic_array<uint64_t>& changedBits)
{
    const size_t bound = CountQueuedTransforms(systems);
    changed.resize_uninitialized(bound);
    changedBits.resize_uninitialized(bound);
    if (bound == 0)
        return 0;
    GatherOutput output{changed.data(), changedBits.data(), bound, {0}};
    CollectChanges(systems, GatherChangedChunk, &output, nullptr);
    const size_t count = output.reserved.load(std::memory_order_relaxed);
    changed.resize_uninitialized(count);
    changedBits.resize_uninitialized(count);
    return count;
}

bool TransformChangeDispatch::ConsumeAnyChanged(uint64_t systems)
{
    std::atomic<unsigned> chunks{0};
    CollectChanges(systems, CountChangedChunk, &chunks, nullptr);
    return chunks.load(std::memory_order_relaxed) != 0;
}

// The transform class's part

void InitializeTransformChangeHandling()
{
    if (HasTransformChangeDispatch() && gHasChangedDeprecatedSystem == -1)
    {
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        gHasChangedDeprecatedSystem =
            dispatch.RegisterSystemForTypes("gHasChangedDeprecatedSystem", TypeOf<Transform>(),
                                            kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale);
        dispatch.SetHasChangedSystem(gHasChangedDeprecatedSystem);
    }
    if (HasMessageHandler())
    {
        MessageHandler& handler = GetMessageHandler();
        handler.RegisterCallback(TypeOf<Transform>(), kOnDidAddComponent, TransformDidAddComponent,
                                 TypeOf<Component>());
        handler.RegisterCallback(TypeOf<Transform>(), kOnDidRemoveComponent, TransformDidRemoveComponent,
                                 TypeOf<Component>());
    }
}

void CleanupTransformChangeHandling()
{
    if (HasTransformChangeDispatch())
        GetTransformChangeDispatch().UnregisterSystem(gHasChangedDeprecatedSystem);
    gHasChangedDeprecatedSystem = -1;
}
