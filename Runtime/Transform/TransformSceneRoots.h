#pragma once
// Scene membership of root transforms. A scene keeps its root transforms on an intrusive list whose
// nodes live in the transforms; the scene manager owns the list heads and installs
// TransformSceneInterface so that transforms can join the right scene when they become roots.
#include <cstdint>

class Transform;
// The scene manager's record of one scene (defined by the scene layer).
class RuntimeScene;

// A node of a scene's root list (circular, doubly linked, with a head node whose owner is null). Both
// links are null while the node is on no list.
struct SceneRootListNode
{
    SceneRootListNode* prev = nullptr;
    SceneRootListNode* next = nullptr;
    Transform* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    // Makes this node an empty list head.
    void InitializeAsHead()
    {
        prev = this;
        next = this;
        owner = nullptr;
    }
    // Links the node at the tail of the list of head (unlinking it from any list first).
    void InsertAtTail(SceneRootListNode& head)
    {
        RemoveFromList();
        prev = head.prev;
        next = &head;
        head.prev->next = this;
        head.prev = this;
    }
    // Puts this node in other's place on its list; other ends on no list.
    void ReplaceInList(SceneRootListNode& other)
    {
        RemoveFromList();
        if (!other.IsInList())
            return;
        prev = other.prev;
        next = other.next;
        prev->next = this;
        next->prev = this;
        other.prev = nullptr;
        other.next = nullptr;
    }
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }
};

// What the transforms need of the scene manager. Members left null act as if there were no scenes.
struct TransformSceneInterface
{
    // The scene on top of the stack of scenes being loaded; null when none.
    RuntimeScene* (*getLoadingScene)() = nullptr;
    // The current scene (the active one, else the top of the loading stack); null when none.
    RuntimeScene* (*getCurrentScene)() = nullptr;
    // Appends a root transform that is on no list to the scene's root list: links its node
    // (Transform::GetSceneRootNode) at the tail, sets its scene (Transform::SetSceneInternal) and does
    // the scene layer's own registration of its game object.
    void (*addRootToScene)(RuntimeScene* scene, Transform& transform) = nullptr;
    // The scene's handle (-1 for none).
    int (*getSceneHandle)(const RuntimeScene* scene) = nullptr;
};

// Installs the interface (null: none). Returns the previous one.
const TransformSceneInterface* SetTransformSceneInterface(const TransformSceneInterface* sceneInterface);
const TransformSceneInterface& GetTransformSceneInterface();
