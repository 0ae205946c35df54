#include "Runtime/Transform/Tests/ChangeDispatchTestSupport.h"
#include <algorithm>
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"

VELMO_DEFINE_OBJECT_RECORD(ChangeDispatchTestComponent);
VELMO_DEFINE_OBJECT_RECORD(ChangeDispatchTestDerivedComponent);
VELMO_DEFINE_OBJECT_RECORD(ChangeDispatchTestAbstractComponent);
VELMO_DEFINE_OBJECT_RECORD(ChangeDispatchTestConcreteComponent);

namespace ChangeDispatchTestSupportInternals
{
void RegisterChangeDispatchTestClasses(TypeRegistry& registry)
{
    const RuntimeTypeRecord* component = TypeOf<Component>();
    RegisterTestClass<ChangeDispatchTestComponent>(registry, component, "ChangeDispatchTestComponent",
                                                   kClassIDChangeDispatchTestComponent);
    RegisterTestClass<ChangeDispatchTestDerivedComponent>(registry, TypeOf<ChangeDispatchTestComponent>(),
                                                          "ChangeDispatchTestDerivedComponent",
                                                          kClassIDChangeDispatchTestDerivedComponent);
    registry.RegisterRuntimeType(MakeObjectTypeDescriptor<ChangeDispatchTestAbstractComponent>(
        component, "ChangeDispatchTestAbstractComponent", "", kClassIDChangeDispatchTestAbstractComponent, true,
        false));
    RegisterTestClass<ChangeDispatchTestConcreteComponent>(registry, TypeOf<ChangeDispatchTestAbstractComponent>(),
                                                           "ChangeDispatchTestConcreteComponent",
                                                           kClassIDChangeDispatchTestConcreteComponent);
}

const bool gChangeDispatchTestRegistration = AddObjectModelTestRegistration(RegisterChangeDispatchTestClasses, nullptr);
} // namespace ChangeDispatchTestSupportInternals

using namespace ChangeDispatchTestSupportInternals;

std::string SlotOwnerName(const TransformAccess& access)
{
    const Transform* owner = access.hierarchy->m_Transforms[access.index];
    return owner != nullptr ? owner->GetName() : "<free slot>";
}

std::vector<std::string> SortedNames(const TransformAccess* transforms, size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(SlotOwnerName(transforms[i]));
    std::sort(names.begin(), names.end());
    return names;
}

void ChangeDispatchTest::TearDown()
{
    GameObjectTest::TearDown();
    for (int32_t& handle : m_ChangeSystems)
        Changes().UnregisterSystem(handle);
    for (int32_t& handle : m_HierarchySystems)
        Hierarchy().UnregisterSystem(handle);
}

Transform* ChangeDispatchTest::NewTransform(const char* name, Transform* parent, bool active)
{
    Transform* transform = TransformOf(*NewGameObject(name, active));
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    return transform;
}

Transform* ChangeDispatchTest::NewUnattachedTransform(const char* name, Component* extra)
{
    GameObject* gameObject = NewTestObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform = NewTestObject<Transform>();
    transform->Reset();
    gameObject->AppendComponentLink(transform);
    if (extra != nullptr)
        gameObject->AppendComponentLink(extra);
    return transform;
}

Component* ChangeDispatchTest::AddComponentOfType(Transform& transform, const RuntimeTypeRecord* type)
{
    return ::AddComponent(transform.GetGameObject(), type, nullptr, nullptr);
}

void ChangeDispatchTest::RemoveComponent(Component* component)
{
    GameObject& gameObject = component->GetGameObject();
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(component));
    Object::DeleteObject(component);
}

void ChangeDispatchTest::DestroyTree(Transform* transform)
{
    DestroyGameObjectTree(transform);
}

int32_t ChangeDispatchTest::RegisterChangeSystem(const char* name, uint32_t kinds, const RuntimeTypeRecord* type)
{
    const int32_t handle =
        type != nullptr ? Changes().RegisterSystemForTypes(name, type, kinds) : Changes().RegisterSystem(name, kinds);
    m_ChangeSystems.push_back(handle);
    return handle;
}

int32_t ChangeDispatchTest::RegisterHierarchySystem(const char* name, uint32_t types,
                                                    TransformHierarchyChangeDispatch::Callback callback,
                                                    const RuntimeTypeRecord* type)
{
    const int32_t handle = type != nullptr ? Hierarchy().RegisterSystemForTypes(name, type, types, callback)
                                           : Hierarchy().RegisterSystem(name, types, callback);
    m_HierarchySystems.push_back(handle);
    return handle;
}

std::vector<std::string> ChangeDispatchTest::Collect(uint64_t systems)
{
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    const size_t count = Changes().GetChangedTransforms(systems, changed);
    EXPECT_EQ(count, changed.size());
    return SortedNames(changed.data(), changed.size());
}

void ChangeDispatchTest::Drain()
{
    Changes().ConsumeAnyChanged(~Changes().GetHasChangedMask());
}
