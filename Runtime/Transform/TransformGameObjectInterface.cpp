// What a game object needs of its transform (GameObjectTransformInterface): the tree queries that
// activation walks, the scene handle, and the repairs that merge two transforms of one game object or
// put a new transform in the place of the old one.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

class TransformGameObjectLinks
{
  public:
    static Transform& Of(Component* component) { return *static_cast<Transform*>(component); }

    static Component* GetParent(Component* transform) { return Of(transform).m_Father; }
    static int GetChildCount(Component* transform) { return Of(transform).GetChildCount(); }
    static Component* GetChild(Component* transform, int index) { return Of(transform).m_Children[index]; }

    static int GetSceneHandle(Component* transform)
    {
        const RuntimeScene* scene = Of(transform).GetScene();
        const TransformSceneInterface& scenes = GetTransformSceneInterface();
        return scene != nullptr && scenes.getSceneHandle != nullptr ? scenes.getSceneHandle(scene) : -1;
    }

    // Replaces the first entry of child in the father's list by replacement (or drops it when
    // replacement is null).
    static void ReplaceChild(Transform& father, Transform* child, Transform* replacement)
    {
        for (size_t i = 0; i < father.m_Children.size(); ++i)
            if (father.m_Children[i] == child)
            {
                if (replacement != nullptr)
                    father.m_Children[i] = replacement;
                else
                    father.m_Children.erase(father.m_Children.begin() + i);
                return;
            }
    }

    static void MergeTransforms(Component* keptComponent, Component* discardedComponent)
    {
        Transform& kept = Of(keptComponent);
        Transform& discarded = Of(discardedComponent);
        const bool wasAttached = kept.IsAttached() || discarded.IsAttached();
        // The relinking works on the object tree alone: both trees give their TRS values back to the
        // serialized fields and lose their blocks; whatever was attached is attached again afterwards.
        kept.DetachHierarchy();
        discarded.DetachHierarchy();

        dynamic_array<Transform*> toReattach(kMemTempAlloc);
        toReattach.push_back(&kept);
        Transform* father = discarded.m_Father;
        if (father != nullptr)
        {
            toReattach.push_back(father);
            if (father != &kept && !father->IsChildOf(&kept))
            {
                if (kept.m_Father != nullptr)
                {
                    toReattach.push_back(kept.m_Father);
                    ReplaceChild(*kept.m_Father, &kept, nullptr);
                }
                ReplaceChild(*father, &discarded, &kept);
                kept.m_Father = father;
                kept.LeaveSceneRootList();
            }
            else
            {
                ReplaceChild(*father, &discarded, nullptr);
            }
            discarded.m_Father = nullptr;
        }
        for (Transform* child : discarded.m_Children)
        {
            if (child == &kept || kept.IsChildOf(child))
            {
                // Moving it under the kept transform would close a cycle: it becomes a root.
                child->m_Father = nullptr;
                toReattach.push_back(child);
                continue;
            }
            child->m_Father = &kept;
            kept.m_Children.push_back(child);
        }
        discarded.m_Children.clear();

        if (discarded.IsSceneRoot() && kept.m_Father == nullptr && !kept.IsSceneRoot())
        {
            kept.m_SceneRootLink.ReplaceInList(discarded.m_SceneRootLink);
            kept.m_Scene = discarded.m_Scene;
        }
        discarded.LeaveSceneRootList();

        if (kept.GetType() != discarded.GetType())
        {
            kept.SetSerializedTRS(discarded.m_LocalPosition, discarded.m_LocalRotation, discarded.m_LocalScale);
            // A rect transform keeps the taken-over position when its layout is next applied.
            const RectTransformHooks& rect = Transform::GetRectTransformHooks();
            if (kept.IsRectTransform() && rect.setAnchoredPositionField != nullptr)
                rect.setAnchoredPositionField(kept, discarded.m_LocalPosition.x, discarded.m_LocalPosition.y);
        }
        if (wasAttached)
            for (Transform* transform : toReattach)
                transform->EnsureAttached();
    }

    static void TakeOverTransform(Component* newComponent, Component* oldComponent)
    {
        Transform& to = Of(newComponent);
        Transform& from = Of(oldComponent);
        // A new transform normally has no block; one that has gives its own up.
        to.DetachHierarchy();
        from.SyncSerializedTRS();
        // The slot keeps the local values; the serialized copy matches it so that an awake that copies
        // the serialized values into the slot changes nothing.
        to.SetSerializedTRS(from.m_LocalPosition, from.m_LocalRotation, from.m_LocalScale);

        if (Transform* father = from.m_Father)
        {
            ReplaceChild(*father, &from, &to);
            to.m_Father = father;
            from.m_Father = nullptr;
        }
        for (Transform* child : from.m_Children)
        {
            child->m_Father = &to;
            to.m_Children.push_back(child);
        }
        from.m_Children.clear();

        if (from.IsSceneRoot())
        {
            to.m_SceneRootLink.ReplaceInList(from.m_SceneRootLink);
            to.m_Scene = from.m_Scene;
        }
        from.m_Scene = nullptr;

        if (from.m_Hierarchy != nullptr)
        {
            to.m_Hierarchy = from.m_Hierarchy;
            to.m_HierarchyIndex = from.m_HierarchyIndex;
            to.m_Hierarchy->m_Transforms[to.m_HierarchyIndex] = &to;
            from.m_Hierarchy = nullptr;
            from.m_HierarchyIndex = -1;
        }

        const RectTransformHooks& rect = Transform::GetRectTransformHooks();
        if (to.IsRectTransform() && rect.setAnchoredPositionField != nullptr)
            rect.setAnchoredPositionField(to, from.m_LocalPosition.x, from.m_LocalPosition.y);
    }

    static void DidReplaceTransform(Component* newComponent)
    {
        Transform& transform = Of(newComponent);
        if (!transform.IsAttached())
            return;
        const TransformDispatchHooks& hooks = GetTransformDispatchHooks();
        const uint32_t slot = static_cast<uint32_t>(transform.m_HierarchyIndex);
        if (hooks.recomputeInterest != nullptr)
            hooks.recomputeInterest(*transform.m_Hierarchy, slot);
        if (hooks.notifyTransform != nullptr)
            hooks.notifyTransform(*transform.m_Hierarchy, slot, kHierarchyChangeTransformReplaced);
    }

    static GameObjectTransformInterface Make()
    {
        GameObjectTransformInterface links;
        links.getParent = GetParent;
        links.getChildCount = GetChildCount;
        links.getChild = GetChild;
        links.getSceneHandle = GetSceneHandle;
        links.mergeTransforms = MergeTransforms;
        links.takeOverTransform = TakeOverTransform;
        links.didReplaceTransform = DidReplaceTransform;
        // A missing transform is added by the game object with the Transform class's factory.
        links.addMissingTransform = nullptr;
        return links;
    }
};

namespace TransformGameObjectInterfaceInternals
{
const GameObjectTransformInterface kTransformGameObjectInterface = TransformGameObjectLinks::Make();
} // namespace TransformGameObjectInterfaceInternals

void Transform::InitializeClass()
{
    SetGameObjectTransformInterface(&TransformGameObjectInterfaceInternals::kTransformGameObjectInterface);
    InitializeTransformChangeHandling();
}

void Transform::CleanupClass()
{
    CleanupTransformChangeHandling();
    if (&GetGameObjectTransformInterface() == &TransformGameObjectInterfaceInternals::kTransformGameObjectInterface)
        SetGameObjectTransformInterface(nullptr);
}
