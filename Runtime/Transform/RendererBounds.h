#pragma once
// Bounding boxes of renderers and of game objects through their renderers: in world space, and in the
// local space of the renderer's transform. The renderers install what these routines need of them
// (RendererBoundsInterface); until they do, every renderer answers an empty box and false.
#include "Runtime/BaseClasses/ObjectForward.h"
#include "Runtime/Math/AABB.h"

class Matrix4x4f;
class Transform;

// What the bounds routines need of the renderers. A member left null acts as if no renderer could
// answer (empty box, false).
struct RendererBoundsInterface
{
    // Brings the renderer up to date through the renderer update manager and returns its world bounds.
    AABB (*updateRendererAndGetWorldAABB)(Component& renderer) = nullptr;
    // After that update: the renderer's local bounds and world matrix.
    void (*getRendererLocalBoundsAndMatrix)(Component& renderer, AABB& localBounds,
                                            Matrix4x4f& worldMatrix) = nullptr;
    // The renderer's transform when it is bound to another transform than its game object's (null: its
    // game object's transform).
    Transform* (*getRendererTransform)(Component& renderer) = nullptr;
};

// Installs the interface (null: none); returns the previous one.
const RendererBoundsInterface* SetRendererBoundsInterface(const RendererBoundsInterface* renderers);
const RendererBoundsInterface& GetRendererBoundsInterface();

// The renderer's world bounds, brought up to date; true when the extent is not all zero. Null, or a
// component that is not a renderer, gives the zero box and false.
bool GetRendererWorldAABB(Component* renderer, AABB& bounds);
// The renderer's local bounds expressed in the local space of its transform (the world-to-local matrix
// of the transform times the renderer's world matrix); true when the local extent is not all zero. Null,
// a component that is not a renderer, or a renderer without a transform gives the zero box and false.
bool GetRendererBoundsInTransformSpace(Component* renderer, AABB& bounds);
// GetRendererBoundsInTransformSpace of the game object's first renderer (false without one).
bool GetGameObjectRendererBounds(const GameObject& gameObject, AABB& bounds);
