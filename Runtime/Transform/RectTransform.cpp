#include "Runtime/Transform/RectTransform.h"
#include <cmath>
#include <cstdlib>
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/Serialize/Transfer/FieldNameConversion.h"
#include "Runtime/Transform/RectTransformPropertyBinding.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace RectTransformInternals
{
using UI::RectTransform;

constexpr Vector2f kRectDefaultAnchor(0.5f, 0.5f);
constexpr Vector2f kRectDefaultSizeDelta(100.0f, 100.0f);
constexpr Vector2f kRectDefaultPivot(0.5f, 0.5f);
// Awake modes with any of these bits neither announce sizes nor (except activation) ask for driven
// properties: bit 0 and 2 (loading, instantiation), bit 3 (activation).
constexpr int kQuietAwakeModeBits = 13;

const UI::RectTransformDispatch kNoRectDispatch;
const UI::RectTransformDispatch* gRectDispatch = &kNoRectDispatch;
const UI::RectTransformServices kNoRectServices;
const UI::RectTransformServices* gRectServices = &kNoRectServices;

int gRectUpdateDepth = 0;
int gRectChangeSystem = -1;
int gRectHierarchySystem = -1;
bool gRectClassInitialized = false;
UI::RectTransformPropertyBinding* gRectPropertyBinding = nullptr;

// One level of the rect update depth for the lifetime of the scope.
struct RectUpdateDepthScope
{
    RectUpdateDepthScope() { ++gRectUpdateDepth; }
    ~RectUpdateDepthScope() { --gRectUpdateDepth; }
    RectUpdateDepthScope(const RectUpdateDepthScope&) = delete;
    RectUpdateDepthScope& operator=(const RectUpdateDepthScope&) = delete;
};

uint64_t RectChangeSystemMask()
{
    return gRectChangeSystem >= 0 ? uint64_t(1) << gRectChangeSystem : 0;
}

// Equal within 10 units in the last place; values of opposite sign compare by value (0 equals -0).
bool SameWithinTenUlps(float a, float b)
{
    if (a == b)
        return true;
    if (std::signbit(a) != std::signbit(b))
        return false;
    const int64_t distance = static_cast<int64_t>(FloatAsBits(a)) - static_cast<int64_t>(FloatAsBits(b));
    return std::llabs(distance) <= 10;
}

// Whether the id still names the object: message handlers run during layout work may destroy objects.
bool IsRectStillAlive(const Object& object, int instanceID)
{
    return IsLiveObject(instanceID, &object);
}

// The rect transform an id names, or null once it is gone.
RectTransform* FindLiveRectTransform(int instanceID)
{
    Object* object = FindLiveObject(instanceID);
    return object != nullptr ? ObjectDynamicCast<RectTransform>(object) : nullptr;
}

// The ids of the rect transforms among the slots' owners. Work on the owners goes through ids because
// the messages it sends may reparent or destroy transforms and free the blocks the slots point into.
void CollectRectOwnerIDs(const TransformAccess* transforms, size_t count, dynamic_array<int>& ids)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Transform* owner = transforms[i].hierarchy->m_Transforms[transforms[i].index];
        if (owner != nullptr && owner->Is<RectTransform>())
            ids.push_back(owner->GetInstanceID());
    }
}

// The callback of "gRectTransformParentHierarchyChangeSystem": a rect transform under a new father
// recomputes its rectangles.
void OnRectParentHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    dynamic_array<int> ids(kMemTempAlloc);
    CollectRectOwnerIDs(transforms, count, ids);
    RectUpdateDepthScope depth;
    for (int id : ids)
        if (RectTransform* rect = FindLiveRectTransform(id))
            RectTransform::UpdateRectRecursive(*rect, RectTransform::kSendDimensionsChange);
}

void OnRectBeforeTransformParentChanged(Component*, int, MessageData&)
{
    RectTransform::UpdateAllRectTransforms();
}

void RegisterRectSystems()
{
    const UI::RectTransformDispatch& dispatch = *gRectDispatch;
    if (dispatch.registerChangeSystemForType != nullptr)
        gRectChangeSystem = dispatch.registerChangeSystemForType(
            "gRectTransformGlobalTChangeSystem", TypeOf<RectTransform>(), kTransformChangePosition);
    if (dispatch.registerHierarchySystemForType != nullptr)
        gRectHierarchySystem = dispatch.registerHierarchySystemForType(
            "gRectTransformParentHierarchyChangeSystem", TypeOf<RectTransform>(), kHierarchyChangeParent,
            OnRectParentHierarchyChanged);
}

void UnregisterRectSystems(const UI::RectTransformDispatch& dispatch)
{
    if (gRectChangeSystem != -1 && dispatch.unregisterChangeSystem != nullptr)
        dispatch.unregisterChangeSystem(gRectChangeSystem);
    if (gRectHierarchySystem != -1 && dispatch.unregisterHierarchySystem != nullptr)
        dispatch.unregisterHierarchySystem(gRectHierarchySystem);
    gRectChangeSystem = -1;
    gRectHierarchySystem = -1;
}

// The transform's rect transform hooks; Transform calls them for rect transforms only.
void CaptureRectPlacement(Transform& rect, Vector3f& worldPosition, float& width, float& height)
{
    static_cast<RectTransform&>(rect).CaptureWorldPositionAndSize(worldPosition, width, height);
}

void RestoreRectPlacement(Transform& rect, const Vector3f& worldPosition, float width, float height,
                          int messageFlags)
{
    static_cast<RectTransform&>(rect).RestoreWorldPositionAndSize(worldPosition, width, height, messageFlags);
}

void StoreRectAnchoredPosition(Transform& rect, float x, float y)
{
    static_cast<RectTransform&>(rect).SetAnchoredPositionField(Vector2f(x, y));
}

RectTransformHooks MakeRectTransformHooks()
{
    RectTransformHooks hooks;
    hooks.captureWorldPositionAndSize = CaptureRectPlacement;
    hooks.restoreWorldPositionAndSize = RestoreRectPlacement;
    hooks.setAnchoredPositionField = StoreRectAnchoredPosition;
    return hooks;
}

const RectTransformHooks kRectTransformHooks = MakeRectTransformHooks();
} // namespace RectTransformInternals

using namespace RectTransformInternals;

namespace UI
{
// Class state

void RectTransform::InitializeClass()
{
    RegisterFieldNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
    Transform::SetRectTransformHooks(&kRectTransformHooks);
    RegisterRectSystems();
    SetPlayerLoopSlot(PlayerLoopSlot::RectTransformUpdate, &RectTransform::UpdateAllRectTransforms);
    if (HasMessageHandler())
        GetMessageHandler().RegisterCallback(TypeOf<RectTransform>(), kOnBeforeTransformParentChanged,
                                             OnRectBeforeTransformParentChanged, nullptr);
    if (gRectServices->registerAnimationBinding != nullptr && gRectPropertyBinding == nullptr)
    {
        gRectPropertyBinding = RectTransformPropertyBinding::Create();
        gRectServices->registerAnimationBinding(TypeOf<RectTransform>(), kRectTransformAnimationBindingKind,
                                                gRectPropertyBinding);
    }
    gRectClassInitialized = true;
}

void RectTransform::CleanupClass()
{
    gRectClassInitialized = false;
    ClearPlayerLoopSlot(PlayerLoopSlot::RectTransformUpdate, &RectTransform::UpdateAllRectTransforms);
    UnregisterRectSystems(*gRectDispatch);
    if (&Transform::GetRectTransformHooks() == &kRectTransformHooks)
        Transform::SetRectTransformHooks(nullptr);
    RectTransformPropertyBinding::Destroy(gRectPropertyBinding);
    gRectPropertyBinding = nullptr;
}

const RectTransformDispatch* RectTransform::SetDispatch(const RectTransformDispatch* dispatch)
{
    const RectTransformDispatch* previous = gRectDispatch;
    if (gRectClassInitialized)
        UnregisterRectSystems(*previous);
    gRectDispatch = dispatch != nullptr ? dispatch : &kNoRectDispatch;
    if (gRectClassInitialized)
        RegisterRectSystems();
    return previous;
}

const RectTransformServices* RectTransform::SetServices(const RectTransformServices* services)
{
    const RectTransformServices* previous = gRectServices;
    gRectServices = services != nullptr ? services : &kNoRectServices;
    return previous;
}

uint64_t RectTransform::GetChangeSystemMask()
{
    return RectChangeSystemMask();
}

int RectTransform::GetChangeSystemHandle()
{
    return gRectChangeSystem;
}

int RectTransform::GetHierarchySystemHandle()
{
    return gRectHierarchySystem;
}

int RectTransform::GetUpdateDepth()
{
    return gRectUpdateDepth;
}

// Construction and object operations

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode)
    : Transform(label, mode), m_CachedRect(), m_AnchorMin(kRectDefaultAnchor), m_AnchorMax(kRectDefaultAnchor),
      m_AnchoredPosition(Vector2f::zero), m_SizeDelta(kRectDefaultSizeDelta), m_Pivot(kRectDefaultPivot),
      m_PositionFromAnchorsPending(false), m_RectDirty(true)
{
}

RectTransform::~RectTransform()
{
}

void RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Transform::AwakeFromLoad(mode);
    const int id = GetInstanceID();
    const bool quiet = (mode & kQuietAwakeModeBits) != 0;
    {
        RectUpdateDepthScope depth;
        if ((mode & kActivateAwakeFromLoad) != 0)
        {
            FlushPendingPositions(true);
            if (!IsRectStillAlive(*this, id))
                return;
        }
        m_PositionFromAnchorsPending = true;
        UpdateRectRecursive(*this, quiet ? 0 : kSendDimensionsChange);
        if (!IsRectStillAlive(*this, id))
            return;
        m_PositionFromAnchorsPending = false;
    }
    if (mode == kActivateAwakeFromLoad || !quiet)
        SendReapplyDrivenProperties();
}

void RectTransform::Reset()
{
    Transform::Reset();
    m_AnchorMin = kRectDefaultAnchor;
    m_AnchorMax = kRectDefaultAnchor;
    m_AnchoredPosition = Vector2f::zero;
    m_SizeDelta = kRectDefaultSizeDelta;
    m_Pivot = kRectDefaultPivot;
    m_PositionFromAnchorsPending = false;
    m_RectDirty = true;
}

void RectTransform::SmartReset()
{
    GameObject* gameObject = GetGameObjectPtr();
    SpriteRendererSizing sizing;
    if (gameObject == nullptr || gRectServices->getSpriteRendererSizing == nullptr ||
        !gRectServices->getSpriteRendererSizing(*gameObject, sizing))
        return;
    if (!sizing.hasSprite)
    {
        SetSizeDelta(Vector2f::one);
        return;
    }
    const int id = GetInstanceID();
    SetSizeDelta(sizing.size);
    if (IsRectStillAlive(*this, id) && sizing.size.x != 0.0f && sizing.size.y != 0.0f)
        SetPivot(Vector2f(-sizing.boundsMin.x / sizing.size.x, -sizing.boundsMin.y / sizing.size.y));
}

void RectTransform::Deactivate(DeactivateOperation mode)
{
    const int id = GetInstanceID();
    if (mode == kWillDestroySingleComponentDeactivate)
        SendMessageToSubtree(kOnRectTransformRemoved);
    if (IsRectStillAlive(*this, id))
        SendReapplyDrivenProperties();
}

void RectTransform::ResetToLayoutDefaults()
{
    m_AnchorMin = kRectDefaultAnchor;
    m_AnchorMax = kRectDefaultAnchor;
    m_SizeDelta = kRectDefaultSizeDelta;
    m_Pivot = kRectDefaultPivot;
    m_RectDirty = true;
    SmartReset();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (gRectServices->sendReapplyDrivenProperties != nullptr &&
        GameManagerTable::HasManager(kManagerSlotMonoManager))
        gRectServices->sendReapplyDrivenProperties(*this);
}

// Layout values

Rectf RectTransform::GetRect()
{
    RectUpdateDepthScope depth;
    const int id = GetInstanceID();
    FlushPendingPositions(true);
    if (m_RectDirty && IsRectStillAlive(*this, id))
        UpdateRectRecursive(*this, 0);
    return m_CachedRect;
}

Vector2f RectTransform::GetAnchoredPosition()
{
    RectUpdateDepthScope depth;
    FlushPendingPositions(true);
    return m_AnchoredPosition;
}

bool RectTransform::SetAnchorMin(const Vector2f& value)
{
    return SetLayoutValue(&RectTransform::m_AnchorMin, value);
}

bool RectTransform::SetAnchorMax(const Vector2f& value)
{
    return SetLayoutValue(&RectTransform::m_AnchorMax, value);
}

bool RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    return SetLayoutValue(&RectTransform::m_AnchoredPosition, value);
}

bool RectTransform::SetSizeDelta(const Vector2f& value)
{
    return SetLayoutValue(&RectTransform::m_SizeDelta, value);
}

bool RectTransform::SetPivot(const Vector2f& value)
{
    return SetLayoutValue(&RectTransform::m_Pivot, value);
}

bool RectTransform::SetLayoutValue(Vector2f RectTransform::*field, const Vector2f& value)
{
    RectUpdateDepthScope depth;
    const int id = GetInstanceID();
    FlushPendingPositions(true);
    if (!IsRectStillAlive(*this, id))
        return false;
    Vector2f& stored = this->*field;
    if (SameWithinTenUlps(stored.x, value.x) && SameWithinTenUlps(stored.y, value.y))
        return false;
    stored = value;
    UpdateRectRecursive(*this, kSendDimensionsChange);
    return true;
}

// Layout steps

void RectTransform::ComputeAnchorPoints(Vector2f& anchorMinPoint, Vector2f& anchorMaxPoint) const
{
    Rectf father;
    Transform* parent = GetParent();
    if (parent != nullptr && parent->Is<RectTransform>())
    {
        RectTransform& fatherRect = static_cast<RectTransform&>(*parent);
        if (fatherRect.m_RectDirty)
            UpdateRectRecursive(fatherRect, 0);
        father = fatherRect.m_CachedRect;
    }
    anchorMinPoint =
        Vector2f(father.x + father.width * m_AnchorMin.x, father.y + father.height * m_AnchorMin.y);
    anchorMaxPoint =
        Vector2f(father.x + father.width * m_AnchorMax.x, father.y + father.height * m_AnchorMax.y);
}

Vector3f RectTransform::ComputeAnchorImpliedPosition(const Vector2f& anchorMinPoint,
                                                     const Vector2f& anchorMaxPoint, float z) const
{
    return Vector3f(
        anchorMinPoint.x + m_AnchoredPosition.x + (anchorMaxPoint.x - anchorMinPoint.x) * m_Pivot.x,
        anchorMinPoint.y + m_AnchoredPosition.y + (anchorMaxPoint.y - anchorMinPoint.y) * m_Pivot.y, z);
}

void RectTransform::MoveLocalPositionQuietly(const Vector3f& position)
{
    SetLocalPositionExcluding(position, RectChangeSystemMask());
    TransformHierarchy::QueueChanged(*GetTransformAccess().hierarchy);
}

uint32_t RectTransform::UpdateRect()
{
    uint32_t result = 0;
    Vector2f anchorMinPoint;
    Vector2f anchorMaxPoint;
    ComputeAnchorPoints(anchorMinPoint, anchorMaxPoint);
    const Vector3f local = GetLocalPosition();
    const Vector3f implied = ComputeAnchorImpliedPosition(anchorMinPoint, anchorMaxPoint, local.z);
    if (implied != local)
    {
        MoveLocalPositionQuietly(implied);
        result |= kLocalPositionMoved;
    }
    const float width = m_SizeDelta.x + (anchorMaxPoint.x - anchorMinPoint.x);
    const float height = m_SizeDelta.y + (anchorMaxPoint.y - anchorMinPoint.y);
    const Rectf rect(-width * m_Pivot.x, -height * m_Pivot.y, width, height);
    if (rect != m_CachedRect)
    {
        m_CachedRect = rect;
        result |= kRectChanged;
    }
    m_RectDirty = false;
    return result;
}

void RectTransform::UpdateRectRecursive(RectTransform& rect, int messageFlags, const Rectf* explicitRect)
{
    if (explicitRect != nullptr)
    {
        if (*explicitRect == rect.m_CachedRect)
            return;
        rect.m_CachedRect = *explicitRect;
    }
    else if ((rect.UpdateRect() & kRectChanged) == 0)
    {
        return;
    }
    const int id = rect.GetInstanceID();
    // By index: a child's message handler may change the child list.
    for (int i = 0; i < rect.GetChildCount(); ++i)
    {
        Transform* child = rect.GetChild(i);
        if (!child->Is<RectTransform>())
            continue;
        UpdateRectRecursive(static_cast<RectTransform&>(*child), messageFlags);
        if (!IsRectStillAlive(rect, id))
            return;
    }
    if ((messageFlags & kSendDimensionsChange) != 0)
        rect.SendMessage(kOnRectTransformDimensionsChange);
}

void RectTransform::FlushPendingPositions(bool send)
{
    if (gRectUpdateDepth > 1)
        return;
    const uint64_t bit = RectChangeSystemMask();
    if (bit != 0)
    {
        const TransformAccess access = GetTransformAccess();
        const TransformHierarchy& hierarchy = *access.hierarchy;
        int32_t top = static_cast<int32_t>(access.index);
        for (int32_t father = GetParentSlot(hierarchy, top);
             father != -1 && (hierarchy.m_ChangedSystems[father] & bit) != 0;
             father = GetParentSlot(hierarchy, father))
            top = father;

        // First settle the bits of the whole subtree, then recompute: the recomputation sends messages.
        dynamic_array<int> pending(kMemTempAlloc);
        int32_t slot = top;
        const uint32_t count = hierarchy.m_DeepChildCounts[top];
        for (uint32_t i = 0; i < count; ++i, slot = hierarchy.m_Next[slot])
        {
            uint64_t& changed = hierarchy.m_ChangedSystems[slot];
            if ((changed & bit) == 0)
                continue;
            changed &= ~bit;
            const Transform* owner = hierarchy.m_Transforms[slot];
            if (owner != nullptr && owner->GetType() == TypeOf<RectTransform>())
                pending.push_back(owner->GetInstanceID());
        }
        const int id = GetInstanceID();
        for (int pendingID : pending)
            if (RectTransform* rect = FindLiveRectTransform(pendingID))
                rect->RecomputeAnchoredPosition(send);
        if (!IsRectStillAlive(*this, id))
            return;
    }
    TransformHierarchy::QueueChanged(*GetTransformAccess().hierarchy);
}

void RectTransform::RecomputeAnchoredPosition(bool send)
{
    Vector3f position = GetLocalPosition();
    Vector2f anchorMinPoint;
    Vector2f anchorMaxPoint;
    ComputeAnchorPoints(anchorMinPoint, anchorMaxPoint);
    if (m_PositionFromAnchorsPending)
    {
        position = ComputeAnchorImpliedPosition(anchorMinPoint, anchorMaxPoint, position.z);
        MoveLocalPositionQuietly(position);
        m_PositionFromAnchorsPending = false;
    }
    const Vector2f anchored(
        position.x - (anchorMinPoint.x + (anchorMaxPoint.x - anchorMinPoint.x) * m_Pivot.x),
        position.y - (anchorMinPoint.y + (anchorMaxPoint.y - anchorMinPoint.y) * m_Pivot.y));
    if (send)
        SetAnchoredPosition(anchored);
    else
        m_AnchoredPosition = anchored;
}

void RectTransform::UpdateAllRectTransforms()
{
    const uint64_t bit = RectChangeSystemMask();
    if (bit == 0 || gRectDispatch->getChangedTransforms == nullptr)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    gRectDispatch->getChangedTransforms(bit, changed);
    dynamic_array<int> ids(kMemTempAlloc);
    CollectRectOwnerIDs(changed.data(), changed.size(), ids);
    for (int id : ids)
    {
        RectTransform* rect = FindLiveRectTransform(id);
        if (rect == nullptr)
            continue;
        rect->RecomputeAnchoredPosition(true);
        if ((rect = FindLiveRectTransform(id)) != nullptr && rect->IsAttached())
            TransformHierarchy::QueueChanged(*rect->GetHierarchy());
    }
}

void RectTransform::CaptureWorldPositionAndSize(Vector3f& worldPosition, float& width, float& height)
{
    RectUpdateDepthScope depth;
    FlushPendingPositions(true);
    const Rectf rect = GetRect();
    width = rect.width;
    height = rect.height;
    worldPosition = GetPosition();
}

void RectTransform::RestoreWorldPositionAndSize(const Vector3f& worldPosition, float width, float height,
                                                int messageFlags)
{
    RectUpdateDepthScope depth;
    const int id = GetInstanceID();
    FlushPendingPositions(true);
    if (!IsRectStillAlive(*this, id))
        return;
    const Rectf current = GetRect();
    m_SizeDelta += Vector2f(width - current.width, height - current.height);
    UpdateRect();

    // The world-space error mapped into the father's space; a root's local space is world space.
    const Vector3f error = worldPosition - GetPosition();
    const Transform* father = GetParent();
    const Vector3f localError =
        father != nullptr ? father->GetWorldToLocalMatrix().MultiplyVector3(error) : error;
    m_AnchoredPosition += Vector2f(localError.x, localError.y);
    // The size step above already cached the new rectangle; measured against it, the final update would
    // see no change and would neither lay out the children nor announce the new size.
    m_CachedRect = current;
    UpdateRectRecursive(*this, messageFlags);
}
} // namespace UI
