#pragma once
// The transform component: a game object's place in the parent/child tree and its local position,
// rotation and scale.
//
// The object-level tree (m_Father, m_Children) is the authority on structure. All transforms of one
// tree also share a TransformHierarchy block that mirrors the tree in pre-order and holds the local
// TRS values; once the tree is attached (the first AwakeFromLoad), the block's slot is the truth for
// the TRS values and the serialized fields m_LocalPosition/m_LocalRotation/m_LocalScale are stale
// until SyncSerializedTRS copies them back. Every tree edit here keeps object tree and block in step.
//
// Roots of a scene are on that scene's root list (m_SceneRootLink, m_Scene). The spatial operations
// (local and world values, matrices, point conversions) are defined in TransformSpatial.cpp.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformSceneRoots.h"

class Matrix3x3f;
class Matrix4x4f;
class MessageDescriptor;
struct TransformHierarchy;

// The parts of a rect transform that the transform's own operations call. The rect transform class
// installs them; they run only for transforms of that class or its subclasses.
struct RectTransformHooks
{
    // The rect transform's world position and rectangle size, before a reparenting.
    void (*captureWorldPositionAndSize)(Transform& rect, Vector3f& worldPosition, float& width, float& height) =
        nullptr;
    // Restores them after the reparenting (message flags: bit 0 announces size changes).
    void (*restoreWorldPositionAndSize)(Transform& rect, const Vector3f& worldPosition, float width, float height,
                                        int messageFlags) = nullptr;
    // Stores the anchored position without any update (a rect transform replacing a transform).
    void (*setAnchoredPositionField)(Transform& rect, float x, float y) = nullptr;
};

class alignas(16) Transform : public Component
{
    VELMO_DECLARE_OBJECT(Transform, Component)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    typedef dynamic_array<Transform*> TransformList;

    // Options of SetParent.
    enum SetParentOption : uint32_t
    {
        kWorldPositionStays = 1,
        // What the managed interface passes when the local values are kept; no bit of it is honoured.
        kLocalPositionStays = 2,
    };

    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    // Class callbacks: install and remove the game object's transform interface, the has-changed system and
    // the handlers that keep type-driven change interests in step with the components.
    static void InitializeClass();
    static void CleanupClass();

    // Rect transform hooks (null: none). Returns the previous ones.
    static const RectTransformHooks* SetRectTransformHooks(const RectTransformHooks* hooks);
    static const RectTransformHooks& GetRectTransformHooks();
    // Whether this transform is a UI::RectTransform (or of a subclass).
    bool IsRectTransform() const;

    // Object's operations.
    // A root leaves its scene's root list; the transform in slot 0 frees the block.
    void CleanupBeforeDelete() override;
    // Attaches the tree when the transform has no block; mode 0 copies the serialized TRS into the slot;
    // a root that is on no scene list and not persistent joins the loading or current scene.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Load-time repair: non-finite TRS values, degenerate rotations, the father's child list and broken
    // child entries.
    void CheckConsistency() override;
    // Identity rotation, zero position and unit scale, into the serialized fields.
    void Reset() override;
    // Empty here; rect transforms reset their layout values.
    virtual void ResetToLayoutDefaults() {}

    // Queries (main thread).
    TransformAccess GetTransformAccess() const
    {
        if (m_Hierarchy == nullptr)
            const_cast<Transform*>(this)->RebuildTransformHierarchy();
        return TransformAccess{m_Hierarchy, static_cast<uint32_t>(m_HierarchyIndex)};
    }
    bool IsAttached() const { return m_Hierarchy != nullptr; }
    TransformHierarchy* GetHierarchy() const { return m_Hierarchy; }
    int GetHierarchyIndex() const { return m_HierarchyIndex; }
    // Attaches the tree when the transform has no block.
    Transform& EnsureAttached();
    Transform* GetParent() const { return m_Father; }
    int GetChildCount() const { return static_cast<int>(m_Children.size()); }
    // The caller checks the range.
    Transform* GetChild(int index) const { return m_Children[index]; }
    const TransformList& GetChildren() const { return m_Children; }
    Transform* GetRoot();
    int GetHierarchyDepth() const;
    // 1 plus the counts of the children, through the object tree (needs no block).
    int CountTransformsInSubtree() const;
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform* other) const;
    // Position in the father's child list; 0 for a root; the child count when not found.
    int GetSiblingIndex() const;
    // Slot of the last descendant (the own slot without children).
    int32_t GetLastDescendantSlot() const;
    int GetHierarchyCapacity() const;
    int GetHierarchyCount() const;

    // The scene of this transform when it is itself listed as a scene root, otherwise its root's.
    RuntimeScene* GetScene() const;
    bool IsSceneRoot() const { return m_SceneRootLink.IsInList(); }
    // For the scene manager.
    SceneRootListNode& GetSceneRootNode() { return m_SceneRootLink; }
    void SetSceneInternal(RuntimeScene* scene) { m_Scene = scene; }

    // Descendant by a "/"-separated name path ("..": the father; a leading "/": FindTransformByPath);
    // null when none. The empty path gives this transform.
    Transform* Find(const char* path);
    // Names of the game objects from just below ancestor down to this transform, joined by "/" (up to
    // the root when ancestor is not an ancestor).
    core::string BuildPathTo(const Transform* ancestor) const;

    // Edits (main thread).
    // Reparents under newParent (null: becomes a root). kWorldPositionStays keeps the world pose. False
    // when refused: a game object involved is being destroyed, or an old or new parent's game object is
    // being activated or deactivated (logged), or newParent is this transform or a descendant.
    bool SetParent(Transform* newParent, uint32_t options = kWorldPositionStays);
    // Moves the transform to the index among its siblings (out-of-range indices, negative ones too,
    // select the last place).
    void SetSiblingIndex(int index, bool notify = true);
    // Unlinks a transform whose game object is being destroyed (before its objects are deleted).
    void RemoveFromParent();
    // Builds a fresh block for the whole tree that contains this transform.
    void RebuildTransformHierarchy();
    // Reallocates the tree's block with another slot count (never below the tree's transform count).
    void SetHierarchyCapacity(uint32_t capacity);
    // Grows the block (to twice the need) when extra more transforms would not fit.
    void EnsureHierarchyCapacity(uint32_t extra);
    // Copies every slot's TRS back to its owner's serialized fields, detaches every owner and frees the
    // block.
    void DetachHierarchy();
    // Instantiation (TransformClone.cpp): copies the subtree of source, slots and all, into a new block
    // (parent null) or into free slots of the parent's block under the parent (after its last
    // descendant). For every new slot, in depth-first order, produceCopy makes the copy of that slot's
    // source transform (with its game object); the copies then get their slots, fathers and children and
    // the block is queued with the change dispatch. Returns the copy of source.
    typedef Transform* (*ProduceTransformCopy)(Transform& source, void* userData);
    static Transform* CopySubtree(Transform& source, Transform* parent, ProduceTransformCopy produceCopy,
                                  void* userData);
    // Delivers the message to this game object and then, in pre-order, to every descendant's.
    void SendMessageToSubtree(const MessageDescriptor& message, MessageData& data);
    void SendMessageToSubtree(const MessageDescriptor& message);

    // Serialized fields and the slot.
    void SyncSerializedTRS();
    // Writes the serialized values into the slot and marks the change (own, position, rotation, scale).
    void CopySerializedTRSToSlot();
    Vector3f GetSerializedLocalPosition() const { return m_LocalPosition; }
    Quaternionf GetSerializedLocalRotation() const { return m_LocalRotation; }
    Vector3f GetSerializedLocalScale() const { return m_LocalScale; }
    // Sets the serialized fields only (what loading does); the slot is not touched.
    void SetSerializedTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // The has-changed flag (the has-changed system's bit in the slot). Neither form queues the block.
    bool GetHasChanged() const;
    void SetHasChanged(bool changed);

    // Local values (TransformSpatial.cpp). Setters compare with the stored value and raise change marks
    // for this transform and its descendants only when it changed; the plain forms then queue the block.
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    void SetLocalPosition(const Vector3f& position);
    // Rotations are normalised (a zero quaternion becomes the identity).
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // With extra change systems for this transform and its descendants; the caller queues.
    void SetLocalPositionWithSystems(const Vector3f& position, uint64_t extraSystems);
    void SetLocalRotationWithSystems(const Quaternionf& rotation, uint64_t extraSystems);
    void SetLocalScaleWithSystems(const Vector3f& scale, uint64_t extraSystems);
    // Without the excluded systems; the caller queues.
    void SetLocalPositionExcluding(const Vector3f& position, uint64_t excludedSystems);
    // Angles in degrees; order: RotationOrder.
    void SetLocalEulerAngles(const Vector3f& degrees, int order);

    // World values.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetLossyScale() const;
    Matrix3x3f GetWorldScaleMatrix() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionNoQueue(const Vector3f& position);
    void SetRotationNoQueue(const Quaternionf& rotation);
    // Moves the transform so that its local point lands on the world point.
    void SetPositionWithLocalOffset(const Vector3f& worldPoint, const Vector3f& localPoint);
    // Turns the world rotation about the world axis by the angle (radians); the position stays.
    void RotateAround(const Vector3f& worldAxis, float angle);
    // Turns the transform so that its z axis points at the world point, with y towards the up hint.
    void LookAt(const Vector3f& worldPoint, const Vector3f& worldUp);

    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    // Scale class of the transform and its ancestors combined (TransformScaleClass bits).
    uint32_t GetTransformType() const;

    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Vector3f TransformVector(const Vector3f& vector) const;
    Vector3f InverseTransformVector(const Vector3f& vector) const;

  private:
    friend struct TransformHierarchy;
    friend class TransformGameObjectLinks;
    friend Transform* FindTransformByPath(const char* path);

    // The steps of SetParent that move the slots; returns the hierarchy-change type of the move.
    uint32_t MoveSlotsToParent(Transform* oldParent, Transform* newParent, int32_t insertAfter);
    // Gives this transform the next slot of a block being rebuilt, then its subtree in pre-order.
    void FillRebuiltSlots(TransformHierarchy& hierarchy, uint32_t& counter, int32_t parentSlot, uint64_t hasChangedMask);
    void JoinSceneAfterAwake();
    void LeaveSceneRootList();
    void AddToSceneRootList(RuntimeScene* scene);
    Transform* FindInternal(const char* path, bool activeOnly);

    TransformHierarchy* m_Hierarchy;
    int32_t m_HierarchyIndex;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformList m_Children;
    Transform* m_Father;
    SceneRootListNode m_SceneRootLink;
    RuntimeScene* m_Scene;
};

// A transform among the active game objects by a "/"-separated name path; a leading "/" restricts the
// first name to roots. Null when none.
Transform* FindTransformByPath(const char* path);
// Appends "/" and the name to the path, or assigns the name when the path is empty.
void AppendPathComponent(core::string& path, const char* name);
