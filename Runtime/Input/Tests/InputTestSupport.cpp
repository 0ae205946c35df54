#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/InputEvent.h"

void InputManagerTest::SetUp()
{
    ASSERT_EQ(nullptr, GetInputManagerIfExists()) << "an earlier test left an input manager in slot 1";
    input = static_cast<InputManager*>(Object::CreateObjectOfType(
        TypeOf<InputManager>(), TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, input);
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotInputManager, input));
    SetInputDirectTouchSource(nullptr);
    SetInputResetHook(nullptr);
    GetInputEventQueue().Clear();
}

void InputManagerTest::TearDown()
{
    SetInputDirectTouchSource(nullptr);
    SetInputResetHook(nullptr);
    GetInputEventQueue().Clear();
    // Deleting a manager empties its slot.
    Object::DeleteObject(input);
    EXPECT_EQ(nullptr, GetInputManagerIfExists());
}

void InputManagerTest::ApplyKeys(std::initializer_list<std::pair<int, bool>> changes)
{
    for (const auto& [code, pressed] : changes)
        input->SetKeyState(code, pressed);
}

InputAxis MakeAxis(const char* name, int kind, int positive, int negative, int altPositive, int altNegative)
{
    InputAxis axis;
    axis.name = name;
    axis.kind = kind;
    axis.positiveKey = positive;
    axis.negativeKey = negative;
    axis.altPositiveKey = altPositive;
    axis.altNegativeKey = altNegative;
    return axis;
}
