#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/PlayerLoop/PlayerLoopMessages.h"
#include "Runtime/PlayerLoop/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace
{
// A time manager written by the data writer (its stored floats replaced by the row's) and read back
// through the real persistent manager from a temporary folder.
class TimeManagerTransferTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char folder[] = "/tmp/velmo-time-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        m_Previous = SetPersistentManager(&m_Manager);
    }
    void TearDown() override
    {
        SetPersistentManager(m_Previous);
        std::filesystem::remove_all(m_Folder);
    }

    struct Stored
    {
        float fixedDelta;
        float maximumDelta;
        float timeScale;
        float maximumParticleDelta;
    };

    static void SetFloat(TypeTreeDocument& document, const char* field, float value)
    {
        TypeTreeDocument::Value* stored = document.FindValue(field);
        ASSERT_NE(nullptr, stored) << field;
        ASSERT_EQ(sizeof(float), stored->bytes.size()) << field;
        std::memcpy(stored->bytes.data(), &value, sizeof(float));
    }

    TimeManager* WriteAndRead(const char* name, const Stored& stored, bool typeTrees)
    {
        TimeManager* source = NewTimeManager();
        SerializedFileWriteOptions options;
        options.typeTrees = typeTrees;
        options.alterObject = [stored](Object&, TypeTreeDocument& document) {
            SetFloat(document, "Fixed Timestep", stored.fixedDelta);
            SetFloat(document, "Maximum Timestep", stored.maximumDelta);
            SetFloat(document, "m_TimeScale", stored.timeScale);
            SetFloat(document, "Maximum Particle Timestep", stored.maximumParticleDelta);
        };
        const std::string path = m_Folder + "/" + name;
        SerializedWriteSession session;
        SerializedFileWriter writer(session, path.c_str(), options);
        writer.AddObject(*source, 1);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        Object::DeleteObject(source);
        Object* object = Object::IDToPointer(m_Manager.InstanceIDForFileObject(path.c_str(), 1));
        return object != nullptr && object->IsDerivedFrom(TypeOf<TimeManager>()) ? static_cast<TimeManager*>(object)
                                                                               : nullptr;
    }

    PathNamePersistentManager m_Manager;
    PersistentManager* m_Previous = nullptr;
    std::string m_Folder;
};

// Rows: stored values -> the values the manager uses after reading them.
TEST_F(TimeManagerTransferTest, StoredValuesPassTheSettersRulesOnRead)
{
    struct Case
    {
        const char* name;
        Stored stored;
        Stored expected;
        int timeScaleErrors;
    };
    const float third = 1.0f / 3.0f;
    const float nan = std::nanf("");
    const Case cases[] = {
        {"as written", {0.05f, 0.5f, 2.0f, 0.1f}, {0.05f, 0.5f, 2.0f, 0.1f}, 0},
        {"fixed step 0", {0.0f, third, 1.0f, 0.03f}, {0.0001f, third, 1.0f, 0.03f}, 0},
        {"negative fixed step", {-3.0f, third, 1.0f, 0.03f}, {0.0001f, third, 1.0f, 0.03f}, 0},
        {"NaN fixed step keeps the default", {nan, third, 1.0f, 0.03f}, {0.02f, third, 1.0f, 0.03f}, 0},
        {"fixed step 50", {50.0f, third, 1.0f, 0.03f}, {10.0f, 10.0f, 1.0f, 10.0f}, 0},
        {"maximum deltas below the fixed step", {0.02f, -1.0f, 1.0f, 0.0f}, {0.02f, 0.02f, 1.0f, 0.02f}, 0},
        {"time scale 500", {0.02f, third, 500.0f, 0.03f}, {0.02f, third, 1.0f, 0.03f}, 1},
        {"negative time scale", {0.02f, third, -1.0f, 0.03f}, {0.02f, third, 1.0f, 0.03f}, 1},
    };
    for (bool typeTrees : {true, false})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (typeTrees ? " (type trees)" : " (no type trees)"));
            LogCapture capture;
            const std::string file = std::string("time-") + std::to_string(&c - cases) + (typeTrees ? "t" : "s");
            TimeManager* time = WriteAndRead(file.c_str(), c.stored, typeTrees);
            ASSERT_NE(nullptr, time);
            EXPECT_EQ(c.expected.fixedDelta, time->GetFixedDeltaTime());
            EXPECT_EQ(1.0f / c.expected.fixedDelta, time->GetInverseFixedDeltaTime());
            EXPECT_EQ(c.expected.maximumDelta, time->GetMaximumDeltaTime());
            EXPECT_EQ(c.expected.timeScale, time->GetTimeScale());
            EXPECT_EQ(c.expected.maximumParticleDelta, time->GetMaximumParticleDeltaTime());
            EXPECT_EQ(c.timeScaleErrors, capture.Count(kTimeScaleOutOfRange));

            // A frame after a one-second gap ends, owing no more than its bound.
            SettableClock clock;
            ScopedClock scopedClock(clock);
            time->ResetTime();
            RunTimeFrame(*time);
            clock.SetSeconds(1.0);
            const int steps = RunTimeFrame(*time);
            EXPECT_GE(steps, 0);
            EXPECT_LE(steps, std::ceil(time->GetMaximumDeltaTime() / time->GetFixedDeltaTime()) + 1);
            Object::DeleteObject(time);
        }
    }
}
} // namespace
