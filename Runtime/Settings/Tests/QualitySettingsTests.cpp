// The quality settings placeholder stores nothing, and the writer and the reader still carry it as its
// class (start-up loads it into slot 11).
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Settings/Tests/SettingsTestSupport.h"

namespace
{
class QualitySettingsTest : public SettingsFileTest
{
};

TEST_F(QualitySettingsTest, WriterRoundTripGivesTheClassWithoutFields)
{
    QualitySettings* settings = NewObject<QualitySettings>();
    TypeTreeDocument document;
    ReadStoredDocument(*settings, document);
    EXPECT_EQ("QualitySettings", document.GetRoot().type);
    EXPECT_TRUE(document.GetRoot().children.empty());

    QualitySettings* loaded = RoundTripAs(settings);
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(loaded->IsPersistent());
    EXPECT_TRUE(GameManagerTable::SetManager(kManagerSlotQualitySettings, loaded));
}
} // namespace

namespace
{
TEST_F(QualitySettingsTest, TextureUploadPumpTakesTheQualityLevelsValues)
{
    int slice = 0, size = 0;
    GetAsyncUploadSettings(slice, size);
    QualitySettings* settings = NewObject<QualitySettings>();
    settings->SetAsyncUploadTimeSlice(7);
    settings->SetAsyncUploadBufferSize(16);
    GameManager* previous = GameManagerTable::GetManagerIfExists(kManagerSlotQualitySettings);
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotQualitySettings, settings));
    GetAsyncUploadSettings(slice, size);
    EXPECT_EQ(7, slice);
    EXPECT_EQ(16, size);
    GameManagerTable::SetManager(kManagerSlotQualitySettings, previous);
}
} // namespace
