// The joints' stored records: value types as named sub-records (so equal field names of different limits
// never read each other's values), and the first forms that older data still has.
#include <gtest/gtest.h>
#include "Modules/Physics/Joint.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Tools/DataWriter/Physics/PhysicsDataWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

class JointStoredFormTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InstallManager();
    }
    template <class T> T& Joint(const char* kind)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Joint", "Transform", "Rigidbody", nullptr);
        return *static_cast<T*>(AddComponentByName(*gameObject, kind, nullptr));
    }
};

namespace
{
void ExpectLimit(const Velmo::SoftJointLimit& limit, float value, float bounciness, float contactDistance)
{
    EXPECT_FLOAT_EQ(limit.limit, value);
    EXPECT_FLOAT_EQ(limit.bounciness, bounciness);
    EXPECT_FLOAT_EQ(limit.contactDistance, contactDistance);
}
} // namespace

TEST_F(JointStoredFormTest, LimitsAndDrivesKeepTheirOwnValuesThroughAStoredRecord)
{
    Velmo::CharacterJoint& joint = Joint<Velmo::CharacterJoint>("CharacterJoint");
    joint.m_LowTwistLimit = {-15.0f, 0.1f, 1.0f};
    joint.m_HighTwistLimit = {25.0f, 0.2f, 2.0f};
    joint.m_Swing1Limit = {30.0f, 0.3f, 3.0f};
    joint.m_Swing2Limit = {35.0f, 0.4f, 4.0f};
    joint.m_TwistLimitSpring = {5.0f, 6.0f};
    joint.m_SwingLimitSpring = {7.0f, 8.0f};
    TypeTreeDocument document;
    ReadStoredDocument(joint, document);
    ASSERT_NE(document.FindValue("m_HighTwistLimit/contactDistance"), nullptr);
    ASSERT_NE(document.FindValue("m_SwingLimitSpring/damper"), nullptr);
    Velmo::CharacterJoint* loaded = RoundTripAs(&joint);
    ASSERT_NE(loaded, nullptr);
    ExpectLimit(loaded->m_LowTwistLimit, -15.0f, 0.1f, 1.0f);
    ExpectLimit(loaded->m_HighTwistLimit, 25.0f, 0.2f, 2.0f);
    ExpectLimit(loaded->m_Swing1Limit, 30.0f, 0.3f, 3.0f);
    ExpectLimit(loaded->m_Swing2Limit, 35.0f, 0.4f, 4.0f);
    EXPECT_FLOAT_EQ(loaded->m_TwistLimitSpring.damper, 6.0f);
    EXPECT_FLOAT_EQ(loaded->m_SwingLimitSpring.spring, 7.0f);

    Velmo::ConfigurableJoint& configurable = Joint<Velmo::ConfigurableJoint>("ConfigurableJoint");
    configurable.m_XDrive = {1.0f, 2.0f, 3.0f};
    configurable.m_SlerpDrive = {4.0f, 5.0f, 6.0f};
    Velmo::ConfigurableJoint* loadedConfigurable = RoundTripAs(&configurable);
    ASSERT_NE(loadedConfigurable, nullptr);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_XDrive.maximumForce, 3.0f);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_YDrive.positionSpring, 0.0f);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_SlerpDrive.positionDamper, 5.0f);
}

TEST_F(JointStoredFormTest, FirstFormLimitsGiveTheLargerSpringsAndNoContactDistance)
{
    Velmo::CharacterJoint& joint = Joint<Velmo::CharacterJoint>("CharacterJoint");
    joint.m_LowTwistLimit = {-15.0f, 0.1f, 1.0f};
    joint.m_HighTwistLimit = {25.0f, 0.2f, 2.0f};
    Velmo::CharacterJoint* loaded =
        RoundTripAs(&joint,
                    [](TypeTreeDocument& d)
                    {
                        ASSERT_TRUE(MakeFirstFormJointLimits(d, {"m_TwistLimitSpring", "m_SwingLimitSpring"},
                                                             {{"m_LowTwistLimit", 10.0f, 3.0f},
                                                              {"m_HighTwistLimit", 20.0f, 1.0f},
                                                              {"m_Swing1Limit", 5.0f, 5.0f},
                                                              {"m_Swing2Limit", 5.0f, 4.0f}}));
                    });
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->m_TwistLimitSpring.spring, 20.0f);
    EXPECT_FLOAT_EQ(loaded->m_TwistLimitSpring.damper, 3.0f);
    EXPECT_FLOAT_EQ(loaded->m_SwingLimitSpring.spring, 5.0f);
    EXPECT_FLOAT_EQ(loaded->m_SwingLimitSpring.damper, 5.0f);
    ExpectLimit(loaded->m_LowTwistLimit, -15.0f, 0.1f, 0.0f);
    ExpectLimit(loaded->m_HighTwistLimit, 25.0f, 0.2f, 0.0f);

    Velmo::ConfigurableJoint& configurable = Joint<Velmo::ConfigurableJoint>("ConfigurableJoint");
    configurable.m_LinearLimit = {0.5f, 0.2f, 0.3f};
    configurable.m_AngularZLimit = {40.0f, 0.0f, 1.0f};
    configurable.m_XDrive = {1.0f, 2.0f, 50.0f};
    configurable.m_YDrive = {1.0f, 2.0f, 50.0f};
    Velmo::ConfigurableJoint* loadedConfigurable =
        RoundTripAs(&configurable,
                    [](TypeTreeDocument& d)
                    {
                        ASSERT_TRUE(MakeFirstFormJointLimits(
                            d, {"m_LinearLimitSpring", "m_AngularXLimitSpring", "m_AngularYZLimitSpring"},
                            {{"m_LinearLimit", 7.0f, 2.0f},
                             {"m_LowAngularXLimit", 1.0f, 1.0f},
                             {"m_HighAngularXLimit", 2.0f, 0.5f},
                             {"m_AngularYLimit", 3.0f, 0.0f},
                             {"m_AngularZLimit", 4.0f, 6.0f}}));
                        // A drive of the first form: its force limit is not kept.
                        ASSERT_TRUE(d.SetVersion("m_XDrive", 1));
                    });
    ASSERT_NE(loadedConfigurable, nullptr);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_LinearLimitSpring.spring, 7.0f);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_LinearLimitSpring.damper, 2.0f);
    ExpectLimit(loadedConfigurable->m_LinearLimit, 0.5f, 0.2f, 0.0f);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_AngularXLimitSpring.spring, 2.0f);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_AngularXLimitSpring.damper, 1.0f);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_AngularYZLimitSpring.spring, 4.0f);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_AngularYZLimitSpring.damper, 6.0f);
    ExpectLimit(loadedConfigurable->m_AngularZLimit, 40.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_XDrive.maximumForce, 3.4028235e38f);
    EXPECT_FLOAT_EQ(loadedConfigurable->m_YDrive.maximumForce, 50.0f);
}

TEST_F(JointStoredFormTest, HingeLimitsOfTheBounceFormTakeTheLargerBounce)
{
    Velmo::HingeJoint& hinge = Joint<Velmo::HingeJoint>("HingeJoint");
    Velmo::JointLimits limits;
    limits.min = -30.0f;
    limits.max = 45.0f;
    limits.bounciness = 0.9f;
    hinge.SetLimits(limits);
    Velmo::HingeJoint* loaded =
        RoundTripAs(&hinge,
                    [](TypeTreeDocument& d)
                    {
                        ASSERT_TRUE(d.RenameField("m_Limits/bounciness", "minBounce"));
                        ASSERT_TRUE(d.AddPrimitiveField("m_Limits", 3, "maxBounce", "float", 0.6));
                    });
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->m_Limits.min, -30.0f);
    EXPECT_FLOAT_EQ(loaded->m_Limits.max, 45.0f);
    EXPECT_FLOAT_EQ(loaded->m_Limits.bounciness, 0.9f);
    Velmo::HingeJoint* onlyMax = RoundTripAs(
        loaded, [](TypeTreeDocument& d) { ASSERT_TRUE(d.RenameField("m_Limits/bounciness", "maxBounce")); });
    ASSERT_NE(onlyMax, nullptr);
    EXPECT_FLOAT_EQ(onlyMax->m_Limits.bounciness, 0.9f);
}
