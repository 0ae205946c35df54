// Exceptions across the invoke layer, message cutting, and the internal-call table with its lazy slots.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/ICall.h"
#include "Platform/Korlex/Invoke.h"
#include "Platform/Korlex/Tests/KorlexTestSupport.h"

using namespace Korlex;
using KorlexTests::Raised;

namespace
{
Class gCalc{.name = "Calc", .nameSpace = "Tests", .parent = &gObjectClass};

Object* InvokeAdd(const MethodInfo*, Object*, void* const* args)
{
    return Box(*static_cast<int32_t*>(args[0]) + *static_cast<int32_t*>(args[1]));
}

Object* InvokeFail(const MethodInfo*, Object*, void* const* args)
{
    Exception* inner = CreateException(&gArgumentExceptionClass, "inner text");
    Exception* outer = CreateException(&gInvalidOperationExceptionClass, static_cast<const char*>(args[0]));
    outer->SetInnerException(inner);
    Raise(outer);
}

Object* InvokeNative(const MethodInfo*, Object*, void* const*)
{
    throw std::runtime_error("native failure");
}

const ParameterInfo kTwoInts[] = {{"a", &gInt32Class, false, false}, {"b", &gInt32Class, false, false}};
const ParameterInfo kOneText[] = {{"message", &gStringClass, false, false}};
const MethodInfo kAdd{.name = "Add",
                      .declaringClass = &gCalc,
                      .flags = kMethodStatic,
                      .returnType = &gInt32Class,
                      .parameters = kTwoInts,
                      .invoker = &InvokeAdd};
const MethodInfo kFail{.name = "Fail",
                       .declaringClass = &gCalc,
                       .flags = kMethodStatic,
                       .parameters = kOneText,
                       .invoker = &InvokeFail};
const MethodInfo kNative{
    .name = "Native", .declaringClass = &gCalc, .flags = kMethodStatic, .invoker = &InvokeNative};
const MethodInfo kNoBody{
    .name = "NoBody", .declaringClass = &gCalc, .flags = kMethodStatic, .parameters = kTwoInts};

TEST(KorlexInvoke, ResultsComeBackBoxed)
{
    int32_t a = 40, b = 2;
    void* args[] = {&a, &b};
    Exception* exception = nullptr;
    Object* result = InvokeMethod(&kAdd, nullptr, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<int32_t>(result), 42);
}

TEST(KorlexInvoke, ExceptionsCarryTypeMessageInnerAndTrace)
{
    const char* text = "outer text";
    void* args[] = {const_cast<char*>(text)};
    Exception* exception = nullptr;
    EXPECT_EQ(InvokeMethod(&kFail, nullptr, args, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass(), &gInvalidOperationExceptionClass);
    EXPECT_EQ(ToUtf8(exception->GetMessage()), "outer text");
    ASSERT_NE(exception->GetInnerException(), nullptr);
    EXPECT_EQ(exception->GetInnerException()->GetClass(), &gArgumentExceptionClass);
    EXPECT_EQ(ToUtf8(exception->GetStackTrace()), "  at Tests.Calc.Fail (System.String)\n");
    EXPECT_EQ(FormatExceptionText(exception),
              "System.InvalidOperationException: outer text ---> System.ArgumentException: inner text\n"
              "  at Tests.Calc.Fail (System.String)\n");
}

TEST(KorlexInvoke, NativeExceptionsAndMissingInvokersBecomeManaged)
{
    Exception* exception = nullptr;
    InvokeMethod(&kNative, nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass(), &gExceptionClass);
    EXPECT_EQ(ToUtf8(exception->GetMessage()), "native failure");

    InvokeMethod(&kNoBody, nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass(), &gMissingMethodExceptionClass);
    EXPECT_EQ(ToUtf8(exception->GetMessage()), "Tests.Calc::NoBody(System.Int32,System.Int32)");
}

// Parameterless calls: through the direct call and through the invoker alone, each nested in an outer
// invocation. Both push the method's frame, return what the body throws with the same trace and leave the
// frame stack as they found it.
std::string gSeenTrace;
int gInnerMode = 0; // 0: returns, 1: raises a managed exception, 2: throws a C++ exception
const MethodInfo* gInnerMethod = nullptr;
Exception* gInnerException = nullptr;

void InnerBody(Object*)
{
    gSeenTrace = CaptureStackTrace();
    if (gInnerMode == 1)
        RaiseException(&gInvalidOperationExceptionClass, "inner failure");
    if (gInnerMode == 2)
        throw std::runtime_error("native inner failure");
}
Object* InvokeInner(const MethodInfo*, Object* self, void* const*)
{
    InnerBody(self);
    return nullptr;
}
Object* InvokeOuter(const MethodInfo*, Object* self, void* const*)
{
    gInnerException = InvokeParameterless(gInnerMethod, self);
    return nullptr;
}

const MethodInfo kInnerDirect{
    .name = "Inner", .declaringClass = &gCalc, .invoker = &InvokeInner, .directCall = &InnerBody};
const MethodInfo kInnerInvoker{.name = "Inner", .declaringClass = &gCalc, .invoker = &InvokeInner};
const MethodInfo kOuter{.name = "Outer", .declaringClass = &gCalc, .invoker = &InvokeOuter};

TEST(KorlexInvoke, ParameterlessCallsKeepFramesAndExceptionsWithOrWithoutTheDirectCall)
{
    struct Row
    {
        const MethodInfo* inner;
        int mode;
        Class* exceptionClass; // null: nothing thrown
        const char* trace;     // the exception's trace
    };
    const Row rows[] = {
        {&kInnerDirect, 0, nullptr, ""},
        {&kInnerInvoker, 0, nullptr, ""},
        {&kInnerDirect, 1, &gInvalidOperationExceptionClass,
         "  at Tests.Calc.Inner ()\n  at Tests.Calc.Outer ()\n"},
        {&kInnerInvoker, 1, &gInvalidOperationExceptionClass,
         "  at Tests.Calc.Inner ()\n  at Tests.Calc.Outer ()\n"},
        {&kInnerDirect, 2, &gExceptionClass, nullptr},
        {&kInnerInvoker, 2, &gExceptionClass, nullptr},
    };
    Object* const target = nullptr; // the bodies do not read it
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message()
                     << (row.inner->directCall != nullptr ? "direct" : "invoker") << " mode " << row.mode);
        gInnerMethod = row.inner;
        gInnerMode = row.mode;
        gInnerException = nullptr;
        gSeenTrace.clear();
        Exception* outer = nullptr;
        InvokeMethod(&kOuter, target, nullptr, &outer);
        EXPECT_EQ(outer, nullptr) << "the inner exception stays in the inner call's result";
        EXPECT_EQ(gSeenTrace, "  at Tests.Calc.Inner ()\n  at Tests.Calc.Outer ()\n");
        EXPECT_EQ(CaptureStackTrace(), "") << "every frame is off the thread again";
        if (row.exceptionClass == nullptr)
        {
            EXPECT_EQ(gInnerException, nullptr);
            continue;
        }
        ASSERT_NE(gInnerException, nullptr);
        EXPECT_EQ(gInnerException->GetClass(), row.exceptionClass);
        if (row.trace != nullptr)
        {
            EXPECT_EQ(ToUtf8(gInnerException->GetStackTrace()), row.trace);
        }
    }
}

TEST(KorlexExceptions, RaisingNullRaisesNullReference)
{
    auto raised = Raised([] { Raise(nullptr); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->type, "System.NullReferenceException");
    auto argumentNull = KorlexTests::CaptureManaged([] { RaiseArgumentNull("target"); });
    ASSERT_NE(argumentNull, nullptr);
    EXPECT_EQ(argumentNull->GetClass(), &gArgumentNullExceptionClass);
    EXPECT_EQ(ToUtf8(static_cast<ArgumentException*>(argumentNull)->GetParamName()), "target");
}

TEST(KorlexExceptions, OutOfMemoryIsRaisedWithoutAllocating)
{
    Exception* first = KorlexTests::CaptureManaged([] { RaiseOutOfMemory(); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetClass(), &gOutOfMemoryExceptionClass);
    EXPECT_EQ(ToUtf8(first->GetMessage()), "Out of memory.");
    // The one prepared at start-up, every time, also for a native allocation failure.
    EXPECT_EQ(KorlexTests::CaptureManaged([] { RaiseOutOfMemory(); }), first);
    EXPECT_EQ(CatchManaged([] { throw std::bad_alloc(); }), first);
}

TEST(KorlexExceptions, FormattedMessagesAreCutAtACharacterBoundary)
{
    // 6,000 bytes: the limit of 5,119 falls inside a character in the second and third rows.
    struct Row
    {
        std::string unit;
        size_t expectedBytes;
    };
    const Row rows[] = {{"a", 5119}, {"\xC3\xA9", 5118}, {"\xE2\x82\xAC", 5118}, {"\xF0\x9F\x98\x80", 5116}};
    for (const Row& row : rows)
    {
        std::string text;
        while (text.size() < 6000)
            text += row.unit;
        Exception* exception = CreateExceptionFormatted(&gArgumentExceptionClass, "%s", text.c_str());
        std::string message = ToUtf8(exception->GetMessage());
        EXPECT_EQ(message.size(), row.expectedBytes) << row.unit;
        EXPECT_EQ(message, text.substr(0, row.expectedBytes));
    }
    Exception* formatted = CreateExceptionFormatted(&gArgumentExceptionClass, "value %d of %s", 7, "x");
    EXPECT_EQ(ToUtf8(formatted->GetMessage()), "value 7 of x");
    EXPECT_EQ(CreateExceptionFormatted(&gArgumentExceptionClass, "%s", "")->GetMessage(), nullptr);
}

int32_t BodyTwice(int32_t value)
{
    return value * 2;
}
int32_t BodyThrice(int32_t value)
{
    return value * 3;
}

TEST(KorlexInternalCalls, LookupByFullSignatureThenByName)
{
    AddInternalCall("Tests.Body::Short", &BodyTwice);
    AddInternalCall("Tests.Body::Exact(System.Int32)", &BodyThrice);
    struct Row
    {
        const char* asked;
        ICallFunction expected;
    };
    const Row rows[] = {
        {"Tests.Body::Short(System.Int32)", reinterpret_cast<ICallFunction>(&BodyTwice)},
        {"Tests.Body::Short", reinterpret_cast<ICallFunction>(&BodyTwice)},
        {"Tests.Body::Exact(System.Int32)", reinterpret_cast<ICallFunction>(&BodyThrice)},
        {"Tests.Body::Exact(System.Int64)", nullptr},
        {"Tests.Body::Exact", nullptr},
        {"Tests.Body::Missing", nullptr},
        {"Tests.Body::short(System.Int32)", nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LookupInternalCall(row.asked), row.expected) << row.asked;
}

TEST(KorlexInternalCalls, SlotRaisesMissingMethodUntilABodyIsRegistered)
{
    // Names of their own on every run: the table keeps what was registered by earlier repetitions.
    static int run = 0;
    std::string name = "Tests.Late" + std::to_string(++run) + "::Compute";
    std::string signature = name + "(System.Int32)";
    using Fn = int32_t (*)(int32_t);
    ICallSlot<Fn> slot{signature.c_str()};
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        auto raised = Raised([&slot] { slot.Resolve()(1); });
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(raised->type, "System.MissingMethodException");
        EXPECT_EQ(raised->message, signature);
    }
    AddInternalCall(name.c_str(), &BodyTwice);
    EXPECT_EQ(slot.Resolve()(21), 42);
    // A resolved slot keeps its body; a later registration serves wrappers that resolve afterwards.
    AddInternalCall(name.c_str(), &BodyThrice);
    EXPECT_EQ(slot.Resolve()(21), 42);
    ICallSlot<Fn> fresh{signature.c_str()};
    EXPECT_EQ(fresh.Resolve()(21), 63);
}
} // namespace
