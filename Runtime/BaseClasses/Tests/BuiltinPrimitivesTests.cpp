#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <memory>
#include "Runtime/BaseClasses/BuiltinPrimitives.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/Tests/AddComponentTestSupport.h"
#include "Runtime/BaseClasses/Tests/NamedTestCase.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
enum PrimitiveTestClassID : int32_t
{
    kClassIDPrimTestMeshFilter = 916501,
    kClassIDPrimTestMeshRenderer,
    kClassIDPrimTestSphereCollider,
    kClassIDPrimTestCapsuleCollider,
    kClassIDPrimTestBoxCollider,
    kClassIDPrimTestMeshCollider,
};

// Stand-ins of the engine classes whose C++ classes have not landed: registered under those classes and
// made by their records' factories for the duration of a test.
#define PRIMITIVE_STAND_IN(Name)                                                                             \
    class Name : public JournalingComponent                                                                  \
    {                                                                                                        \
        VELMO_DECLARE_OBJECT(Name, JournalingComponent)                                                      \
      public:                                                                                                \
        Name(MemLabelId label, ObjectCreationMode mode) : JournalingComponent(label, mode) {}                \
    };                                                                                                       \
    VELMO_DEFINE_OBJECT_RECORD(Name);

PRIMITIVE_STAND_IN(PrimTestMeshFilter)
PRIMITIVE_STAND_IN(PrimTestMeshRenderer)
PRIMITIVE_STAND_IN(PrimTestSphereCollider)
PRIMITIVE_STAND_IN(PrimTestCapsuleCollider)
PRIMITIVE_STAND_IN(PrimTestBoxCollider)
PRIMITIVE_STAND_IN(PrimTestMeshCollider)
#undef PRIMITIVE_STAND_IN

// An engine class and the stand-in its record's factory makes during a test.
struct PrimitiveStandIn
{
    int32_t engineClassID;
    ObjectFactoryFunction factory;
};

const PrimitiveStandIn kPrimitiveStandIns[] = {
    {kClassIDMeshFilter, &ProduceObject<PrimTestMeshFilter>},
    {kClassIDMeshRenderer, &ProduceObject<PrimTestMeshRenderer>},
    {kClassIDSphereCollider, &ProduceObject<PrimTestSphereCollider>},
    {kClassIDCapsuleCollider, &ProduceObject<PrimTestCapsuleCollider>},
    {kClassIDBoxCollider, &ProduceObject<PrimTestBoxCollider>},
    {kClassIDMeshCollider, &ProduceObject<PrimTestMeshCollider>},
};

template <class T>
void RegisterPrimitiveStandIn(TypeRegistry& registry, int32_t engineClassID, const char* name,
                              int32_t classID)
{
    RegisterTestClass<T>(registry, registry.FindTypeByClassID(engineClassID), name, classID);
}

void RegisterPrimitiveStandIns(TypeRegistry& registry)
{
    RegisterPrimitiveStandIn<PrimTestMeshFilter>(registry, kClassIDMeshFilter, "PrimTestMeshFilter",
                                                 kClassIDPrimTestMeshFilter);
    RegisterPrimitiveStandIn<PrimTestMeshRenderer>(registry, kClassIDMeshRenderer, "PrimTestMeshRenderer",
                                                   kClassIDPrimTestMeshRenderer);
    RegisterPrimitiveStandIn<PrimTestSphereCollider>(
        registry, kClassIDSphereCollider, "PrimTestSphereCollider", kClassIDPrimTestSphereCollider);
    RegisterPrimitiveStandIn<PrimTestCapsuleCollider>(
        registry, kClassIDCapsuleCollider, "PrimTestCapsuleCollider", kClassIDPrimTestCapsuleCollider);
    RegisterPrimitiveStandIn<PrimTestBoxCollider>(registry, kClassIDBoxCollider, "PrimTestBoxCollider",
                                                  kClassIDPrimTestBoxCollider);
    RegisterPrimitiveStandIn<PrimTestMeshCollider>(registry, kClassIDMeshCollider, "PrimTestMeshCollider",
                                                   kClassIDPrimTestMeshCollider);
}

const bool gPrimitiveTestRegistration = AddObjectModelTestRegistration(RegisterPrimitiveStandIns, nullptr);

// The services journal into the adding journal, so that their order against the components' resets
// shows.
struct FakePrimitiveWorld
{
    Object* mesh = nullptr;
    Object* material = nullptr;
};
FakePrimitiveWorld* gPrimitiveWorld = nullptr;

void JournalPrimitiveService(const std::string& entry)
{
    AddComponentJournal().push_back(entry);
}

BuiltinPrimitiveServices MakeFakeServices()
{
    BuiltinPrimitiveServices services;
    services.getBuiltinResource = [](const RuntimeTypeRecord* type, const char* name)
    {
        JournalPrimitiveService(std::string("GetResource(") + (type != nullptr ? type->className : "null") +
                                "," + name + ")");
        return gPrimitiveWorld->mesh;
    };
    services.setSharedMesh = [](Component* filter, int meshID)
    {
        JournalPrimitiveService(
            std::string("SetSharedMesh(") + filter->GetClassName() + "," +
            (meshID == 0 ? "0" : (meshID == gPrimitiveWorld->mesh->GetInstanceID() ? "mesh" : "?")) + ")");
    };
    services.setCapsuleHeight = [](Component* collider, float height)
    {
        JournalPrimitiveService(std::string("SetCapsuleHeight(") + collider->GetClassName() + "," +
                                std::to_string(height) + ")");
    };
    services.getDefaultMaterial = []() { return gPrimitiveWorld->material; };
    services.setMaterial = [](Component* renderer, int materialID, int slot)
    {
        JournalPrimitiveService(
            std::string("SetMaterial(") + renderer->GetClassName() + "," +
            (materialID == 0 ? "0"
                             : (materialID == gPrimitiveWorld->material->GetInstanceID() ? "default" : "?")) +
            "," + std::to_string(slot) + ")");
    };
    return services;
}
const BuiltinPrimitiveServices kFakeServices = MakeFakeServices();

class BuiltinPrimitivesTest : public AddComponentTestBase
{
  protected:
    void SetUp() override
    {
        AddComponentTestBase::SetUp();
        gPrimitiveWorld = &m_World;
        m_World.mesh = NewTestObject<TestObject>();
        m_World.material = NewTestObject<TestObject>();
        m_PreviousServices = SetBuiltinPrimitiveServices(&kFakeServices);
    }
    void TearDown() override
    {
        m_StandIns.clear();
        SetBuiltinPrimitiveServices(m_PreviousServices);
        gPrimitiveWorld = nullptr;
        AddComponentTestBase::TearDown();
    }
    void UseStandIns()
    {
        for (const PrimitiveStandIn& standIn : kPrimitiveStandIns)
            m_StandIns.push_back(std::make_unique<ScopedStandInFactory>(
                GetTypeRegistry().FindTypeByClassID(standIn.engineClassID), standIn.factory));
    }
    // The journal from the mesh step on (everything before it is the components being added).
    static std::vector<std::string> JournalFromMeshStep()
    {
        std::vector<std::string> journal = TakeAddComponentJournal();
        for (size_t i = 0; i < journal.size(); ++i)
            if (journal[i].rfind("GetResource(", 0) == 0)
                return std::vector<std::string>(journal.begin() + i, journal.end());
        return {};
    }

    FakePrimitiveWorld m_World;
    const BuiltinPrimitiveServices* m_PreviousServices = nullptr;
    std::vector<std::unique_ptr<ScopedStandInFactory>> m_StandIns;
};

struct PrimitiveCase
{
    int type;
    const char* name;
    const char* collider;
    const char* mesh;
    // What fits the collider to the mesh, after the mesh is set.
    std::vector<std::string> fitting;
};
VELMO_PRINT_CASE_AS_NAME(PrimitiveCase)

class BuiltinPrimitiveShapeTest : public BuiltinPrimitivesTest,
                                  public ::testing::WithParamInterface<PrimitiveCase>
{
};

TEST_P(BuiltinPrimitiveShapeTest, BuildsTheShapeWithMeshColliderAndDefaultMaterial)
{
    const PrimitiveCase& shape = GetParam();
    UseStandIns();
    LogCapture capture;
    GameObject* gameObject = CreatePrimitive(shape.type);
    ASSERT_NE(nullptr, gameObject);
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
    EXPECT_STREQ(shape.name, gameObject->GetName());
    EXPECT_TRUE(gameObject->IsActiveInHierarchy());
    EXPECT_EQ(
        (std::vector<std::string>{"Transform", "PrimTestMeshFilter", shape.collider, "PrimTestMeshRenderer"}),
        ComponentClasses(*gameObject));

    std::vector<std::string> expected = {std::string("GetResource(Mesh,") + shape.mesh + ")",
                                         "SetSharedMesh(PrimTestMeshFilter,mesh)"};
    expected.insert(expected.end(), shape.fitting.begin(), shape.fitting.end());
    expected.push_back("SetMaterial(PrimTestMeshRenderer,default,0)");
    EXPECT_EQ(expected, JournalFromMeshStep());
}

std::vector<std::string> ColliderResetAgain(const char* collider)
{
    const std::string name(collider);
    return {"Reset(" + name + ")", "SmartReset(" + name + ")", "Awake(" + name + ",0)"};
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BuiltinPrimitiveShapeTest,
    ::testing::Values(
        PrimitiveCase{kPrimitiveSphere, "Sphere", "PrimTestSphereCollider", "New-Sphere.fbx", {}},
        PrimitiveCase{kPrimitiveCapsule,
                      "Capsule",
                      "PrimTestCapsuleCollider",
                      "New-Capsule.fbx",
                      {"SetCapsuleHeight(PrimTestCapsuleCollider,2.000000)"}},
        PrimitiveCase{kPrimitiveCylinder,
                      "Cylinder",
                      "PrimTestCapsuleCollider",
                      "New-Cylinder.fbx",
                      {"SetCapsuleHeight(PrimTestCapsuleCollider,2.000000)"}},
        PrimitiveCase{kPrimitiveCube, "Cube", "PrimTestBoxCollider", "Cube.fbx",
                      ColliderResetAgain("PrimTestBoxCollider")},
        PrimitiveCase{kPrimitivePlane, "Plane", "PrimTestMeshCollider", "New-Plane.fbx",
                      ColliderResetAgain("PrimTestMeshCollider")},
        PrimitiveCase{kPrimitiveQuad, "Quad", "PrimTestMeshCollider", "Quad.fbx",
                      ColliderResetAgain("PrimTestMeshCollider")}),
    CaseNameGenerator());

TEST_F(BuiltinPrimitivesTest, TypesOutsideTheTableCreateNothing)
{
    const uint32_t objectsBefore = GetObjectIDMap().GetCount();
    for (int type : {6, -1, 7, INT_MAX, INT_MIN})
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(nullptr, CreatePrimitive(type));
        EXPECT_EQ(nullptr, CreatePrimitiveNamed("Named", type));
        EXPECT_EQ(nullptr, GetPrimitiveDescription(type));
    }
    EXPECT_EQ(objectsBefore, GetObjectIDMap().GetCount());
    EXPECT_TRUE(TakeAddComponentJournal().empty());
}

TEST_F(BuiltinPrimitivesTest, MissingMeshAndMaterialLeaveTheSlotsEmpty)
{
    UseStandIns();
    m_World.mesh = nullptr;
    m_World.material = nullptr;
    GameObject* gameObject = CreatePrimitiveNamed("Custom", kPrimitiveSphere);
    ASSERT_NE(nullptr, gameObject);
    EXPECT_STREQ("Custom", gameObject->GetName());
    EXPECT_EQ(
        (std::vector<std::string>{"GetResource(Mesh,New-Sphere.fbx)", "SetSharedMesh(PrimTestMeshFilter,0)",
                                  "SetMaterial(PrimTestMeshRenderer,0,0)"}),
        JournalFromMeshStep());
}

// With the classes as they stand in this build: the game object and its Transform always exist; each of the
// other components is either there or its failure is logged, and the later steps skip what is missing.
TEST_F(BuiltinPrimitivesTest, ComponentsThatCannotBeMadeAreLoggedAndSkipped)
{
    for (int type = 0; type < kPrimitiveTypeCount; ++type)
    {
        const PrimitiveDescription* description = GetPrimitiveDescription(type);
        SCOPED_TRACE(description->name);
        LogCapture capture(LogCapture::kCaptureConsole);
        GameObject* gameObject = CreatePrimitive(type);
        ASSERT_NE(nullptr, gameObject);
        EXPECT_STREQ(description->name, gameObject->GetName());
        ASSERT_GE(gameObject->GetComponentCount(), 1);
        EXPECT_STREQ("Transform", gameObject->GetComponentAtIndex(0)->GetClassName());
        for (const char* className : {"MeshFilter", description->colliderClassName, "MeshRenderer"})
        {
            const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByName(className);
            ASSERT_NE(nullptr, type) << className;
            const bool present = gameObject->FindComponentOfType(type) != nullptr;
            const std::string failure =
                std::string("Failure to create component of type '") + className + "'";
            EXPECT_NE(present, capture.Has(failure.c_str(), kLogModeError)) << capture.Messages();
        }
        const std::vector<std::string> journal = TakeAddComponentJournal();
        const bool hasFilter =
            gameObject->FindComponentOfType(GetTypeRegistry().FindTypeByName("MeshFilter"));
        EXPECT_EQ(hasFilter, std::find(journal.begin(), journal.end(),
                                       std::string("GetResource(Mesh,") + description->meshResourceName +
                                           ")") != journal.end());
    }
}

} // namespace
