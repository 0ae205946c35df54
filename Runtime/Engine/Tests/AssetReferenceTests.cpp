#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Engine/AssetReference.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Testing/LogCapture.h"

namespace AssetReferenceTestsInternals
{
TextAsset* NewTextAsset()
{
    return static_cast<TextAsset*>(
        Object::CreateObjectOfType(TypeOf<TextAsset>(), TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
}

TEST(AssetReferenceTest, CountsFollowConstructionAssignmentAndRelease)
{
    TextAsset* a = NewTextAsset();
    TextAsset* b = NewTextAsset();
    const int idA = a->GetInstanceID();
    const int idB = b->GetInstanceID();
    AssetReferenceStorage& storage = AssetReferenceStorage::Get();
    {
        AssetReference empty;
        EXPECT_EQ(0, empty.GetInstanceID());
        AssetReference first(a);
        EXPECT_EQ(idA, first.GetInstanceID());
        EXPECT_EQ(1, storage.GetCount(idA));
        AssetReference second(first);
        EXPECT_EQ(2, storage.GetCount(idA));
        second = first; // the same id: nothing changes
        EXPECT_EQ(2, storage.GetCount(idA));
        second = b;
        EXPECT_EQ(1, storage.GetCount(idA));
        EXPECT_EQ(1, storage.GetCount(idB));
        second.Release();
        EXPECT_EQ(0, second.GetInstanceID());
        EXPECT_EQ(0, storage.GetCount(idB));
        second.Release(); // releasing an empty reference gives nothing back
        EXPECT_EQ(1, storage.GetCount(idA));
        empty = first;
        EXPECT_EQ(2, storage.GetCount(idA));
    }
    EXPECT_EQ(0, storage.GetCount(idA)) << "destruction releases";
    Object::DeleteObject(a);
    Object::DeleteObject(b);
}

TEST(AssetReferenceTest, AReferencedAssetSurvivesTheUnusedAssetPass)
{
    TextAsset* kept = NewTextAsset();
    TextAsset* dropped = NewTextAsset();
    const int keptID = kept->GetInstanceID();
    const int droppedID = dropped->GetInstanceID();
    AssetReference reference(kept);
    LogCapture capture(LogCapture::kCaptureConsole);
    UnloadUnusedAssets(false);
    EXPECT_EQ(kept, FindLiveObject(keptID));
    EXPECT_EQ(nullptr, FindLiveObject(droppedID));

    reference.Release();
    UnloadUnusedAssets(false);
    EXPECT_EQ(nullptr, FindLiveObject(keptID)) << "released, it goes with the next pass";
}
} // namespace AssetReferenceTestsInternals
