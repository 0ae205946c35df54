#include <gtest/gtest.h>
#include <cstdlib>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

// The set of seen messages lives between the process's initialisation and cleanup passes; the
// fixture makes sure the initialisation pass has run and starts from an empty set.
class LogMessageOnceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        ClearLogMessageOnce();
    }
    void TearDown() override { ClearLogMessageOnce(); }
};

TEST_F(LogMessageOnceTest, SameTripleLogsOnceOtherModeOrInstanceLogsAgain)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    LogMessageOnce("shader fallback", kLogModeWarning, 10);
    LogMessageOnce("shader fallback", kLogModeWarning, 10);
    EXPECT_EQ(1, capture.Count("shader fallback"));

    LogMessageOnce("shader fallback", kLogModeWarning, 11);  // another instance id
    LogMessageOnce("shader fallback", kLogModeError, 10);    // another mode
    LogMessageOnce("shader fallback!", kLogModeWarning, 10); // another text
    LogMessageOnce("shader fallback", kLogModeWarning, 11);
    EXPECT_EQ(4, capture.Count("shader fallback"));

    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(kLogModeWarning, records[0].mode);
    EXPECT_EQ(10, records[0].instanceID);
    EXPECT_EQ(11, records[1].instanceID);
    EXPECT_EQ(kLogModeError, records[2].mode);
}

TEST_F(LogMessageOnceTest, ClearLetsEveryMessageLogOnceMore)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    LogMessageOnce("texture too large", kLogModeLog, 0);
    LogMessageOnce("texture too large", kLogModeLog, 0);
    ClearLogMessageOnce();
    LogMessageOnce("texture too large", kLogModeLog, 0);
    LogMessageOnce("texture too large", kLogModeLog, 0);
    EXPECT_EQ(2, capture.Count("texture too large"));
}

// Runs in a fresh process, where no initialisation pass has run yet.
TEST(LogMessageOnceDeathTest, LogsEveryMessageOutsideTheInitialisationPasses)
{
    EXPECT_EXIT(
        {
            // The test main has run the initialisation pass; start from outside the passes.
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
            int logged = 0;
            {
                LogCapture capture(LogCapture::kCaptureConsole);
                LogMessageOnce("life cycle", kLogModeLog, 0);
                LogMessageOnce("life cycle", kLogModeLog, 0); // no set yet: logged again
                RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
                LogMessageOnce("life cycle", kLogModeLog, 0);
                LogMessageOnce("life cycle", kLogModeLog, 0); // filtered
                RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
                LogMessageOnce("life cycle", kLogModeLog, 0); // set gone: logged again
                logged = capture.Count("life cycle");
            }
            std::exit(logged == 4 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
