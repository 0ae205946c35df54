#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>
#include "PlatformDependent/rUdevoRuzuza/NativeMessageQueue.h"
#include "Runtime/Testing/LogCapture.h"

namespace NativeMessageQueueTestsLocal
{
// Describes an argument the way the scripting side's conversion would build it.
struct DescribingBuilder
{
    std::string Null() { return "null"; }
    std::string Integer(int32_t value) { return "int:" + std::to_string(value); }
    std::string Float(float value) { return "float:" + std::to_string(value); }
    std::string String(const char* text, uint32_t length) { return "\"" + std::string(text, length) + "\""; }
    template <class Convert> std::string Array(const NativeMessageArgument& array, Convert element)
    {
        std::string out = "[";
        for (uint32_t j = 0; j < array.GetElementCount(); ++j)
            out += (j != 0 ? "," : "") + element(j);
        return out + "]";
    }
};

std::string Describe(const NativeMessageArgument& argument)
{
    DescribingBuilder builder;
    return ConvertNativeMessageArgument(argument, builder);
}

// The recording stand-in of the scripting bridge: objects "Root" and "Other" exist; "Root" has every
// method but "Missing". A handler may run on delivery.
std::vector<std::string> gDelivered;
void (*gOnDeliver)(const char* method) = nullptr;

NativeMessageDeliveryResult RecordingDelivery(const char* objectName, const char* methodName,
                                              const NativeMessageArgument& argument)
{
    std::string object(objectName);
    if (object != "Root" && object != "Other")
        return kNativeMessageObjectNotFound;
    if (std::string(methodName) == "Missing")
        return kNativeMessageNoReceiver;
    gDelivered.push_back(object + "." + methodName + "(" + Describe(argument) + ")");
    if (gOnDeliver != nullptr)
        gOnDeliver(methodName);
    return kNativeMessageDelivered;
}

NativeMessage Message(const char* object, const char* method, NativeMessageArgument argument)
{
    NativeMessage message;
    message.objectName.Assign(object);
    message.methodName.Assign(method);
    message.argument = std::move(argument);
    return message;
}

class NativeMessageQueueTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gDelivered.clear();
        gOnDeliver = nullptr;
        SetNativeMessageDeliveryFunction(RecordingDelivery);
    }
    void TearDown() override
    {
        gOnDeliver = nullptr;
        GetNativeMessageQueue().Deliver(); // leave the process-wide queue empty
        SetNativeMessageDeliveryFunction(nullptr);
    }

    NativeMessageQueue m_Queue;
};

TEST_F(NativeMessageQueueTest, MessagesFromAnotherThreadArriveInOrderInOneDrain)
{
    std::thread writer([] {
        QueueNativeMessage("Root", "A", "1");
        QueueNativeMessage("Root", "B", "2");
        QueueNativeMessage("Root", "C", "3");
    });
    writer.join();
    DeliverNativeMessages();
    EXPECT_EQ((std::vector<std::string>{"Root.A(\"1\")", "Root.B(\"2\")", "Root.C(\"3\")"}), gDelivered);
    EXPECT_EQ(0u, GetNativeMessageQueue().GetPendingCount());
}

TEST_F(NativeMessageQueueTest, UndeliverableMessagesArePrintedOnceAndDropped)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    QueueNativeMessage("Nowhere", "OnNativeMessage", "x");
    QueueNativeMessage(nullptr, "OnNativeMessage", "x");
    QueueNativeMessage("Root", "Missing", "x");
    DeliverNativeMessages();
    EXPECT_EQ("SendMessage: object Nowhere not found!\n"
              "SendMessage: object  not found!\n"
              "SendMessage: object Root does not have receiver for function Missing!\n",
              capture.ConsoleText());
    capture.ClearConsoleText();
    DeliverNativeMessages();
    EXPECT_EQ("", capture.ConsoleText()) << "not retried in the next frame";
    EXPECT_TRUE(gDelivered.empty());
}

TEST_F(NativeMessageQueueTest, WithoutTheScriptingBridgeEveryObjectIsMissing)
{
    SetNativeMessageDeliveryFunction(nullptr);
    LogCapture capture(LogCapture::kCaptureConsole);
    QueueNativeMessage("_AppRoot", "OnNativeMessage", "QuitGame");
    DeliverNativeMessages();
    EXPECT_EQ("SendMessage: object _AppRoot not found!\n", capture.ConsoleText());
}

TEST_F(NativeMessageQueueTest, TheExitDialogsQuitMessageReachesTheRoot)
{
    QueueNativeMessage("Other", "OnNativeMessage", "QuitGame");
    DeliverNativeMessages();
    EXPECT_EQ((std::vector<std::string>{"Other.OnNativeMessage(\"QuitGame\")"}), gDelivered);
}

TEST_F(NativeMessageQueueTest, ArgumentKindsReachTheReceiver)
{
    NativeMessageArgument array = NativeMessageArgument::Array(4);
    array.GetElement(0) = NativeMessageArgument::Integer(-7);
    array.GetElement(1) = NativeMessageArgument::Float(2.5f);
    array.GetElement(2) = NativeMessageArgument::String("");
    array.GetElement(3) = NativeMessageArgument::Array(0);
    NativeMessage messages[] = {
        Message("Root", "M", NativeMessageArgument()),
        Message("Root", "M", NativeMessageArgument::Integer(42)),
        Message("Root", "M", NativeMessageArgument::String("abc", 2)),
        Message("Root", "M", array),
    };
    m_Queue.Push(messages, 4);
    // The queue holds deep copies: changing the original afterwards changes nothing queued.
    messages[3].argument.GetElement(0) = NativeMessageArgument::Integer(99);
    m_Queue.Deliver();
    EXPECT_EQ((std::vector<std::string>{"Root.M(null)", "Root.M(int:42)", "Root.M(\"ab\")",
                                        "Root.M([int:-7,float:2.500000,\"\",[]])"}),
              gDelivered);
}

TEST_F(NativeMessageQueueTest, NestingBeyondTenLevelsConvertsToNull)
{
    // Eleven levels of arrays around an integer: the innermost converted level is null.
    NativeMessageArgument argument = NativeMessageArgument::Integer(5);
    for (int level = 0; level < 11; ++level)
    {
        NativeMessageArgument outer = NativeMessageArgument::Array(1);
        outer.GetElement(0) = std::move(argument);
        argument = std::move(outer);
    }
    EXPECT_EQ("[[[[[[[[[[null]]]]]]]]]]", Describe(argument));
    EXPECT_EQ("[[[[[[[[[int:5]]]]]]]]]", Describe(argument.GetElement(0).GetElement(0)));
}

// A receiver that answers every "Ping" with another one: if new messages joined the drain that is
// running, that drain would never end. The cap only keeps a faulty queue from looping for ever, so that
// the test fails instead.
int gPingAnswersLeft = 0;
void QueueAgain(const char* method)
{
    if (std::string(method) == "Ping" && gPingAnswersLeft-- > 0)
        QueueNativeMessage("Root", "Ping", "again");
}

TEST_F(NativeMessageQueueTest, AMessageQueuedByAReceiverLandsInTheNextDrain)
{
    gOnDeliver = QueueAgain;
    gPingAnswersLeft = 100;
    QueueNativeMessage("Root", "Ping", "first");
    QueueNativeMessage("Root", "Pong", "second");
    DeliverNativeMessages();
    EXPECT_EQ((std::vector<std::string>{"Root.Ping(\"first\")", "Root.Pong(\"second\")"}), gDelivered);
    EXPECT_EQ(1u, GetNativeMessageQueue().GetPendingCount());
    gDelivered.clear();
    DeliverNativeMessages();
    EXPECT_EQ((std::vector<std::string>{"Root.Ping(\"again\")"}), gDelivered);
    gOnDeliver = nullptr;
}

void QueueFromAnotherThreadAndWait(const char* method)
{
    if (std::string(method) != "Spawn")
        return;
    // With the queue locked during delivery this writer could not finish; the timeout only turns
    // that deadlock into a failure.
    std::future<void> writer = std::async(std::launch::async, [] { QueueNativeMessage("Root", "Late", "w"); });
    ASSERT_EQ(std::future_status::ready, writer.wait_for(std::chrono::seconds(30)))
        << "a writer on another thread waited for the script";
}

TEST_F(NativeMessageQueueTest, ReceiversRunWithoutTheQueueLocked)
{
    gOnDeliver = QueueFromAnotherThreadAndWait;
    QueueNativeMessage("Root", "Spawn", "");
    DeliverNativeMessages();
    EXPECT_EQ(1u, GetNativeMessageQueue().GetPendingCount());
    gOnDeliver = nullptr;
}

TEST_F(NativeMessageQueueTest, ManyWritersWhileTheMainThreadDrains)
{
    constexpr int kWriters = 4;
    constexpr int kPerWriter = 300;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
    {
        writers.emplace_back([this, w] {
            for (int i = 0; i < kPerWriter; ++i)
            {
                std::string text = std::to_string(w) + ":" + std::to_string(i);
                NativeMessage message = Message("Other", "W", NativeMessageArgument::String(text.c_str()));
                m_Queue.Push(&message, 1);
            }
        });
    }
    while (gDelivered.size() < static_cast<size_t>(kWriters * kPerWriter))
    {
        m_Queue.Deliver();
        std::this_thread::yield();
    }
    for (std::thread& writer : writers)
        writer.join();
    m_Queue.Deliver();
    ASSERT_EQ(static_cast<size_t>(kWriters * kPerWriter), gDelivered.size());
    // Each writer's messages arrive in the order it wrote them.
    std::vector<int> next(kWriters, 0);
    for (const std::string& line : gDelivered)
    {
        int w = 0;
        int i = 0;
        ASSERT_EQ(2, std::sscanf(line.c_str(), "Other.W(\"%d:%d\")", &w, &i)) << line;
        ASSERT_EQ(next[w], i) << line;
        ++next[w];
    }
}

TEST(CountedStringTest, CopiesOwnTheirTextAndEmptyHasNoBuffer)
{
    CountedString empty("");
    EXPECT_FALSE(empty.HasBuffer());
    EXPECT_EQ(0u, empty.GetLength());
    EXPECT_STREQ("", empty.GetText());

    CountedString text("hello");
    CountedString copy(text);
    EXPECT_NE(text.GetText(), copy.GetText());
    EXPECT_STREQ("hello", copy.GetText());
    copy = copy;
    EXPECT_STREQ("hello", copy.GetText());
    text.Assign("bye");
    EXPECT_STREQ("hello", copy.GetText());
    EXPECT_EQ(3u, text.GetLength());
}
} // namespace NativeMessageQueueTestsLocal
