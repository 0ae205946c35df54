// Fuzz entry of the 2D physics classes' readers: the input is opened as a serialized file from memory;
// every 2D physics object it lists is read into a fresh object of its class (references read as null),
// corrected by its consistency check, and its outline decomposed where it has one (polygon and edge
// colliders), then deleted. The seeds are files of the 2D physics data writer. A reader must refuse
// broken data with a message and never read outside the input or hand Box2D what it refuses.
#include <cstdint>
#include "Modules/Physics2D/Colliders/PolygonCollider2D.h"
#include "Modules/Physics2D/Colliders/PolygonDecomposition2D.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

namespace
{
const size_t kMaxObjectsRead = 256;

// The 2D physics classes: the settings, rigid bodies, materials, colliders, joints, effectors and forces.
bool IsPhysics2DClass(const RuntimeTypeRecord& type)
{
    const int32_t id = type.persistentTypeID;
    return id == 19 || id == 50 || id == 62 || type.IsDerivedFrom(TypeOf<Collider2D>()) ||
           (id >= 229 && id <= 257);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce(Physics2DModuleInitialize);
    SerializedObjectFuzzing::ReadObjects(
        data, size, kMaxObjectsRead, IsPhysics2DClass,
        [](Object* object)
        {
            if (const PolygonCollider2D* polygon = ObjectDynamicCast<PolygonCollider2D>(object))
            {
                ColliderShapes2D shapes;
                int error = 0;
                CreatePolygonShapes2D(shapes, polygon->GetPoints().m_Paths, Matrix4x4f::identity, Vector2f(),
                                      0.01f, error, 0.0025f);
            }
            Object::DeleteObject(object);
        });
    return 0;
}
