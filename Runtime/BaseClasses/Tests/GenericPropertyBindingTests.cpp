#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <string>
#include "Runtime/BaseClasses/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// The animated values of the test objects, per object and property.
std::map<std::pair<Object*, std::string>, float> gAnimatedValues;

template <const char* Name> float GetAnimated(Object* target, const BoundProperty&)
{
    return gAnimatedValues[{target, Name}];
}
template <const char* Name> void SetAnimated(Object* target, const BoundProperty&, float value)
{
    gAnimatedValues[{target, Name}] = value;
}

constexpr char kPivotY[] = "m_Pivot.y";
constexpr char kAnchoredX[] = "m_AnchoredPosition.x";
constexpr char kEnabled[] = "m_Enabled";

// Attribute hashes of the names, from zlib's crc32.
constexpr uint32_t kCrcPivotY = 0xaffcd610u;
constexpr uint32_t kCrcAnchoredX = 0x571305a5u;
constexpr uint32_t kCrcPivotYUpperCase = 0x4871b797u;

class GenericPropertyBindingTest : public ObjectModelTest
{
  protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gAnimatedValues.clear();
        m_Float = GetTypeRegistry().FindTypeByName("float");
        m_Bool = GetTypeRegistry().FindTypeByName("bool");
        ASSERT_NE(nullptr, m_Float);
        ASSERT_NE(nullptr, m_Bool);
        m_Binding = GenericPropertyBinding::Create();
        m_Binding->Register(kPivotY, m_Float, &GetAnimated<kPivotY>, &SetAnimated<kPivotY>);
        m_Binding->Register(kAnchoredX, m_Float, &GetAnimated<kAnchoredX>, &SetAnimated<kAnchoredX>);
        m_Binding->Register(kEnabled, m_Bool, &GetAnimated<kEnabled>, &SetAnimated<kEnabled>);
    }
    void TearDown() override
    {
        GenericPropertyBinding::Destroy(m_Binding);
        ObjectModelTest::TearDown();
    }

    const RuntimeTypeRecord* m_Float = nullptr;
    const RuntimeTypeRecord* m_Bool = nullptr;
    GenericPropertyBinding* m_Binding = nullptr;
};

TEST_F(GenericPropertyBindingTest, IsAllocatedAlignedTo16)
{
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(m_Binding) % 16);
    EXPECT_EQ(3u, m_Binding->GetCount());
}

TEST_F(GenericPropertyBindingTest, NamesHashAsTheStandardCrc32OfTheirBytes)
{
    EXPECT_EQ(kCrcPivotY, GenericPropertyBinding::HashPropertyName("m_Pivot.y"));
    EXPECT_EQ(kCrcAnchoredX, GenericPropertyBinding::HashPropertyName("m_AnchoredPosition.x"));
    EXPECT_EQ(0u, GenericPropertyBinding::HashPropertyName(""));
}

TEST_F(GenericPropertyBindingTest, ResolvesOnlyRegisteredFloatCurvesByExactName)
{
    struct Row
    {
        const char* attribute;
        bool isObjectReferenceCurve;
        bool resolves;
        uint32_t attributeAfter;
    };
    const uint32_t kUntouched = 0xDEADBEEFu;
    const Row kRows[] = {
        {"m_Pivot.y", false, true, kCrcPivotY},   {"m_AnchoredPosition.x", false, true, kCrcAnchoredX},
        {"m_Pivot.x", false, false, kUntouched},  {"M_PIVOT.Y", false, false, kUntouched},
        {"m_Pivot.y ", false, false, kUntouched}, {"", false, false, kUntouched},
        {"m_Pivot.y", true, false, kUntouched},
    };
    for (const Row& row : kRows)
    {
        CurveBinding binding;
        binding.attribute = kUntouched;
        EXPECT_EQ(row.resolves, m_Binding->ResolveAttribute(core::string(row.attribute),
                                                            row.isObjectReferenceCurve, binding))
            << row.attribute;
        EXPECT_EQ(row.attributeAfter, binding.attribute) << row.attribute;
    }
    EXPECT_EQ(-1, m_Binding->FindProperty(kCrcPivotYUpperCase));
}

TEST_F(GenericPropertyBindingTest, BoundPropertiesReadAndWriteThroughTheirFunctions)
{
    TestObject* target = NewTestObject<TestObject>();
    TestObject* other = NewTestObject<TestObject>();
    gAnimatedValues[{target, kAnchoredX}] = 4.5f;

    CurveBinding binding;
    ASSERT_TRUE(m_Binding->ResolveAttribute(core::string("m_AnchoredPosition.x"), false, binding));
    BoundProperty bound;
    bound.targetObject = target;
    EXPECT_EQ(m_Float, m_Binding->BindToTarget(target, binding, bound));
    EXPECT_EQ(1u, bound.GetBoundIndex());
    EXPECT_FLOAT_EQ(4.5f, m_Binding->GetFloatValue(bound));
    m_Binding->SetFloatValue(bound, -2.0f);
    EXPECT_FLOAT_EQ(-2.0f, (gAnimatedValues[{target, kAnchoredX}]));
    EXPECT_EQ(0u, gAnimatedValues.count({other, kAnchoredX}));
    EXPECT_EQ(0u, gAnimatedValues.count({target, kPivotY}));

    CurveBinding flag;
    ASSERT_TRUE(m_Binding->ResolveAttribute(core::string("m_Enabled"), false, flag));
    BoundProperty boundFlag;
    EXPECT_EQ(m_Bool, m_Binding->BindToTarget(target, flag, boundFlag));
    EXPECT_EQ(2u, boundFlag.GetBoundIndex());

    // No object values here.
    EXPECT_EQ(0, m_Binding->GetObjectValue(bound));
    EXPECT_TRUE(m_Binding->PropertyPathToAttribute(target, "m_AnchoredPosition").empty());
}

TEST_F(GenericPropertyBindingTest, BindingRefusesUnknownAttributesAndObjectReferenceCurves)
{
    TestObject* target = NewTestObject<TestObject>();
    CurveBinding unknown;
    unknown.attribute = GenericPropertyBinding::HashPropertyName("m_Pivot.x");
    CurveBinding reference;
    reference.attribute = kCrcPivotY;
    reference.isObjectReferenceCurve = true;
    for (const CurveBinding& binding : {unknown, reference})
    {
        BoundProperty bound;
        bound.SetBoundIndex(7);
        EXPECT_EQ(nullptr, m_Binding->BindToTarget(target, binding, bound));
        EXPECT_EQ(7u, bound.GetBoundIndex());
    }
}

TEST_F(GenericPropertyBindingTest, TheFirstOfTwoEqualNamesWins)
{
    m_Binding->Register(kPivotY, m_Bool, &GetAnimated<kEnabled>, &SetAnimated<kEnabled>);
    CurveBinding binding;
    binding.attribute = kCrcPivotY;
    BoundProperty bound;
    EXPECT_EQ(m_Float, m_Binding->BindToTarget(nullptr, binding, bound));
    EXPECT_EQ(0u, bound.GetBoundIndex());
}

TEST_F(GenericPropertyBindingTest, ASeventeenthPropertyIsRefused)
{
    static constexpr char kExtra[] = "m_Extra";
    char name[32];
    while (m_Binding->GetCount() < GenericPropertyBinding::kMaxProperties)
    {
        std::snprintf(name, sizeof(name), "m_Value%u", m_Binding->GetCount());
        ASSERT_TRUE(m_Binding->Register(name, m_Float, &GetAnimated<kExtra>, &SetAnimated<kExtra>));
    }
    LogCapture capture;
    EXPECT_FALSE(m_Binding->Register("m_Overflow", m_Float, &GetAnimated<kExtra>, &SetAnimated<kExtra>));
    EXPECT_EQ(1, capture.CountMode(kLogModeError));
    EXPECT_TRUE(capture.Has("m_Overflow"));
    EXPECT_EQ(GenericPropertyBinding::kMaxProperties, m_Binding->GetCount());
    CurveBinding binding;
    EXPECT_FALSE(m_Binding->ResolveAttribute(core::string("m_Overflow"), false, binding));
    EXPECT_TRUE(m_Binding->ResolveAttribute(core::string("m_Value15"), false, binding));
    EXPECT_TRUE(m_Binding->ResolveAttribute(core::string("m_Pivot.y"), false, binding));
}
} // namespace
