// Arrays, boxing and the checked operations (references, casts, division).
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Ref.h"
#include "Platform/Korlex/Tests/KorlexTestSupport.h"

using namespace Korlex;
using KorlexTests::Node;
using KorlexTests::Raised;

namespace
{
const char* const kOverflow = "Arithmetic operation resulted in an overflow.";

TEST(KorlexArray, LayoutAndZeroedElements)
{
    Array* array = NewArray(&gInt32Class, 5);
    EXPECT_EQ(array->GetLength(), 5);
    EXPECT_EQ(array->GetElementClass(), &gInt32Class);
    EXPECT_EQ(array->GetClass(), ArrayClassOf(&gInt32Class));
    EXPECT_EQ(*reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(array) + 24), 5u);
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(array->ElementAddress(i, 4), reinterpret_cast<char*>(array) + 32 + 4 * i);
        EXPECT_EQ(At<int32_t>(array, i), 0);
    }
    At<int32_t>(array, 4) = 77;
    EXPECT_EQ(array->Data<int32_t>()[4], 77);
    EXPECT_EQ(NewArray(&gByteClass, 0)->GetLength(), 0);
}

TEST(KorlexArray, LengthsOutsideTheRangeOverflow)
{
    for (int64_t length : {int64_t(-1), int64_t(2147483648LL), std::numeric_limits<int64_t>::max()})
    {
        auto raised = Raised([length] { NewArray(&gByteClass, length); });
        ASSERT_TRUE(raised.has_value()) << length;
        EXPECT_EQ(raised->type, "System.OverflowException");
        EXPECT_EQ(raised->message, kOverflow);
    }
}

TEST(KorlexArray, CheckedAccessAndStores)
{
    Array* nodes = NewArray(Node::StaticClass(), 2);
    Node* node = New<Node>();
    SetReference(nodes, 1, node);
    EXPECT_EQ(GetReference(nodes, 1), node);
    EXPECT_EQ(GetReference(nodes, 0), nullptr);

    struct Row
    {
        const char* label;
        std::function<void()> body;
        const char* type;
    };
    Array* ints = NewArray(&gInt32Class, 3);
    const Row rows[] = {
        {"index -1", [&] { At<int32_t>(ints, -1); }, "System.IndexOutOfRangeException"},
        {"index = length", [&] { At<int32_t>(ints, 3); }, "System.IndexOutOfRangeException"},
        {"null array", [] { At<int32_t>(nullptr, 0); }, "System.NullReferenceException"},
        {"wrong element class", [&] { SetReference(nodes, 0, NewStringFromUtf8("x")); },
         "System.ArrayTypeMismatchException"},
        {"reference into a value array", [&] { SetReference(ints, 0, New<Node>()); },
         "System.ArrayTypeMismatchException"},
    };
    for (const Row& row : rows)
    {
        auto raised = Raised(row.body);
        ASSERT_TRUE(raised.has_value()) << row.label;
        EXPECT_EQ(raised->type, row.type) << row.label;
    }
    EXPECT_EQ(Raised([&] { At<int32_t>(ints, 3); })->message, "Index was outside the bounds of the array.");
}

TEST(KorlexBoxing, ValuesRoundTripAndUnboxChecksTheClass)
{
    Object* boxed = Box<int32_t>(-5);
    EXPECT_EQ(boxed->GetClass(), &gInt32Class);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxAddress(boxed)), -5);
    EXPECT_EQ(Unbox<int32_t>(boxed), -5);
    EXPECT_EQ(Unbox<double>(Box(2.5)), 2.5);
    EXPECT_EQ(Unbox<bool>(Box(true)), true);

    auto raised = Raised([boxed] { Unbox<int64_t>(boxed); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->type, "System.InvalidCastException");
    EXPECT_EQ(raised->message, "Unable to cast object of type 'System.Int32' to type 'System.Int64'.");
    EXPECT_EQ(Raised([] { Unbox<int32_t>(nullptr); })->type, "System.NullReferenceException");
}

TEST(KorlexChecks, NullReferencesCastsAndDivision)
{
    Ref<Node> none;
    EXPECT_TRUE(none == nullptr);
    EXPECT_FALSE(static_cast<bool>(none));
    auto raised = Raised([&] { none->value = 1; });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->type, "System.NullReferenceException");
    EXPECT_FALSE(raised->message.has_value());

    Ref<Node> some = New<Node>();
    some->value = 3;
    EXPECT_EQ((*some).value, 3);

    Object* string = NewStringFromUtf8("text");
    EXPECT_EQ(Cast<String>(string), string);
    EXPECT_EQ(Cast<Node>(nullptr), nullptr);
    EXPECT_EQ(As<Node>(string), nullptr);
    auto cast = Raised([string] { Cast<Node>(string); });
    ASSERT_TRUE(cast.has_value());
    EXPECT_EQ(cast->type, "System.InvalidCastException");
    EXPECT_EQ(cast->message, "Unable to cast object of type 'System.String' to type 'KorlexTests.Node'.");

    EXPECT_EQ(Div(7, -2), -3);
    EXPECT_EQ(Rem(7, -2), 1);
    EXPECT_EQ(Rem(std::numeric_limits<int32_t>::min(), -1), 0);
    EXPECT_EQ(Raised([] { Div(1, 0); })->type, "System.DivideByZeroException");
    EXPECT_EQ(Raised([] { Rem(1u, 0u); })->type, "System.DivideByZeroException");
    EXPECT_EQ(Raised([] { Div(std::numeric_limits<int32_t>::min(), -1); })->type, "System.OverflowException");
}
} // namespace
