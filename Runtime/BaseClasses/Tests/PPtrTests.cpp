#include <gtest/gtest.h>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"

namespace
{
typedef ObjectModelTest PPtrTest;

TEST_F(PPtrTest, ResolvesLiveObjectsOfItsClassOnly)
{
    TestDerivedObject* derived = NewTestObject<TestDerivedObject>();
    TestOtherObject* other = NewTestObject<TestOtherObject>();

    PPtr<TestObject> toDerived(derived);
    EXPECT_EQ(derived->GetInstanceID(), toDerived.GetInstanceID());
    EXPECT_EQ(derived, toDerived.Get());
    EXPECT_EQ(derived, static_cast<TestObject*>(toDerived));
    EXPECT_TRUE(toDerived.IsValid());

    // A reference whose id names an object of another class gives null.
    PPtr<TestObject> toOther(other->GetInstanceID());
    EXPECT_EQ(nullptr, toOther.Get());
    PPtr<Object> anything(other->GetInstanceID());
    EXPECT_EQ(other, anything.Get());
    PPtr<TestDerivedObject> narrow(derived);
    PPtr<TestObject> widened = narrow;
    EXPECT_EQ(narrow.GetInstanceID(), widened.GetInstanceID());

    PPtr<TestObject> none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(nullptr, none.Get());
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(PPtr<TestObject>(static_cast<TestObject*>(nullptr)), none);

    const int id = derived->GetInstanceID();
    Object::DeleteObject(derived);
    EXPECT_EQ(nullptr, toDerived.Get());
    EXPECT_EQ(id, toDerived.GetInstanceID());
    EXPECT_FALSE(toDerived.IsValid());
    EXPECT_TRUE(m_Persistent.loadRequests.empty()) << "run-time ids that are gone stay gone";
}

TEST_F(PPtrTest, LoadsPersistentObjectsOnFirstDereference)
{
    const int fileID = m_Persistent.AddFileObject("sharedassets0.assets", 4, TypeOf<TestDerivedObject>());
    PPtr<TestObject> reference(fileID);
    EXPECT_TRUE(reference.IsValid());
    EXPECT_TRUE(m_Persistent.loadRequests.empty()) << "availability does not load";

    TestObject* loaded = reference.Get();
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(loaded->Is<TestDerivedObject>());
    EXPECT_TRUE(loaded->IsPersistent());
    EXPECT_EQ(fileID, reference->GetInstanceID());
    EXPECT_EQ(1u, m_Persistent.loadRequests.size());

    // A persistent object of another class is loaded but not handed out.
    const int otherID = m_Persistent.AddFileObject("sharedassets0.assets", 5, TypeOf<TestOtherObject>());
    EXPECT_EQ(nullptr, PPtr<TestObject>(otherID).Get());
    EXPECT_NE(nullptr, Object::IDToPointer(otherID));

    // Inside transfers on the loading thread the loading-time lookup is used.
    EXPECT_EQ(loaded, reference.GetForLoad(true));
    EXPECT_EQ(std::vector<int>{fileID}, m_Persistent.loadingThreadRequests);

    // A file object that cannot be loaded gives null.
    EXPECT_EQ(nullptr, PPtr<TestObject>(m_Persistent.AddFileObject("missing", 1, nullptr)).Get());
}
} // namespace
