#include "Tools/DataWriter/Physics2D/Physics2DDataWriter.h"
#include <string>
#include "Modules/Physics2D/Colliders/CompositeCollider2D.h"
#include "Modules/Physics2D/Colliders/PolygonCollider2D.h"
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Effectors/EffectorKinds2D.h"
#include "Modules/Physics2D/Joints/JointKinds2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace
{
template <class T> T* Make()
{
    T* object = static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The older stored forms: each edit gives the class's tree the shape an older version stored.
void MakeOlder(Object& object, TypeTreeDocument& document)
{
    if (object.Is<Rigidbody2D>())
    {
        document.SetVersion("", 3);
        document.AddPrimitiveField("", 2, "m_IsKinematic", "bool", 1);
    }
    else if (object.Is<BoxCollider2D>())
    {
        document.SetVersion("", 1);
        document.RenameField("m_Offset", "m_Center");
    }
    else if (object.Is<PolygonCollider2D>())
    {
        document.RenameField("m_Points", "m_Poly");
    }
    else if (object.Is<SliderJoint2D>())
    {
        document.SetVersion("", 1);
        document.RenameField("m_EnableCollision", "m_CollideConnected");
    }
    else if (object.Is<Joint2D>())
    {
        document.RenameField("m_EnableCollision", "m_CollideConnected");
    }
}
} // namespace

std::vector<Object*> MakePhysics2DSampleObjects()
{
    std::vector<Object*> objects;
    Physics2DSettings* settings = Make<Physics2DSettings>();
    settings->SetGravity(Vector2f(1.0f, -20.0f));
    settings->IgnoreLayerCollision(4, 9, true);
    objects.push_back(settings);
    PhysicsMaterial2D* material = Make<PhysicsMaterial2D>();
    material->SetName("Bouncy");
    material->SetBounciness(0.75f);
    objects.push_back(material);
    Rigidbody2D* body = Make<Rigidbody2D>();
    body->SetBodyType(kRigidbodyKinematic2D);
    body->SetMass(4.0f);
    objects.push_back(body);
    BoxCollider2D* box = Make<BoxCollider2D>();
    box->SetSize(Vector2f(2.0f, 3.0f));
    box->SetOffset(Vector2f(0.5f, -0.5f));
    objects.push_back(box);
    CircleCollider2D* circle = Make<CircleCollider2D>();
    circle->SetRadius(1.5f);
    objects.push_back(circle);
    CapsuleCollider2D* capsule = Make<CapsuleCollider2D>();
    capsule->SetSize(Vector2f(1.0f, 2.0f));
    objects.push_back(capsule);
    EdgeCollider2D* edge = Make<EdgeCollider2D>();
    const Vector2f points[] = {Vector2f(0, 0), Vector2f(1, 1), Vector2f(2, 0)};
    edge->SetPoints(points, 3);
    objects.push_back(edge);
    PolygonCollider2D* polygon = Make<PolygonCollider2D>();
    Polygon2D outline;
    outline.GenerateRegularPolygon(6, Vector2f(1, 1), Vector2f(0, 0));
    polygon->SetPoints(outline);
    objects.push_back(polygon);
    objects.push_back(Make<CompositeCollider2D>());
    HingeJoint2D* hinge = Make<HingeJoint2D>();
    hinge->SetAnchor(Vector2f(0.25f, 0.5f));
    hinge->SetEnableCollision(true);
    objects.push_back(hinge);
    objects.push_back(Make<DistanceJoint2D>());
    objects.push_back(Make<FixedJoint2D>());
    objects.push_back(Make<FrictionJoint2D>());
    objects.push_back(Make<RelativeJoint2D>());
    objects.push_back(Make<SliderJoint2D>());
    objects.push_back(Make<SpringJoint2D>());
    objects.push_back(Make<TargetJoint2D>());
    objects.push_back(Make<WheelJoint2D>());
    objects.push_back(Make<AreaEffector2D>());
    objects.push_back(Make<PointEffector2D>());
    objects.push_back(Make<PlatformEffector2D>());
    objects.push_back(Make<SurfaceEffector2D>());
    objects.push_back(Make<BuoyancyEffector2D>());
    ConstantForce2D* force = Make<ConstantForce2D>();
    force->SetForce(Vector2f(3.0f, 4.0f));
    objects.push_back(force);
    return objects;
}

bool WritePhysics2DSampleFile(const char* path, const Physics2DWriteOptions& options)
{
    std::vector<Object*> objects = MakePhysics2DSampleObjects();
    SerializedWriteSession session;
    SerializedFileWriteOptions writeOptions;
    if (options.oldVersions)
        writeOptions.alterObject = &MakeOlder;
    SerializedFileWriter writer(session, path, writeOptions);
    for (Object* object : objects)
        writer.AddObject(*object);
    const bool written = writer.WriteToFile(path);
    for (Object* object : objects)
        Object::DeleteObject(object);
    return written;
}

void AddPhysics2DSceneComponents(GameObject& gameObject, std::vector<Component*>& added)
{
    const std::string name = gameObject.GetName();
    Transform* transform = static_cast<Transform*>(gameObject.GetTransformComponent());
    if (name == "Root0")
    {
        transform->SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
        added.push_back(Make<Rigidbody2D>());
        CircleCollider2D* circle = Make<CircleCollider2D>();
        circle->SetRadius(0.5f);
        added.push_back(circle);
    }
    else if (name == "Root1")
    {
        transform->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        BoxCollider2D* ground = Make<BoxCollider2D>();
        ground->SetSize(Vector2f(20.0f, 1.0f));
        added.push_back(ground);
    }
}
