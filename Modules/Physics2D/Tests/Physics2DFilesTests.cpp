// Files of the 2D physics data writer read back through the serialized-file reader: every class in its
// current form and in the older forms with renamed and retired fields.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include "Modules/Physics2D/Colliders/PolygonCollider2D.h"
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Joints/JointKinds2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredFileReading.h"
#include "Tools/DataWriter/Physics2D/Physics2DDataWriter.h"

namespace
{
// Reads every object of the file into a fresh object of its class; the objects by class id.
std::map<int32_t, Object*> ReadAll(const std::string& path)
{
    std::map<int32_t, Object*> objects;
    for (Object* object : ReadEveryStoredObject(path))
        objects[object->GetType()->persistentTypeID] = object;
    return objects;
}

TEST(Physics2DFiles, EveryClassWritesAndReadsBackInItsCurrentAndOlderForms)
{
    const std::string folder =
        std::filesystem::temp_directory_path() / ("velmo-physics2d-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (bool oldVersions : {false, true})
    {
        SCOPED_TRACE(oldVersions);
        const std::string path = folder + (oldVersions ? "/old.assets" : "/current.assets");
        Physics2DWriteOptions options;
        options.oldVersions = oldVersions;
        LogCapture log;
        ASSERT_TRUE(WritePhysics2DSampleFile(path.c_str(), options)) << log.Messages();
        std::map<int32_t, Object*> objects = ReadAll(path);
        EXPECT_EQ(0u, log.CountMode(kLogModeError)) << log.Messages();
        EXPECT_EQ(24u, objects.size()) << "one object of every concrete class";

        const Physics2DSettings* settings = static_cast<Physics2DSettings*>(objects[19]);
        EXPECT_EQ(Vector2f(1.0f, -20.0f), settings->GetGravity());
        EXPECT_FALSE(settings->GetLayerCollision(9, 4));
        const Rigidbody2D* body = static_cast<Rigidbody2D*>(objects[50]);
        EXPECT_EQ(kRigidbodyKinematic2D, body->GetBodyType()) << "also from the old kinematic flag";
        EXPECT_EQ(4.0f, body->GetMass());
        const BoxCollider2D* box = static_cast<BoxCollider2D*>(objects[61]);
        EXPECT_EQ(Vector2f(0.5f, -0.5f), box->GetOffset()) << "also from the old centre";
        EXPECT_EQ(Vector2f(2.0f, 3.0f), box->GetSize());
        const PolygonCollider2D* polygon = static_cast<PolygonCollider2D*>(objects[60]);
        ASSERT_EQ(1u, polygon->GetPoints().m_Paths.size()) << "also from the old field name";
        EXPECT_EQ(6u, polygon->GetPoints().m_Paths[0].size());
        const HingeJoint2D* hinge = static_cast<HingeJoint2D*>(objects[233]);
        EXPECT_EQ(Vector2f(0.25f, 0.5f), hinge->GetAnchor());
        EXPECT_TRUE(hinge->GetEnableCollision()) << "also from the old field name";
        const SliderJoint2D* slider = static_cast<SliderJoint2D*>(objects[234]);
        EXPECT_EQ(oldVersions ? -90.0f : 0.0f, slider->GetAngle()) << "version 1 angles were 90° off";
        for (auto& [id, object] : objects)
            Object::DeleteObject(object);
    }
    // Seeds for the fuzz entry, when asked for.
    if (const char* corpus = std::getenv("VELMO_WRITE_PHYSICS2D_CORPUS"))
    {
        WritePhysics2DSampleFile((std::string(corpus) + "/current.assets").c_str());
        Physics2DWriteOptions options;
        options.oldVersions = true;
        WritePhysics2DSampleFile((std::string(corpus) + "/old.assets").c_str(), options);
    }
    std::filesystem::remove_all(folder);
}
} // namespace
