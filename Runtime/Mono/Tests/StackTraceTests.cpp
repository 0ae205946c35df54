// Managed stack traces in the log: a logged exception carries the trace of its throw; a message logged
// from managed code gets the managed frames, with or without the "[file line n]" suffix, and none for
// the no-stack-trace mode or on a thread that is not attached.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Testing/LogCapture.h"

namespace StackTraceTests
{
Korlex::Class gScript{.name = "Script", .nameSpace = "Traces", .parent = &Korlex::gObjectClass};

Korlex::Object* InvokeFail(const Korlex::MethodInfo*, Korlex::Object*, void* const*)
{
    RaiseArgumentException("bad value");
}

const Korlex::MethodInfo kUpdate{
    .name = "Update", .declaringClass = &gScript, .flags = Korlex::kMethodStatic};
const Korlex::MethodInfo kFail{
    .name = "Fail", .declaringClass = &gScript, .flags = Korlex::kMethodStatic, .invoker = &InvokeFail};

class StackTraces : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(InitializeManagedRuntime("")); }
};

TEST_F(StackTraces, ALoggedExceptionCarriesTheTraceOfItsThrow)
{
    LogCapture log;
    ManagedMethodCall call(&kFail);
    Korlex::Exception* exception = nullptr;
    call.Invoke(&exception);
    ASSERT_EQ(log.Size(), 1u);
    const CapturedLogRecord record = log.Records()[0];
    EXPECT_EQ(record.message, "System.ArgumentException: bad value");
    EXPECT_EQ(record.shortStackTrace, "  at Traces.Script.Fail ()\n");
    EXPECT_EQ(record.fullStackTrace, "  at Traces.Script.Fail ()\n");
    EXPECT_EQ(record.type, kLogTypeException);

    ScriptingExceptionInfo info;
    ExtractStringFromException(exception, info);
    EXPECT_EQ(info.message, "System.ArgumentException: bad value");
    EXPECT_STREQ(info.file, "currently not available on korlex");
    EXPECT_EQ(info.line, -1);
    EXPECT_EQ(info.errorNumber, 0);
}

TEST_F(StackTraces, MessagesLoggedFromManagedCodeGetTheManagedFrames)
{
    struct Row
    {
        int mode;
        std::string expected;
    };
    const Row rows[] = {
        {kLogModeWarning, "  at Traces.Script.Update ()\n\n[Script.cs line 12]"},
        {kLogModeWarning | kLogModeDontExtractStacktrace, "  at Traces.Script.Update ()\n"},
        {kLogModeWarningNoStackTrace, ""},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        {
            Korlex::ManagedFrameScope frame(&kUpdate);
            LogEngineMessage("from a script", 0, "Script.cs", 12, row.mode);
        }
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Records()[0].fullStackTrace, row.expected) << row.mode;
    }

    LogCapture log;
    std::thread unattached([] { LogEngineMessage("from a worker", 0, "Worker.cpp", 3, kLogModeWarning); });
    unattached.join();
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Records()[0].fullStackTrace, "");
}
} // namespace StackTraceTests
