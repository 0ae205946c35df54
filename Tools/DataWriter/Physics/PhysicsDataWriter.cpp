#include "Tools/DataWriter/Physics/PhysicsDataWriter.h"
#include <cstring>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/Joint.h"
#include "Modules/Physics/PhysicMaterial.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SphereCollider.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace
{
Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.GetTransformComponent());
}

GameObject& Make(const char* name, const Vector3f& position, std::initializer_list<const char*> components)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    TransformOf(*gameObject).SetPosition(position);
    for (const char* component : components)
        AddComponentByName(*gameObject, component, nullptr);
    return *gameObject;
}

template <class T> T* NewObject()
{
    return static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Every object of a root game object's tree: game objects, their components, children.
void CollectTree(Transform& transform, std::vector<Object*>& out)
{
    GameObject& gameObject = transform.GetGameObject();
    out.push_back(&gameObject);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        out.push_back(gameObject.GetComponentAtIndex(i));
    for (int i = 0; i < transform.GetChildCount(); ++i)
        CollectTree(*transform.GetChild(i), out);
}

void SetFloat(TypeTreeDocument& document, const char* path, float value)
{
    if (TypeTreeDocument::Value* stored = document.FindValue(path))
        std::memcpy(stored->bytes.data(), &value, sizeof(value));
}

bool WriteOne(const std::string& path, Object& object, const std::function<void(TypeTreeDocument&)>& alter)
{
    SerializedWriteSession session;
    SerializedFileWriteOptions options;
    options.alterObject = [&alter](Object&, TypeTreeDocument& document) { alter(document); };
    SerializedFileWriter writer(session, path.c_str(), options);
    writer.AddObject(object, 1);
    return writer.WriteToFile(path.c_str());
}
} // namespace

bool WritePhysicsScene(const std::string& path, const PhysicsSceneOptions& options,
                       std::vector<int64_t>& rootIDs)
{
    const PhysicsSceneLayout& layout = options.layout;
    std::vector<GameObject*> roots;
    GameObject& floor = Make("Floor", Vector3f(0.0f, 0.0f, 0.0f), {"BoxCollider"});
    floor.QueryComponent<BoxCollider>()->SetSize(layout.floorHalfExtents * 2.0f);
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    material->SetName("Floor Material");
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    floor.QueryComponent<BoxCollider>()->SetMaterial(material);
    roots.push_back(&floor);
    for (size_t i = 0; i < layout.boxes.size(); ++i)
        roots.push_back(
            &Make(("Box" + std::to_string(i)).c_str(), layout.boxes[i], {"Rigidbody", "BoxCollider"}));
    for (size_t i = 0; i < layout.spheres.size(); ++i)
    {
        GameObject& sphere =
            Make(("Sphere" + std::to_string(i)).c_str(), layout.spheres[i], {"Rigidbody", "SphereCollider"});
        sphere.QueryComponent<SphereCollider>()->SetRadius(layout.sphereRadius);
        sphere.QueryComponent<Rigidbody>()->SetMass(layout.sphereMass);
        roots.push_back(&sphere);
    }
    Rigidbody* previous = nullptr;
    for (int i = 0; i < layout.chainLinks; ++i)
    {
        Vector3f position = layout.chainTop - Vector3f(0.0f, 1.2f * static_cast<float>(i), 0.0f);
        GameObject& link =
            Make(("Link" + std::to_string(i)).c_str(), position, {"Rigidbody", "BoxCollider", "HingeJoint"});
        link.QueryComponent<BoxCollider>()->SetSize(Vector3f(0.2f, 1.0f, 0.2f));
        Velmo::HingeJoint* hinge = link.QueryComponent<Velmo::HingeJoint>();
        hinge->SetAnchor(Vector3f(0.0f, 0.6f, 0.0f));
        hinge->SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
        if (previous != nullptr)
            hinge->SetConnectedBody(previous);
        previous = link.QueryComponent<Rigidbody>();
        roots.push_back(&link);
    }
    GameObject& fixed = Make("Fixed", layout.fixedBody, {"Rigidbody", "BoxCollider", "FixedJoint"});
    roots.push_back(&fixed);
    GameObject& spring = Make("Spring", layout.springBody, {"Rigidbody", "SphereCollider", "SpringJoint"});
    Velmo::SpringJoint* springJoint = spring.QueryComponent<Velmo::SpringJoint>();
    springJoint->SetAutoConfigureConnectedAnchor(false);
    springJoint->SetConnectedAnchor(layout.springBody + Vector3f(0.0f, 2.0f, 0.0f));
    springJoint->SetMaxDistance(0.5f);
    roots.push_back(&spring);
    GameObject& trigger = Make("Trigger", layout.triggerCenter, {"BoxCollider"});
    trigger.QueryComponent<BoxCollider>()->SetSize(layout.triggerSize);
    trigger.QueryComponent<BoxCollider>()->SetIsTrigger(true);
    roots.push_back(&trigger);
    roots.push_back(&Make("Controller", layout.controller, {"CharacterController"}));

    std::vector<Object*> objects;
    for (GameObject* root : roots)
    {
        if (options.addComponents)
        {
            std::vector<Component*> added;
            options.addComponents(*root, added);
            for (Component* component : added)
                root->AddComponentInternal(component);
        }
        CollectTree(TransformOf(*root), objects);
    }
    objects.push_back(material);

    SerializedWriteSession session;
    SerializedFileWriter writer(session, path.c_str());
    rootIDs.clear();
    for (Object* object : objects)
    {
        int64_t id = writer.AddObject(*object);
        for (GameObject* root : roots)
            if (object == root)
                rootIDs.push_back(id);
    }
    bool written = writer.WriteToFile(path.c_str());
    for (GameObject* root : roots)
        DestroyObjectImmediate(root);
    Object::DeleteObject(material);
    return written;
}

bool MakeFirstFormJointLimits(TypeTreeDocument& document, const std::vector<std::string>& springRecords,
                              const std::vector<FirstFormJointLimit>& limits)
{
    bool ok = true;
    document.GetRoot().version = 1;
    for (const std::string& record : springRecords)
        ok = document.RemoveField(record) && ok;
    for (const FirstFormJointLimit& limit : limits)
    {
        ok = document.SetTypeString(limit.name, "SoftJointLimit_Velmo4") && ok;
        ok = document.RemoveField(limit.name + "/contactDistance") && ok;
        ok = document.AddPrimitiveField(limit.name, 2, "spring", "float", limit.spring) && ok;
        ok = document.AddPrimitiveField(limit.name, 3, "damper", "float", limit.damper) && ok;
    }
    return ok;
}

bool WriteOldPhysicsLayouts(const std::string& folder, std::vector<std::string>& paths)
{
    paths.clear();
    bool ok = true;
    auto write = [&](const char* name, Object& object, const std::function<void(TypeTreeDocument&)>& alter)
    {
        std::string path = folder + "/" + name;
        ok = WriteOne(path, object, alter) && ok;
        paths.push_back(path);
    };
    PhysicsManager* manager = NewObject<PhysicsManager>();
    manager->Reset();
    write("physicsmanager-v1.asset", *manager,
          [](TypeTreeDocument& d)
          {
              d.GetRoot().version = 1;
              d.RenameField("m_QueriesHitTriggers", "m_RaycastsHitTriggers");
              d.RenameField("m_BounceThreshold", "m_BounceTreshold");
          });
    write("physicsmanager-v3.asset", *manager,
          [](TypeTreeDocument& d)
          {
              d.GetRoot().version = 3;
              d.RemoveField("m_ContactsGeneration");
              d.AddPrimitiveField("", 12, "m_EnablePCM", "bool", 1);
          });
    Object::DeleteObject(manager);
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    write("material-bouncyness.asset", *material,
          [](TypeTreeDocument& d)
          {
              d.RenameField("bounciness", "bouncyness");
              SetFloat(d, "bouncyness", 0.75f);
          });
    Object::DeleteObject(material);
    GameObject& body = Make("OldBody", Vector3f(0.0f, 0.0f, 0.0f), {"Rigidbody", "BoxCollider"});
    write("rigidbody-v1.asset", *body.QueryComponent<Rigidbody>(),
          [](TypeTreeDocument& d)
          {
              d.GetRoot().version = 1;
              d.RemoveField("m_Constraints");
              d.AddPrimitiveField("", d.GetRoot().children.size() - 1, "m_FreezeRotation", "bool", 1);
          });
    write("boxcollider-v1.asset", *body.QueryComponent<BoxCollider>(),
          [](TypeTreeDocument& d)
          {
              d.GetRoot().version = 1;
              d.RenameField("m_Size", "m_Extents");
              SetFloat(d, "m_Extents/x", 0.5f);
              SetFloat(d, "m_Extents/y", 1.0f);
              SetFloat(d, "m_Extents/z", 2.0f);
          });
    GameObject& limb = Make("OldLimb", Vector3f(0.0f, 0.0f, 0.0f),
                            {"Rigidbody", "CharacterJoint", "ConfigurableJoint", "HingeJoint"});
    write("characterjoint-v1.asset", *limb.QueryComponent<Velmo::CharacterJoint>(),
          [&](TypeTreeDocument& d)
          {
              ok = MakeFirstFormJointLimits(d, {"m_TwistLimitSpring", "m_SwingLimitSpring"},
                                            {{"m_LowTwistLimit", 10.0f, 3.0f},
                                             {"m_HighTwistLimit", 20.0f, 1.0f},
                                             {"m_Swing1Limit", 5.0f, 5.0f},
                                             {"m_Swing2Limit", 5.0f, 4.0f}}) &&
                   ok;
          });
    write("configurablejoint-v1.asset", *limb.QueryComponent<Velmo::ConfigurableJoint>(),
          [&](TypeTreeDocument& d)
          {
              ok = MakeFirstFormJointLimits(
                       d, {"m_LinearLimitSpring", "m_AngularXLimitSpring", "m_AngularYZLimitSpring"},
                       {{"m_LinearLimit", 7.0f, 2.0f},
                        {"m_LowAngularXLimit", 1.0f, 1.0f},
                        {"m_HighAngularXLimit", 2.0f, 0.5f},
                        {"m_AngularYLimit", 3.0f, 0.0f},
                        {"m_AngularZLimit", 4.0f, 6.0f}}) &&
                   ok;
              ok = d.SetVersion("m_XDrive", 1) && ok;
              SetFloat(d, "m_XDrive/maximumForce", 50.0f);
          });
    write("hingejoint-bounces.asset", *limb.QueryComponent<Velmo::HingeJoint>(),
          [&](TypeTreeDocument& d)
          {
              ok = d.RenameField("m_Limits/bounciness", "minBounce") && ok;
              ok = d.AddPrimitiveField("m_Limits", 3, "maxBounce", "float", 0.6) && ok;
              SetFloat(d, "m_Limits/minBounce", 0.25f);
          });
    DestroyObjectImmediate(&limb);
    DestroyObjectImmediate(&body);
    return ok;
}
