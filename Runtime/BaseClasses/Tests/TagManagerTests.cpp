#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace TagManagerTests
{
const int32_t kClassIDTestNamedObject = 913001;

// NamedObject is abstract: a concrete asset-like class to test it through.
class TestNamedObject : public NamedObject
{
    VELMO_DECLARE_OBJECT(TestNamedObject, NamedObject)
  public:
    TestNamedObject(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
} // namespace TagManagerTests

VELMO_DEFINE_OBJECT_RECORD(TagManagerTests::TestNamedObject);

namespace TagManagerTests
{
void RegisterTagManagerTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<TestNamedObject>(registry, TypeOf<NamedObject>(), "TestNamedObject", kClassIDTestNamedObject);
}
const bool gTagManagerTestRegistration = AddObjectModelTestRegistration(RegisterTagManagerTestClasses, nullptr);

dynamic_array<core::string> Names(std::initializer_list<const char*> names)
{
    dynamic_array<core::string> result;
    for (const char* name : names)
        result.push_back(core::string(name));
    return result;
}

SortingLayerEntry Layer(const char* name, uint32_t id)
{
    SortingLayerEntry entry;
    entry.name = name;
    entry.uniqueID = id;
    return entry;
}

class TagManagerTest : public ObjectModelTest
{
  protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Tags = NewTestObject<TagManager>();
        ASSERT_NE(nullptr, m_Tags);
    }

    // The user layers' names as stored (the built-in ones are whatever the data says).
    static dynamic_array<core::string> StoredLayers(std::initializer_list<std::pair<int, const char*>> named)
    {
        dynamic_array<core::string> layers(static_cast<size_t>(kLayerCount));
        for (const auto& [index, name] : named)
            layers[index] = name;
        return layers;
    }

    TagManager* m_Tags = nullptr;
};

// Class registration

TEST_F(TagManagerTest, ClassesAreRegisteredWithTheirIdsAndTheTagManagerFitsItsSlot)
{
    EXPECT_EQ(130, TypeOf<NamedObject>()->persistentTypeID);
    EXPECT_TRUE(TypeOf<NamedObject>()->isAbstract);
    EXPECT_FALSE(TypeOf<NamedObject>()->HasFactory());
    EXPECT_EQ(TypeOf<EditorExtension>(), TypeOf<NamedObject>()->base);

    const RuntimeTypeRecord* type = TypeOf<TagManager>();
    EXPECT_EQ(78, type->persistentTypeID);
    EXPECT_TRUE(type->isSealed);
    EXPECT_TRUE(type->HasFactory());
    EXPECT_TRUE(type->IsDerivedFrom(TypeOf<GlobalGameManager>()));
    EXPECT_TRUE(type->HasAttribute(&gExcludeFromReferenceScanAttribute));
    EXPECT_TRUE(m_Tags->ExcludedFromReferenceScan());
    EXPECT_STREQ("TagManager", m_Tags->GetName());

    EXPECT_EQ(nullptr, GetTagManager());
    EXPECT_TRUE(GameManagerTable::SetManager(kManagerSlotTagManager, m_Tags));
    EXPECT_EQ(m_Tags, GetTagManager());
    Object::DeleteObject(m_Tags);
    EXPECT_EQ(nullptr, GetTagManager());
}

// Named objects

TEST_F(TagManagerTest, NamedObjectNameStartsEmptyAndChangesOnlyForDifferentText)
{
    TestNamedObject* asset = NewTestObject<TestNamedObject>();
    EXPECT_STREQ("", asset->GetName());

    asset->SetName("Rock texture");
    const char* stored = asset->GetName();
    EXPECT_STREQ("Rock texture", stored);

    // Equal text (even from another buffer) keeps the stored name.
    std::string same = "Rock texture";
    asset->SetName(same.c_str());
    EXPECT_EQ(stored, asset->GetName());

    // The object's own characters may be the new name.
    asset->SetName(asset->GetName() + 5);
    EXPECT_STREQ("texture", asset->GetName());

    asset->SetName(nullptr);
    EXPECT_STREQ("", asset->GetName());
}

// Tags

TEST_F(TagManagerTest, FreshManagerKnowsTheBuiltInTagsBothWays)
{
    const struct
    {
        int tag;
        const char* name;
    } kBuiltins[] = {{0, "Untagged"},   {1, "Respawn"}, {2, "Finish"},        {3, "EditorOnly"},
                     {5, "MainCamera"}, {6, "Player"},  {7, "GameController"}};
    for (const auto& builtin : kBuiltins)
    {
        EXPECT_EQ(builtin.tag, m_Tags->NameToTag(builtin.name)) << builtin.name;
        EXPECT_EQ(builtin.name, m_Tags->TagToName(builtin.tag).view());
    }
    EXPECT_EQ("", m_Tags->TagToName(4).view());
    EXPECT_EQ("", m_Tags->TagToName(kFirstUserTag).view());
    EXPECT_EQ(-1, m_Tags->NameToTag("Enemy"));
    EXPECT_EQ(-1, m_Tags->NameToTag("player")); // names are case-sensitive
    EXPECT_EQ(-1, m_Tags->NameToTag(""));
}

TEST_F(TagManagerTest, StoredUserTagsGetIdsInOrderAndNeverReplaceExistingTags)
{
    LogCapture capture;
    m_Tags->RegisterUserTags(Names({"Enemy", "Loot", "Player"}));
    EXPECT_EQ(20000, m_Tags->NameToTag("Enemy"));
    EXPECT_EQ(20001, m_Tags->NameToTag("Loot"));
    EXPECT_EQ("Loot", m_Tags->TagToName(20001).view());

    // "Player" is taken: its id stays 6, while id 20002 still gets the name.
    EXPECT_EQ(6, m_Tags->NameToTag("Player"));
    EXPECT_EQ("Player", m_Tags->TagToName(20002).view());
    ASSERT_EQ(1u, capture.Size()) << capture.Messages();
    const CapturedLogRecord record = capture.Records()[0];
    EXPECT_EQ("Default GameObject Tag: Player already registered", record.message);
    EXPECT_EQ(kLogModeLog, record.mode);
    EXPECT_EQ(m_Tags->GetInstanceID(), record.instanceID);
}

TEST_F(TagManagerTest, RegisteringATakenTagIdKeepsTheFirstName)
{
    LogCapture capture;
    m_Tags->RegisterTag(kPlayerTag, "Hero");
    EXPECT_EQ("Player", m_Tags->TagToName(kPlayerTag).view());
    // The new name itself was free, so it now leads to the taken id.
    EXPECT_EQ(kPlayerTag, m_Tags->NameToTag("Hero"));
    EXPECT_TRUE(capture.Has("Default GameObject Tag for name: Hero already registered", kLogModeLog));
    EXPECT_EQ(1u, capture.Size());
}

TEST_F(TagManagerTest, EmptyTagNamesAreNeverFoundByName)
{
    LogCapture capture;
    m_Tags->RegisterUserTags(Names({"", "Loot", ""}));
    EXPECT_EQ(-1, m_Tags->NameToTag(""));
    EXPECT_EQ(20001, m_Tags->NameToTag("Loot"));
    EXPECT_EQ("", m_Tags->TagToName(20000).view());
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
}

TEST_F(TagManagerTest, CollectUserTagsListsTheStoredRangeInIdOrder)
{
    m_Tags->RegisterTag(20001, "Loot");
    m_Tags->RegisterTag(19999, "BelowRange");
    m_Tags->RegisterTag(20000, "Enemy");
    m_Tags->RegisterTag(20002, "");
    m_Tags->RegisterTag(30000, "Last");
    m_Tags->RegisterTag(30001, "AboveRange");

    dynamic_array<core::string> all;
    m_Tags->CollectUserTags(all, false);
    std::vector<std::string> names;
    for (const core::string& name : all)
        names.emplace_back(name.c_str());
    EXPECT_EQ((std::vector<std::string>{"Enemy", "Loot", "", "Last"}), names);

    dynamic_array<core::string> named;
    m_Tags->CollectUserTags(named, true);
    ASSERT_EQ(3u, named.size());
    EXPECT_EQ("Last", named[2].view());
}

// Layers

TEST_F(TagManagerTest, FreshManagerKnowsTheBuiltInLayers)
{
    const char* const kExpected[kLayerCount] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    for (int i = 0; i < kLayerCount; ++i)
    {
        const char* expected = kExpected[i] != nullptr ? kExpected[i] : "";
        EXPECT_EQ(expected, m_Tags->LayerToName(i).view()) << i;
        if (expected[0] != 0)
        {
            EXPECT_EQ(i, m_Tags->NameToLayer(expected));
        }
    }
    EXPECT_EQ(-1, m_Tags->NameToLayer("Enemies"));
    EXPECT_EQ(-1, m_Tags->NameToLayer("water"));
    EXPECT_EQ(-1, m_Tags->NameToLayer(""));
}

TEST_F(TagManagerTest, LayerIndexOutsideTheRangeLogsAndGivesTheEmptyName)
{
    for (int index : {32, -1, 1000, INT32_MIN})
    {
        LogCapture capture;
        EXPECT_EQ("", m_Tags->LayerToName(index).view()) << index;
        ASSERT_EQ(1u, capture.Size());
        EXPECT_EQ("Layer index out of bounds", capture.Records()[0].message);
        EXPECT_EQ(kLogModeError, capture.Records()[0].mode);
        EXPECT_EQ(0, capture.Records()[0].instanceID);
    }
    LogCapture capture;
    m_Tags->RegisterLayer(32, "Overflow");
    EXPECT_TRUE(capture.Has("Layer index out of bounds", kLogModeError));
    EXPECT_EQ(-1, m_Tags->NameToLayer("Overflow"));
}

TEST_F(TagManagerTest, StoredLayersFillOnlyTheUserRange)
{
    LogCapture capture;
    m_Tags->RegisterUserLayers(StoredLayers({{2, "Hitboxes"}, {8, "Water"}, {9, "Enemies"}, {31, "Last"}}));

    // A stored built-in layer name is ignored.
    EXPECT_EQ("Ignore Raycast", m_Tags->LayerToName(2).view());
    EXPECT_EQ(-1, m_Tags->NameToLayer("Hitboxes"));
    // A user layer reusing a taken name: the slot takes the name, the name keeps its first layer.
    EXPECT_EQ("Water", m_Tags->LayerToName(8).view());
    EXPECT_EQ(4, m_Tags->NameToLayer("Water"));
    EXPECT_EQ(9, m_Tags->NameToLayer("Enemies"));
    EXPECT_EQ(31, m_Tags->NameToLayer("Last"));
    // Free user layers are not found by the empty name.
    EXPECT_EQ(-1, m_Tags->NameToLayer(""));

    ASSERT_EQ(1u, capture.Size()) << capture.Messages();
    EXPECT_EQ("Default GameObject BitMask: Water already registered", capture.Records()[0].message);
    EXPECT_EQ(kLogModeLog, capture.Records()[0].mode);
    EXPECT_EQ(m_Tags->GetInstanceID(), capture.Records()[0].instanceID);
}

TEST_F(TagManagerTest, ShortOrLongStoredLayerListsAreCutToTheUserRange)
{
    m_Tags->RegisterUserLayers(Names({"a", "b", "c", "d", "e", "f", "g", "h", "Ground"}));
    EXPECT_EQ(8, m_Tags->NameToLayer("Ground"));
    EXPECT_EQ("", m_Tags->LayerToName(9).view());

    m_Tags->Reset();
    dynamic_array<core::string> tooMany(40);
    tooMany[31] = "Top";
    tooMany[32] = "Beyond";
    m_Tags->RegisterUserLayers(tooMany);
    EXPECT_EQ(31, m_Tags->NameToLayer("Top"));
    EXPECT_EQ(-1, m_Tags->NameToLayer("Beyond"));
}

TEST_F(TagManagerTest, RegisteringANamedLayerSlotKeepsTheOldName)
{
    m_Tags->RegisterLayer(10, "Props");
    LogCapture capture;
    m_Tags->RegisterLayer(10, "Pickups");
    EXPECT_EQ("Props", m_Tags->LayerToName(10).view());
    EXPECT_EQ(10, m_Tags->NameToLayer("Pickups"));
    EXPECT_TRUE(capture.Has("Default GameObject BitMask for name: Pickups already registered", kLogModeLog));
}

TEST_F(TagManagerTest, ResetForgetsEverythingButTheBuiltIns)
{
    m_Tags->RegisterUserTags(Names({"Enemy"}));
    m_Tags->RegisterLayer(12, "Props");
    m_Tags->SetSortingLayers({Layer("Back", 11), Layer("Default", 0)});
    LogCapture capture;
    m_Tags->Reset();
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
    EXPECT_EQ(-1, m_Tags->NameToTag("Enemy"));
    EXPECT_EQ("", m_Tags->TagToName(20000).view());
    EXPECT_EQ(-1, m_Tags->NameToLayer("Props"));
    EXPECT_EQ("", m_Tags->LayerToName(12).view());
    EXPECT_EQ(6, m_Tags->NameToTag("Player"));
    EXPECT_EQ(1, m_Tags->GetSortingLayerCount());
    EXPECT_EQ(0, m_Tags->GetDefaultSortingLayerIndex());
}

// Sorting layers

TEST_F(TagManagerTest, FreshManagerHasOnlyTheDefaultSortingLayer)
{
    ASSERT_EQ(1, m_Tags->GetSortingLayerCount());
    EXPECT_EQ(0u, m_Tags->GetSortingLayerUniqueIDFromIndex(0));
    EXPECT_STREQ("Default", m_Tags->GetSortingLayerNameFromValue(0));
    EXPECT_STREQ("Default", m_Tags->GetSortingLayerNameFromUniqueID(0));
    EXPECT_STREQ("<unknown layer>", m_Tags->GetSortingLayerNameFromValue(1));
    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(0));
    EXPECT_FALSE(m_Tags->IsSortingLayerUniqueIDValid(1));
}

TEST_F(TagManagerTest, SortingLayerValuesCountFromTheDefaultLayer)
{
    m_Tags->SetSortingLayers({Layer("Back", 11), Layer("Default", 0), Layer("Front", 12)});
    ASSERT_EQ(3, m_Tags->GetSortingLayerCount());
    EXPECT_EQ(1, m_Tags->GetDefaultSortingLayerIndex());

    const struct
    {
        const char* name;
        uint32_t id;
        int value;
    } kLayers[] = {{"Back", 11, -1}, {"Default", 0, 0}, {"Front", 12, 1}};
    for (const auto& layer : kLayers)
    {
        EXPECT_EQ(layer.value, m_Tags->GetSortingLayerValueFromUniqueID(layer.id)) << layer.name;
        EXPECT_EQ(layer.value, m_Tags->GetSortingLayerValueFromName(layer.name)) << layer.name;
        EXPECT_EQ(layer.id, m_Tags->GetSortingLayerUniqueIDFromName(layer.name)) << layer.name;
        EXPECT_EQ(layer.id, m_Tags->GetSortingLayerUniqueIDFromValue(layer.value)) << layer.name;
        EXPECT_STREQ(layer.name, m_Tags->GetSortingLayerNameFromUniqueID(layer.id));
        EXPECT_STREQ(layer.name, m_Tags->GetSortingLayerNameFromValue(layer.value));
        EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(layer.id));
    }

    // Unknown ids, names and values: the neutral answers, nothing logged.
    LogCapture capture;
    EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromUniqueID(99));
    EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromName("Middle"));
    EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromName(""));
    EXPECT_EQ(0u, m_Tags->GetSortingLayerUniqueIDFromName("Middle"));
    EXPECT_EQ(0u, m_Tags->GetSortingLayerUniqueIDFromName(""));
    EXPECT_STREQ("<unknown layer>", m_Tags->GetSortingLayerNameFromUniqueID(99));
    EXPECT_FALSE(m_Tags->IsSortingLayerUniqueIDValid(99));
    for (int value : {2, -2, INT32_MAX, INT32_MIN})
    {
        EXPECT_STREQ("<unknown layer>", m_Tags->GetSortingLayerNameFromValue(value)) << value;
        EXPECT_EQ(0u, m_Tags->GetSortingLayerUniqueIDFromValue(value)) << value;
    }
    EXPECT_EQ(0u, capture.Size());
}

TEST_F(TagManagerTest, StoredSortingLayersWithoutTheDefaultGetItInFront)
{
    m_Tags->SetSortingLayers({Layer("A", 5)});
    ASSERT_EQ(2, m_Tags->GetSortingLayerCount());
    EXPECT_EQ("Default", m_Tags->GetSortingLayerEntry(0).name.view());
    EXPECT_EQ(0u, m_Tags->GetSortingLayerUniqueIDFromIndex(0));
    EXPECT_EQ(5u, m_Tags->GetSortingLayerUniqueIDFromIndex(1));
    EXPECT_EQ(1, m_Tags->GetSortingLayerValueFromName("A"));
    EXPECT_EQ(0, m_Tags->GetDefaultSortingLayerIndex());
}

TEST_F(TagManagerTest, DuplicateSortingLayerIdsAndNamesResolveToTheFirstEntry)
{
    m_Tags->SetSortingLayers({Layer("Default", 0), Layer("Fx", 7), Layer("Fx", 8), Layer("Other", 7)});
    EXPECT_EQ(1, m_Tags->GetSortingLayerValueFromName("Fx"));
    EXPECT_EQ(7u, m_Tags->GetSortingLayerUniqueIDFromName("Fx"));
    EXPECT_STREQ("Fx", m_Tags->GetSortingLayerNameFromUniqueID(7));
    EXPECT_EQ(1, m_Tags->GetSortingLayerValueFromUniqueID(7));
    EXPECT_EQ(2, m_Tags->GetSortingLayerValueFromUniqueID(8));
}
} // namespace TagManagerTests
