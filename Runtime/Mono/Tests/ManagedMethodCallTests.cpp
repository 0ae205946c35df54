// Managed calls with argument slots, exceptions returned in the slot and logged once (never passed to the
// unhandled-exception path), the raising helpers and their message cut.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Heap.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingReflection.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Testing/LogCapture.h"

namespace ManagedMethodCallTests
{
using namespace Korlex;
using Korlex::Object;

Class gCalls{.name = "Calls", .nameSpace = "BridgeTests", .parent = &gObjectClass};

Object* InvokeSum(const MethodInfo*, Object*, void* const* args)
{
    return Box(*static_cast<int32_t*>(args[0]) + static_cast<int32_t>(*static_cast<float*>(args[1])) +
               static_cast<int32_t>(*static_cast<int64_t*>(args[2])));
}

Object* InvokeThrow(const MethodInfo*, Object*, void* const*)
{
    RaiseInvalidOperationException("the call failed with %d", 7);
}

Object* InvokeIsTrue(const MethodInfo*, Object*, void* const* args)
{
    return Box(*static_cast<bool*>(args[0]));
}

Object* InvokeFillOut(const MethodInfo*, Object*, void* const* args)
{
    *static_cast<Object**>(args[0]) = NewStringFromUtf8("assigned");
    return nullptr;
}

const ParameterInfo kSumParameters[] = {{"a", &gInt32Class}, {"b", &gSingleClass}, {"c", &gInt64Class}};
const ParameterInfo kBoolParameter[] = {{"value", &gBooleanClass}};
const ParameterInfo kOutParameter[] = {{"text", &gStringClass, false, true}};
const MethodInfo kSum{.name = "Sum",
                      .declaringClass = &gCalls,
                      .flags = kMethodStatic,
                      .returnType = &gInt32Class,
                      .parameters = kSumParameters,
                      .invoker = &InvokeSum};
const MethodInfo kThrow{
    .name = "Throw", .declaringClass = &gCalls, .flags = kMethodStatic, .invoker = &InvokeThrow};
const MethodInfo kIsTrue{.name = "IsTrue",
                         .declaringClass = &gCalls,
                         .flags = kMethodStatic,
                         .returnType = &gBooleanClass,
                         .parameters = kBoolParameter,
                         .invoker = &InvokeIsTrue};
const MethodInfo kFillOut{.name = "FillOut",
                          .declaringClass = &gCalls,
                          .flags = kMethodStatic,
                          .parameters = kOutParameter,
                          .invoker = &InvokeFillOut};

std::atomic<int> gUnhandled{0};
void CountUnhandled(Exception*)
{
    gUnhandled.fetch_add(1);
}

TEST(ManagedMethodCall, ValueArgumentsAreCopiedIntoTheRecordThatHoldsThem)
{
    ManagedMethodCall call(&kSum);
    call.AddInt(40);
    call.AddFloat(1.5f);
    call.AddInt64(1);
    ManagedMethodCall copy(&kSum);
    copy = call;
    EXPECT_NE(copy.GetPointers()[0], call.GetPointers()[0]);
    EXPECT_EQ(*static_cast<const int32_t*>(copy.GetPointers()[0]), 40);
    Exception* exception = nullptr;
    EXPECT_EQ(copy.InvokeInt(&exception), 42);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(call.GetType(2), ManagedCallArguments::kInt64);
}

TEST(ManagedMethodCall, AThrownExceptionComesBackInTheSlotLoggedOnceAndNeverUnhandled)
{
    SetUnhandledExceptionHandler(&CountUnhandled);
    gUnhandled = 0;
    {
        LogCapture log;
        ManagedMethodCall call(&kThrow);
        call.SetContextInstanceID(321);
        Exception* exception = nullptr;
        EXPECT_EQ(call.Invoke(&exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(exception->GetClass(), &gInvalidOperationExceptionClass);
        ASSERT_EQ(log.CountType(kLogTypeException), 1);
        const CapturedLogRecord record = log.Records().back();
        EXPECT_EQ(record.message, "System.InvalidOperationException: the call failed with 7");
        EXPECT_EQ(record.instanceID, 321);
        EXPECT_EQ(record.file, "currently not available on korlex");
        EXPECT_EQ(record.line, -1);
    }
    {
        LogCapture log;
        ManagedMethodCall call(&kThrow);
        call.SetLogException(false);
        Exception* exception = nullptr;
        EXPECT_FALSE(call.InvokeBoolean(&exception));
        EXPECT_NE(exception, nullptr);
        EXPECT_EQ(call.InvokeInt(&exception), 0);
        EXPECT_EQ(log.Size(), 0u);
    }
    EXPECT_EQ(gUnhandled.load(), 0);
    InstallUnhandledExceptionLogging();
}

TEST(ManagedMethodCall, AnExceptionEscapingAManagedThreadIsLoggedOnce)
{
    InstallUnhandledExceptionLogging();
    InstallUnhandledExceptionLogging();
    LogCapture log;
    std::thread thread = StartManagedThread([] { RaiseInvalidOperationException("escaped %d", 5); });
    thread.join();
    EXPECT_EQ(log.Count("System.InvalidOperationException: escaped 5"), 1);
    EXPECT_EQ(log.CountType(kLogTypeException), 1);
}

TEST(ManagedMethodCall, TheConvertingInvocationBoxesValuesAndChecksTheCount)
{
    ManagedMethodCall call(&kSum);
    call.AddInt(40);
    call.AddFloat(1.5f);
    call.AddInt64(1);
    Exception* exception = nullptr;
    Object* result = call.Invoke(&exception, true);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<int32_t>(result), 42);

    // Boxed arguments of the wrong class, or too few, come back as exceptions in the slot.
    void* wrongClass[] = {Box(int64_t{1}), Box(1.0f), Box(int64_t{1})};
    EXPECT_EQ(ScriptingMethodInvokeConverting(&kSum, nullptr, wrongClass, 3, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ToUtf8(exception->GetMessage()),
              "Object of type 'System.Int64' cannot be converted to type 'System.Int32'.");
    EXPECT_EQ(ScriptingMethodInvokeConverting(&kSum, nullptr, wrongClass, 2, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ToUtf8(exception->GetMessage()), "Parameter count mismatch.");
    // A null box is the value's zero.
    void* withNull[] = {nullptr, Box(2.0f), Box(int64_t{3})};
    EXPECT_EQ(Unbox<int32_t>(ScriptingMethodInvokeConverting(&kSum, nullptr, withNull, 3, &exception)), 5);
}

TEST(ManagedMethodCall, ArgumentCountsAreCheckedAndAdjusted)
{
    ManagedMethodCall call(&kIsTrue);
    call.AddBoolean(true);
    call.AddInt(5);
    EXPECT_FALSE(call.ArgumentCountMatches());
    EXPECT_EQ(call.InvokeChecked(), nullptr);
    EXPECT_EQ(call.AdjustArgumentCount(), 1);
    Exception* exception = nullptr;
    EXPECT_TRUE(call.InvokeBoolean(&exception));
}

TEST(ManagedMethodCall, AnObjectReferenceReceivesTheOutParameter)
{
    Object* slot = nullptr;
    ManagedMethodCall call(&kFillOut);
    call.AddObjectReference(&slot);
    Exception* exception = nullptr;
    call.Invoke(&exception);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(ScriptingStringToCoreString(static_cast<String*>(slot)), "assigned");
}

// A value type whose method changes the value it is called on.
struct Counter
{
    int32_t value;
};
Class gCounter{.name = "Counter",
               .nameSpace = "BridgeTests",
               .parent = &gValueTypeClass,
               .elementType = kElementValueType,
               .isValueType = true,
               .containsReferences = false,
               .instanceSize = kObjectHeaderSize + sizeof(Counter)};
Object* InvokeBump(const MethodInfo*, Object* self, void* const* args)
{
    static_cast<Counter*>(UnboxAddress(self))->value += *static_cast<int32_t*>(args[0]);
    return nullptr;
}
const ParameterInfo kStep[] = {{"step", &gInt32Class}};
const MethodInfo kBump{
    .name = "Bump", .declaringClass = &gCounter, .parameters = kStep, .invoker = &InvokeBump};

TEST(ManagedMethodCall, AValueTypeMethodWorksOnTheCallersValueInPlace)
{
    Counter counter{5};
    ManagedMethodCall call(reinterpret_cast<Object*>(&counter), &kBump);
    call.AddInt(3);
    Exception* exception = nullptr;
    call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(counter.value, 8);
}

TEST(ManagedMethodCall, CallsByNameFindTheFirstMethodOfTheNameOrNone)
{
    ASSERT_TRUE(InitializeManagedRuntime(""));
    EXPECT_EQ(ManagedMethodCall::FromClass(&gCalls, "Sum").GetMethod(), nullptr)
        << "the class holds no methods";
    EXPECT_EQ(ManagedMethodCall::ByName(nullptr, "Sum").GetMethod(), nullptr);
    Exception* exception = nullptr;
    EXPECT_EQ(ManagedMethodCall::ByName(nullptr, "Sum").Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    // A result of another type reads as false / 0.
    ManagedMethodCall sum(&kSum);
    sum.AddInt(1);
    sum.AddFloat(1.0f);
    sum.AddInt64(1);
    EXPECT_FALSE(sum.InvokeBoolean(&exception));
    EXPECT_EQ(sum.InvokeInt(&exception), 3);
    EXPECT_EQ(ManagedMethodCall::FromNames("Missing.dll", "BridgeTests", "Calls", "Sum").GetMethod(),
              nullptr);
    const ManagedMethodCall extract = ManagedMethodCall::FromNames("VelmoEngine.dll", "VelmoEngine",
                                                                   "StackTraceUtility", "ExtractStackTrace");
    ASSERT_NE(extract.GetMethod(), nullptr);
    EXPECT_STREQ(extract.GetMethod()->name, "ExtractStackTrace");
}

Exception* Caught(void (*raise)())
{
    return CatchManaged(raise);
}

TEST(ScriptingExceptions, HelpersRaiseTheirClassesWithTheirMessages)
{
    struct Row
    {
        void (*raise)();
        Class* klass;
        const char* message; // null: no message of its own
    };
    const Row rows[] = {
        {[] { RaiseArgumentException("value %d", 7); }, &gArgumentExceptionClass, "value 7"},
        {[] { RaiseIndexOutOfRangeException("index %s", "x"); }, &gIndexOutOfRangeExceptionClass, "index x"},
        {[] { CheckNullAndRaise(static_cast<int*>(nullptr)); }, &gNullReferenceExceptionClass, "(null)"},
        {[] { RaiseNullReferenceForObject(); }, &gNullReferenceExceptionClass, nullptr},
        {[] { RaiseArgumentException("%s", ""); }, &gArgumentExceptionClass, nullptr},
        {[] { RaiseSystemException("FormatException", "bad %s", "text"); }, &gFormatExceptionClass,
         "bad text"},
    };
    for (const Row& row : rows)
    {
        Exception* exception = Caught(row.raise);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(exception->GetClass(), row.klass);
        if (row.message == nullptr)
            EXPECT_EQ(exception->GetMessage(), nullptr);
        else
            EXPECT_EQ(ToUtf8(exception->GetMessage()), row.message);
    }
    int value = 3;
    EXPECT_EQ(CheckNullAndRaise(&value), &value);
}

TEST(ScriptingExceptions, LongMessagesAreCutAtACharacterBoundary)
{
    Exception* plain = CatchManaged([] { RaiseArgumentException("%s", std::string(6000, 'a').c_str()); });
    EXPECT_EQ(ToUtf8(plain->GetMessage()).size(), 5119u);
    // 2-byte characters: 5,119 bytes would end inside one.
    std::string wide;
    for (int i = 0; i < 3000; ++i)
        wide += "\xC3\xA9";
    Exception* cut = CatchManaged([&] { RaiseArgumentException("%s", wide.c_str()); });
    EXPECT_EQ(ToUtf8(cut->GetMessage()), wide.substr(0, 5118));
}
} // namespace ManagedMethodCallTests
