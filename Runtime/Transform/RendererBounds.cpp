#include "Runtime/Transform/RendererBounds.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Math/AABBUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"

namespace RendererBoundsInternals
{
const RendererBoundsInterface kNoRendererBounds;
const RendererBoundsInterface* gRendererBounds = &kNoRendererBounds;

// The renderer class record, looked up by ClassID: the renderer classes live above this layer.
const RuntimeTypeRecord* RendererClassRecord()
{
    static const RuntimeTypeRecord* renderer = nullptr;
    if (renderer == nullptr && HasTypeRegistry())
        renderer = GetTypeRegistry().FindTypeByClassID(kClassIDRenderer);
    return renderer;
}

bool IsRendererComponent(const Component* component)
{
    const RuntimeTypeRecord* renderer = RendererClassRecord();
    return component != nullptr && renderer != nullptr && component->IsDerivedFrom(renderer);
}

bool HasZeroBoundsExtent(const AABB& box)
{
    return box.GetExtent() == Vector3f::zero;
}
} // namespace RendererBoundsInternals

using namespace RendererBoundsInternals;

const RendererBoundsInterface* SetRendererBoundsInterface(const RendererBoundsInterface* renderers)
{
    const RendererBoundsInterface* previous = gRendererBounds;
    gRendererBounds = renderers != nullptr ? renderers : &kNoRendererBounds;
    return previous;
}

const RendererBoundsInterface& GetRendererBoundsInterface()
{
    return *gRendererBounds;
}

bool GetRendererWorldAABB(Component* renderer, AABB& bounds)
{
    bounds = AABB::zero;
    if (!IsRendererComponent(renderer) || gRendererBounds->updateRendererAndGetWorldAABB == nullptr)
        return false;
    const AABB world = gRendererBounds->updateRendererAndGetWorldAABB(*renderer);
    if (HasZeroBoundsExtent(world))
        return false;
    bounds = world;
    return true;
}

bool GetRendererBoundsInTransformSpace(Component* renderer, AABB& bounds)
{
    bounds = AABB::zero;
    const RendererBoundsInterface& renderers = *gRendererBounds;
    if (!IsRendererComponent(renderer) || renderers.updateRendererAndGetWorldAABB == nullptr ||
        renderers.getRendererLocalBoundsAndMatrix == nullptr)
        return false;
    renderers.updateRendererAndGetWorldAABB(*renderer);
    AABB local;
    Matrix4x4f world = Matrix4x4f::identity;
    renderers.getRendererLocalBoundsAndMatrix(*renderer, local, world);
    if (HasZeroBoundsExtent(local))
        return false;
    Transform* transform =
        renderers.getRendererTransform != nullptr ? renderers.getRendererTransform(*renderer) : nullptr;
    if (transform == nullptr && renderer->GetGameObjectPtr() != nullptr)
        transform = static_cast<Transform*>(renderer->GetGameObjectPtr()->GetTransformComponent());
    if (transform == nullptr)
        return false;
    bounds = TransformAABB(local, transform->GetWorldToLocalMatrix() * world);
    return true;
}

bool GetGameObjectRendererBounds(const GameObject& gameObject, AABB& bounds)
{
    const RuntimeTypeRecord* renderer = RendererClassRecord();
    Component* first = renderer != nullptr ? gameObject.FindComponentOfType(renderer) : nullptr;
    return GetRendererBoundsInTransformSpace(first, bounds);
}
