#pragma once
// The transform of user-interface objects. Besides everything a Transform has, a rect transform places
// a rectangle relative to its father's rectangle: two anchors as fractions of the father's rectangle,
// a size difference to the anchored span, a pivot inside its own rectangle and the position of that
// pivot relative to the anchors.
//
// The local position in the transform hierarchy stays the one truth for position. A change of a layout
// value moves the local x and y to the position the anchors imply; a move made by anything else (a
// "foreign" move, raised for the rect transforms' change system) stays pending until the next flush,
// setter, GetAnchoredPosition, GetRect, reparenting or per-frame update, which derive the anchored
// position back from the local position. Size changes flow down to child rect transforms and are
// announced with "OnRectTransformDimensionsChange", children before their father.
//
// For rect transform R whose father F is a rect transform with rectangle (fx, fy, fw, fh) (all zero
// without such a father):
//   anchor-min point  m = (fx + fw * anchorMin.x, fy + fh * anchorMin.y), anchor-max point M likewise;
//   size              = sizeDelta + (M - m);
//   local x, y        = m + anchoredPosition + (M - m) * pivot;
//   own rectangle     = (-width * pivot.x, -height * pivot.y, width, height).
//
// Every operation that reads or writes layout values runs inside one level of a global update depth; a
// flush of pending foreign moves only runs at depth 1 or less, so layout work started from inside
// layout work (message handlers, nested setters) never re-enters the flush. Main thread only.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/Transform.h"

class GameObject;
class IAnimationBinding;

namespace UI
{
class RectTransform;

// What rect transforms need of the transform change dispatch: a change system and a hierarchy system
// whose interest comes from the rect transform type, and the collection of the change system's pending
// transforms. The dispatch installs it; a member left null acts as if no dispatch existed (handles -1,
// nothing collected).
struct RectTransformDispatch
{
    typedef void (*HierarchyCallback)(const TransformAccess* transforms, uint32_t count);

    // Registers a change system for the type and its subclasses with the change kinds
    // (TransformChangeKindBits); the handle 0-63 or -1.
    int (*registerChangeSystemForType)(const char* name, const RuntimeTypeRecord* type,
                                       uint32_t kindMask) = nullptr;
    // Frees the handle and sets it to -1 (nothing for -1).
    void (*unregisterChangeSystem)(int& handle) = nullptr;
    // Registers a hierarchy system for the type and its subclasses with the notification types
    // (TransformHierarchyChangeType); the handle 0-30 or -1.
    int (*registerHierarchySystemForType)(const char* name, const RuntimeTypeRecord* type, uint32_t types,
                                          HierarchyCallback callback) = nullptr;
    void (*unregisterHierarchySystem)(int& handle) = nullptr;
    // Collects and clears the pending changes of the systems: the changed transforms replace the array's
    // contents; returns their count.
    size_t (*getChangedTransforms)(uint64_t systems, dynamic_array<TransformAccess>& changed) = nullptr;
};

// What a sprite renderer on a rect transform's game object tells the layout defaults.
struct SpriteRendererSizing
{
    bool hasSprite = false;
    // The sprite rectangle's width and height divided by the sprite's pixels per unit.
    Vector2f size;
    // The minimum corner of the sprite's local bounds.
    Vector2f boundsMin;
};

// What rect transforms need of the subsystems above the object model. Installed by them; a member left
// null skips what it serves.
struct RectTransformServices
{
    // The animation module: records the binding object of a class's animatable properties.
    void (*registerAnimationBinding)(const RuntimeTypeRecord* type, int bindingKind,
                                     IAnimationBinding* binding) = nullptr;
    // The scripting bridge: calls the managed static method "SendReapplyDrivenProperties" of the managed
    // class "RectTransform" with the rect transform's managed object.
    void (*sendReapplyDrivenProperties)(RectTransform& rect) = nullptr;
    // The renderers: false when the game object has no sprite renderer; otherwise fills the sizing.
    bool (*getSpriteRendererSizing)(GameObject& gameObject, SpriteRendererSizing& sizing) = nullptr;
};

// The animation module's binding kind of the rect transform properties.
inline constexpr int kRectTransformAnimationBindingKind = 28;

class RectTransform : public Transform
{
    VELMO_DECLARE_OBJECT(RectTransform, Transform)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    // Message flags of the rect updates.
    enum MessageFlags : int
    {
        // Announce "OnRectTransformDimensionsChange" for every rectangle that changed.
        kSendDimensionsChange = 1,
    };
    // What UpdateRect did.
    enum UpdateRectResult : uint32_t
    {
        kLocalPositionMoved = 1,
        kRectChanged = 2,
    };

    RectTransform(MemLabelId label, ObjectCreationMode mode);
    ~RectTransform() override;

    // Class callbacks. Initialisation installs the transform's rect transform hooks, registers the
    // change and hierarchy systems (when a dispatch is installed), fills the player loop's rect transform
    // slot with UpdateAllRectTransforms, handles "OnBeforeTransformParentChanged"
    // with UpdateAllRectTransforms and registers the animation binding (when an animation module is
    // installed); cleanup undoes all of it.
    static void InitializeClass();
    static void CleanupClass();

    // Installs the dispatch (null: none) and returns the previous one. While the class is initialised,
    // the systems move over: unregistered from the previous dispatch and registered with the new one.
    static const RectTransformDispatch* SetDispatch(const RectTransformDispatch* dispatch);
    // Installs the services (null: none) and returns the previous ones.
    static const RectTransformServices* SetServices(const RectTransformServices* services);
    // The bit of "gRectTransformGlobalTChangeSystem" (0 while it is not registered).
    static uint64_t GetChangeSystemMask();
    static int GetChangeSystemHandle();
    static int GetHierarchySystemHandle();
    // The rect update depth (0 outside any layout operation).
    static int GetUpdateDepth();

    // The per-frame update (the player loop's rect transform slot): every rect transform whose position
    // was changed by something else since the last time gets the anchored position its local position
    // implies. Also the class's handler of "OnBeforeTransformParentChanged" and what the managed
    // interface's forced update calls.
    static void UpdateAllRectTransforms();

    // Object and component operations.
    // The transform's awake, then: activation (mode 8) flushes; the rectangles are recomputed, announced
    // unless the mode has any of the bits 0, 2 and 3; driven properties are asked to be reapplied for mode
    // 8 and for modes without those bits. So loading (3) does neither, attachment to an inactive game
    // object (0) does both, activation (8) asks for reapplication without announcing.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The transform's reset and the layout defaults, anchored position (0, 0), rectangle dirty.
    void Reset() override;
    // Sizes the rect transform after the sprite of a sprite renderer on its game object.
    void SmartReset() override;
    // Mode 1 (the component itself is being destroyed): "OnRectTransformRemoved" to this game object and
    // every descendant's in pre-order. Always: driven properties asked to be reapplied.
    void Deactivate(DeactivateOperation mode) override;
    // Anchors, size delta and pivot back to their defaults (the anchored position stays), rectangle
    // dirty, then SmartReset.
    void ResetToLayoutDefaults() override;

    // Layout values. The setters flush pending moves first and return false, doing nothing, when the new
    // value equals the old one within 10 units in the last place per component; otherwise they store it,
    // recompute the rectangles below and announce the changes.
    Rectf GetRect();
    Vector2f GetAnchoredPosition();
    Vector2f GetAnchorMin() const { return m_AnchorMin; }
    Vector2f GetAnchorMax() const { return m_AnchorMax; }
    Vector2f GetSizeDelta() const { return m_SizeDelta; }
    Vector2f GetPivot() const { return m_Pivot; }
    bool SetAnchorMin(const Vector2f& value);
    bool SetAnchorMax(const Vector2f& value);
    bool SetAnchoredPosition(const Vector2f& value);
    bool SetSizeDelta(const Vector2f& value);
    bool SetPivot(const Vector2f& value);
    // Stores the anchored position without any update (a rect transform replacing or merged with a
    // transform takes the old local x and y).
    void SetAnchoredPositionField(const Vector2f& value) { m_AnchoredPosition = value; }
    // The cached rectangle as it stands (no update).
    const Rectf& GetCachedRect() const { return m_CachedRect; }
    bool IsRectDirty() const { return m_RectDirty; }

    // Layout steps.
    // At depth 1 or less: from this transform, climbs to the highest ancestor whose foreign-move bit is
    // set, clears the bit in that subtree and recomputes the anchored position of every rect transform
    // that had it. Then queues the block.
    void FlushPendingPositions(bool send);
    // The anchored position implied by the local position: set through SetAnchoredPosition with send,
    // stored directly without.
    void RecomputeAnchoredPosition(bool send);
    // Moves the local x and y to the anchor-implied position and recomputes the cached rectangle;
    // returns UpdateRectResult bits.
    uint32_t UpdateRect();
    // UpdateRect (or, with an explicit rectangle, stores it); when the rectangle changed, the same for
    // every child rect transform, then with kSendDimensionsChange announces it. Stops where a rectangle
    // did not change.
    static void UpdateRectRecursive(RectTransform& rect, int messageFlags,
                                    const Rectf* explicitRect = nullptr);
    // The world position and the rectangle's size, and putting them back after the transform moved in the
    // tree (reparenting and instantiation keep a rect transform's world placement with these).
    void CaptureWorldPositionAndSize(Vector3f& worldPosition, float& width, float& height);
    void RestoreWorldPositionAndSize(const Vector3f& worldPosition, float width, float height,
                                     int messageFlags);
    // Asks managed code to reapply the properties that layout components drive, when the scripting
    // manager exists.
    void SendReapplyDrivenProperties();

  private:
    // The anchor points of the father's rectangle (a dirty father rectangle is brought up to date first).
    void ComputeAnchorPoints(Vector2f& anchorMinPoint, Vector2f& anchorMaxPoint) const;
    Vector3f ComputeAnchorImpliedPosition(const Vector2f& anchorMinPoint, const Vector2f& anchorMaxPoint,
                                          float z) const;
    // Stores a local position without raising this class's own change system, and queues the block.
    void MoveLocalPositionQuietly(const Vector3f& position);
    bool SetLayoutValue(Vector2f RectTransform::*field, const Vector2f& value);

    Rectf m_CachedRect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_PositionFromAnchorsPending;
    bool m_RectDirty;
};
} // namespace UI
