// The input event record and queue.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/Tests/InputTestSupport.h"

namespace InputEventTests
{
InputEvent Event(int32_t type, int32_t display, const char* command = nullptr)
{
    InputEvent event;
    InputEvent::Init(event, display);
    event.type = type;
    event.SetCommandName(command);
    return event;
}

TEST(InputEventTest, InitGivesType11AndZeroFields)
{
    InputEvent event = Event(3, 0, "Copy");
    event.mousePosition = Vector2f(1, 2);
    event.modifiers = kInputEventShift;
    event.character = 'x';
    event.flags = 1;
    InputEvent::Init(event, 2);
    EXPECT_EQ(11, event.type);
    EXPECT_EQ(2, event.displayIndex);
    EXPECT_EQ(Vector2f::zero, event.mousePosition);
    EXPECT_EQ(0, event.modifiers);
    EXPECT_EQ(0, event.character);
    EXPECT_EQ(0, event.flags);
    EXPECT_EQ(nullptr, event.GetCommandName());
}

TEST(InputEventTest, CopiesOwnTheirCommandName)
{
    InputEvent original = Event(4, 1, "SelectAll");
    InputEvent copy(original);
    ASSERT_NE(nullptr, copy.GetCommandName());
    EXPECT_NE(original.GetCommandName(), copy.GetCommandName());
    EXPECT_STREQ("SelectAll", copy.GetCommandName());
    original.SetCommandName("Paste");
    EXPECT_STREQ("SelectAll", copy.GetCommandName());

    InputEvent assigned = Event(0, 0, "Old");
    assigned = original;
    EXPECT_STREQ("Paste", assigned.GetCommandName());
    EXPECT_EQ(4, assigned.type);
    // Assigning an event to itself keeps its name.
    InputEvent& self = assigned;
    assigned = self;
    EXPECT_STREQ("Paste", assigned.GetCommandName());
    InputEvent moved(std::move(original));
    EXPECT_STREQ("Paste", moved.GetCommandName());
}

TEST(InputEventTest, QueueIsOldestFirst)
{
    InputEventQueue queue;
    InputEvent target = Event(99, 9, "Stale");
    EXPECT_FALSE(queue.PopFront(target));
    EXPECT_EQ(99, target.type);

    queue.PostEvent(Event(1, 0, "First"));
    queue.PostEvent(Event(2, 1));
    queue.PostEvent(Event(3, 0));
    queue.PostEvent(Event(4, 1));
    ASSERT_EQ(4, queue.GetCount());
    EXPECT_EQ(3, queue.FindLastOfDisplay(0)->type);
    EXPECT_EQ(4, queue.FindLastOfDisplay(1)->type);
    EXPECT_EQ(nullptr, queue.FindLastOfDisplay(2));
    EXPECT_EQ(nullptr, queue.GetEvent(4));
    EXPECT_EQ(nullptr, queue.GetEvent(-1));

    queue.RemoveEvent(3);
    queue.RemoveEvent(7);
    queue.RemoveEvent(-1);
    EXPECT_EQ(3, queue.GetCount());
    EXPECT_EQ(2, queue.FindLastOfDisplay(1)->type);

    ASSERT_TRUE(queue.PopFront(target));
    EXPECT_EQ(1, target.type);
    EXPECT_STREQ("First", target.GetCommandName());
    ASSERT_TRUE(queue.PopFront(target));
    EXPECT_EQ(2, target.type);
    EXPECT_EQ(nullptr, target.GetCommandName());
    EXPECT_EQ(1, queue.GetCount());
    EXPECT_EQ(3, queue.GetEvent(0)->type);
}

TEST_F(InputManagerTest, TheEndOfTheFrameEmptiesTheEventQueue)
{
    GetInputEventQueue().PostEvent(Event(1, 0, "Copy"));
    GetInputEventQueue().PostEvent(Event(2, 0));
    EndInputFrame();
    EXPECT_EQ(0, GetInputEventQueue().GetCount());
}
} // namespace InputEventTests
