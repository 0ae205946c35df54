// Bytes an asset keeps outside its own data: a bundle's ".sound" and ".stream" entries, read through their
// "archive:/" paths while the bundle is loaded; reads past an entry's end or after the unload fail with a
// message.
#include <gtest/gtest.h>
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/AssetBundles/Tests/BundleTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class StreamedResourceTest : public BundleTest
{
};

TEST_F(StreamedResourceTest, SoundAndPixelBytesComeFromTheBundlesDataEntries)
{
    std::string sound(3000, '\0');
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<char>(i * 7 + 1);
    const std::string pixels = "RGBA-pixels-of-a-small-texture";

    BundleWriteOptions options;
    options.archive.blockSize = 512;
    BundleWriter writer(m_Session, "audio/music", options);
    StreamedTestAsset* asset = NewTestObject<StreamedTestAsset>();
    asset->SetName("Theme");
    // The sound's bytes start after 100 bytes of another sound in the same entry.
    asset->sound.m_Source = writer.AddDataEntry(".sound", std::string(100, 'x') + sound);
    asset->sound.m_Offset = 100;
    asset->sound.m_Size = sound.size();
    asset->pixels.path = writer.AddDataEntry(".stream", pixels);
    asset->pixels.size = static_cast<uint32_t>(pixels.size());
    writer.AddAsset("Assets/Audio/Theme.ogg", *asset, {asset});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes));
    Object::DeleteObject(asset);

    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size(), 0);
    ASSERT_NE(nullptr, bundle);
    StreamedTestAsset* loaded = ObjectDynamicCast<StreamedTestAsset>(bundle->LoadAsset("theme", nullptr));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ("archive:/" + std::string(writer.GetDirectoryName().c_str()) + "/" +
                  std::string(writer.GetDirectoryName().c_str()) + ".sound",
              std::string(loaded->sound.m_Source.c_str()));
    std::string read(sound.size(), '\0');
    ASSERT_TRUE(loaded->sound.ReadBytes(read.data()));
    EXPECT_EQ(sound, read);
    ASSERT_TRUE(loaded->pixels.IsStreamed());
    std::string readPixels(pixels.size(), '\0');
    ASSERT_TRUE(loaded->pixels.ReadBytes(readPixels.data()));
    EXPECT_EQ(pixels, readPixels);

    StreamedResource pastTheEnd = loaded->sound;
    pastTheEnd.m_Offset = 200;
    {
        LogCapture capture;
        EXPECT_FALSE(pastTheEnd.ReadBytes(read.data()));
        EXPECT_TRUE(capture.Has("holds 2900 of the 3000 bytes at offset 200", kLogModeError)) << capture.Messages();
    }
    const StreamedResource kept = loaded->sound;
    UnloadAssetBundle(*bundle, true);
    LogCapture capture;
    EXPECT_FALSE(kept.ReadBytes(read.data())) << "the entry went with its bundle";
    EXPECT_TRUE(capture.Has("could not be opened", kLogModeError));
}
} // namespace
