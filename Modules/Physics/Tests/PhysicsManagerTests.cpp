// The physics manager: setters and their limits, the layer matrix, the pair filter, the kit's reports in
// the log, the stored form with its old versions, and the step's refusals.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsMessages.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Testing/LogCapture.h"

using PhysicsKit::FilterData;
using PhysicsKit::FilterResult;

class PhysicsManagerTest : public PhysicsTest
{
};

TEST_F(PhysicsManagerTest, SolverIterationsAndContactOffsetKeepTheirLimits)
{
    PhysicsManager& manager = InstallManager();
    const std::pair<int, int> iterations[] = {{0, 1}, {-5, 1}, {7, 7}, {255, 255}, {256, 255}, {300, 255}};
    for (auto [given, stored] : iterations)
    {
        manager.SetDefaultSolverIterations(given);
        manager.SetDefaultSolverVelocityIterations(given);
        EXPECT_EQ(manager.GetDefaultSolverIterations(), stored) << given;
        EXPECT_EQ(manager.GetDefaultSolverVelocityIterations(), stored) << given;
    }
    LogCapture log;
    manager.SetDefaultContactOffset(0.02f);
    manager.SetDefaultContactOffset(0.0f);
    manager.SetDefaultContactOffset(-1.0f);
    manager.SetDefaultContactOffset(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(manager.GetDefaultContactOffset(), 0.02f);
    EXPECT_EQ(log.Count(kMessageContactOffset), 3);
}

TEST_F(PhysicsManagerTest, LayerMatrixStaysSymmetricAndRefusesLayersOutOfRange)
{
    PhysicsManager& manager = InstallManager();
    manager.IgnoreLayerCollision(3, 3, true);
    EXPECT_TRUE(manager.GetIgnoreLayerCollision(3, 3));
    EXPECT_EQ(manager.GetLayerCollisionMask(3), ~(1u << 3));
    manager.IgnoreLayerCollision(3, 9, true);
    EXPECT_TRUE(manager.GetIgnoreLayerCollision(9, 3));
    EXPECT_EQ(manager.GetLayerCollisionMask(9), ~(1u << 3));
    manager.IgnoreLayerCollision(9, 3, false);
    EXPECT_FALSE(manager.GetIgnoreLayerCollision(3, 9));

    LogCapture log;
    const std::pair<int, int> outside[] = {{32, 0}, {0, 32}, {-1, 4}, {4, -1}};
    for (auto [a, b] : outside)
    {
        manager.IgnoreLayerCollision(a, b, true);
        EXPECT_FALSE(manager.GetIgnoreLayerCollision(a, b));
    }
    EXPECT_EQ(log.Count("layer numbers must be between 0 and 31"), 8);
    for (int layer = 0; layer < kPhysicsLayerCount; ++layer)
        EXPECT_EQ(manager.GetLayerCollisionMask(layer), layer == 3 ? ~(1u << 3) : 0xFFFFFFFFu);
}

TEST_F(PhysicsManagerTest, PairFilterDecidesFromTheFilterWords)
{
    PhysicsManager& manager = InstallManager();
    manager.IgnoreLayerCollision(4, 5, true);
    struct Row
    {
        FilterData a, b;
        bool aTrigger, bTrigger;
        bool kept;
        uint32_t flags;
    };
    const uint32_t contact = PhysicsKit::kPairContactDefault;
    const uint32_t trigger = PhysicsKit::kPairTriggerDefault;
    const uint32_t ccd = PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectCcdContact;
    const Row rows[] = {
        {{0, 0, 2, 0}, {0, 0, 1, 0}, false, false, true, contact},
        {{4, 0, 2, 0}, {5, 0, 1, 0}, false, false, false, 0}, // ignored layers
        {{4, 0, 2, 0}, {4, 0, 1, 0}, false, false, true, contact},
        {{0, 0, 2 | 0x10, 0}, {0, 0, 1, 0}, false, false, false, 0},        // contacts off
        {{0, 0, 1 | 0x20, 0}, {0, 0, 2 | 0x20, 0}, false, false, false, 0}, // mesh against mesh
        {{0x21C00, 0, 2, 0}, {0, 0, 1, 0}, false, false, true, contact | 0x21C},
        {{0x21400, 0, 2, 0}, {0x400, 0, 1, 0}, false, false, true, contact | 0x214},
        {{0, 0, 2, 0}, {0, 0, 1, 0}, true, false, true, trigger},
        {{0, 0, 2 | 0x4, 0}, {0, 0, 1, 0}, false, false, true, contact | ccd}, // continuous against static
        {{0, 0, 2 | 0x4, 0}, {0, 0, 2, 0}, false, false, true, contact},       // not against dynamic
        {{0, 0, 2 | 0xC, 0}, {0, 0, 2, 0}, false, false, true, contact | ccd}, // both continuous bits
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        uint32_t flags = 0;
        FilterResult result = PhysicsFilterShader(row.a, row.aTrigger, row.b, row.bTrigger, flags);
        EXPECT_EQ(result == FilterResult::kKeep, row.kept) << "row " << i;
        if (row.kept)
        {
            EXPECT_EQ(flags, row.flags) << "row " << i;
        }
    }
}

TEST_F(PhysicsManagerTest, KitReportsReachTheLogWithThePrefix)
{
    LogCapture log;
    PhysicsKit::ReportError(PhysicsKit::ErrorCode::kDebugInfo, "kit.cpp", 12, "note %d", 1);
    PhysicsKit::ReportError(PhysicsKit::ErrorCode::kDebugWarning, "kit.cpp", 13, "dropped");
    PhysicsKit::ReportError(PhysicsKit::ErrorCode::kPerfWarning, "kit.cpp", 14, "dropped");
    PhysicsKit::ReportError(PhysicsKit::ErrorCode::kInvalidParameter, "kit.cpp", 15, "bad value");
    std::vector<CapturedLogRecord> records = log.Records();
    ASSERT_EQ(records.size(), 2u) << log.Messages();
    EXPECT_EQ(records[0].message, "[Physics.Kit] note 1");
    EXPECT_EQ(records[0].type, kLogTypeLog);
    EXPECT_EQ(records[1].message, "[Physics.Kit] bad value");
    EXPECT_EQ(records[1].type, kLogTypeError);
    EXPECT_EQ(records[1].line, 15);
}

TEST_F(PhysicsManagerTest, SimulateRefusesStepsThatAreNotPositiveAndFinite)
{
    PhysicsManager& manager = InstallManager();
    LogCapture log;
    manager.Simulate(0.0f);
    manager.Simulate(-1.0f);
    manager.Simulate(std::numeric_limits<float>::quiet_NaN());
    manager.Simulate(std::numeric_limits<float>::infinity());
    EXPECT_EQ(log.Count("was called with a negative time"), 2);
    EXPECT_EQ(log.Count("not a finite number"), 2);
    EXPECT_EQ(manager.GetLastStepLength(), 0.0f);
}

TEST_F(PhysicsManagerTest, StoredFormKeepsItsOrderAndValues)
{
    PhysicsManager& manager = InstallManager();
    GameManagerTable::SetManager(kManagerSlotPhysicsManager, nullptr);
    TypeTreeDocument document;
    ReadStoredDocument(manager, document);
    std::vector<std::string> names;
    for (const TypeTreeDocument::Node& node : document.GetRoot().children)
        names.push_back(node.name);
    const std::vector<std::string> expected = {"m_Gravity",
                                               "m_DefaultMaterial",
                                               "m_BounceThreshold",
                                               "m_SleepThreshold",
                                               "m_DefaultContactOffset",
                                               "m_DefaultSolverIterations",
                                               "m_DefaultSolverVelocityIterations",
                                               "m_QueriesHitBackfaces",
                                               "m_QueriesHitTriggers",
                                               "m_EnableAdaptiveForce",
                                               "m_ClothInterCollisionDistance",
                                               "m_ClothInterCollisionStiffness",
                                               "m_ContactsGeneration",
                                               "m_LayerCollisionMatrix",
                                               "m_AutoSimulation",
                                               "m_AutoSyncTransforms",
                                               "m_ClothInterCollisionSettingsToggle",
                                               "m_ContactPairsMode",
                                               "m_BroadphaseType",
                                               "m_WorldBounds",
                                               "m_WorldSubdivisions"};
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - expected.size(), names.end()), expected);
    EXPECT_EQ(document.GetRoot().version, 7);

    manager.SetGravity(Vector3f(1, -3, 2));
    manager.SetBounceThreshold(4.0f);
    manager.SetDefaultSolverIterations(9);
    manager.SetQueriesHitTriggers(false);
    manager.IgnoreLayerCollision(2, 7, true);
    manager.SetAutoSimulation(false);
    PhysicsManager* loaded = RoundTripAs(&manager);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetGravity().z, 2.0f);
    EXPECT_EQ(loaded->GetBounceThreshold(), 4.0f);
    EXPECT_EQ(loaded->GetDefaultSolverIterations(), 9);
    EXPECT_FALSE(loaded->GetQueriesHitTriggers());
    EXPECT_TRUE(loaded->GetIgnoreLayerCollision(7, 2));
    EXPECT_FALSE(loaded->GetAutoSimulation());
}

TEST_F(PhysicsManagerTest, OldVersionsAndDamagedValuesReadSoundly)
{
    struct Row
    {
        const char* name;
        std::function<void(TypeTreeDocument&)> alter;
        std::function<void(const PhysicsManager&)> check;
    };
    auto setInt = [](TypeTreeDocument& document, const char* path, int32_t value)
    {
        TypeTreeDocument::Value* stored = document.FindValue(path);
        ASSERT_NE(stored, nullptr) << path;
        std::memcpy(stored->bytes.data(), &value, sizeof(value));
    };
    const Row rows[] = {
        {"version 1 reads m_RaycastsHitTriggers",
         [](TypeTreeDocument& d)
         {
             d.GetRoot().version = 1;
             EXPECT_TRUE(d.RenameField("m_QueriesHitTriggers", "m_RaycastsHitTriggers"));
             d.FindValue("m_RaycastsHitTriggers")->bytes[0] = 0;
         },
         [](const PhysicsManager& m) { EXPECT_FALSE(m.GetQueriesHitTriggers()); }},
        {"version 3 without m_EnablePCM has legacy contacts",
         [](TypeTreeDocument& d)
         {
             d.GetRoot().version = 3;
             EXPECT_TRUE(d.RemoveField("m_ContactsGeneration"));
         },
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetContactsGeneration(), 0); }},
        {"version 3 with m_EnablePCM",
         [](TypeTreeDocument& d)
         {
             d.GetRoot().version = 3;
             EXPECT_TRUE(d.RemoveField("m_ContactsGeneration"));
             EXPECT_TRUE(d.AddPrimitiveField("", 12, "m_EnablePCM", "bool", 1));
         },
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetContactsGeneration(), 1); }},
        {"old name m_BounceTreshold",
         [](TypeTreeDocument& d) { EXPECT_TRUE(d.RenameField("m_BounceThreshold", "m_BounceTreshold")); },
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetBounceThreshold(), 3.0f); }},
        {"subdivisions above 16", [&](TypeTreeDocument& d) { setInt(d, "m_WorldSubdivisions", 40); },
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetWorldSubdivisions(), 16); }},
        {"subdivisions below 1", [&](TypeTreeDocument& d) { setInt(d, "m_WorldSubdivisions", -3); },
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetWorldSubdivisions(), 1); }},
        {"iterations out of range",
         [&](TypeTreeDocument& d) { setInt(d, "m_DefaultSolverIterations", 1000); },
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetDefaultSolverIterations(), 255); }},
        {"layer matrix of three rows",
         [](TypeTreeDocument& d)
         {
             TypeTreeDocument::Value* matrix = d.FindValue("m_LayerCollisionMatrix");
             ASSERT_NE(matrix, nullptr);
             TypeTreeDocument::Value& elements = matrix->children.size() == 1 ? matrix->children[0] : *matrix;
             elements.children.resize(3);
         },
         [](const PhysicsManager& m)
         {
             EXPECT_TRUE(m.GetIgnoreLayerCollision(1, 2));   // row 1 was read
             EXPECT_FALSE(m.GetIgnoreLayerCollision(20, 2)); // completed rows collide
             EXPECT_EQ(m.GetLayerCollisionMask(31), 0xFFFFFFFFu);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PhysicsManager* manager = NewObject<PhysicsManager>();
        manager->Reset();
        manager->SetBounceThreshold(3.0f);
        manager->IgnoreLayerCollision(1, 2, true);
        PhysicsManager* loaded = RoundTripAs(manager, row.alter);
        ASSERT_NE(loaded, nullptr);
        row.check(*loaded);
        Object::DeleteObject(loaded);
    }
}
