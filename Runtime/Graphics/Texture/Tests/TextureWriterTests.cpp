// Writer-made texture files read back through the persistent manager and uploaded on the recording
// device: every format, both byte orders, the first stored layout, and streamed pixels in a bundle.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Tools/DataWriter/Textures/TextureDataWriter.h"

namespace
{
class TextureWriterTest : public TextureTest
{
  protected:
    std::vector<uint8_t> ExpectedLevels(const WrittenTexture& item, int mipCount)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(MakeTextureLevels(item.format, item.width, item.height, mipCount, item.seed, bytes));
        return bytes;
    }
    Texture2D* Load(const std::string& path, int64_t localID)
    {
        return dynamic_cast<Texture2D*>(Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), localID)));
    }
};

TEST_F(TextureWriterTest, EveryFormatLoadsWithItsPixelsAndUploadsThem)
{
    const std::vector<WrittenTexture> items = MakeEveryFormatTextures(8);
    ASSERT_EQ(57u, items.size()); // 61 valid formats without the 4 crunched ones
    for (TextureFileOptions options : {TextureFileOptions{false, false}, TextureFileOptions{true, false},
                                       TextureFileOptions{false, true}})
    {
        SCOPED_TRACE(testing::Message() << "big endian " << options.bigEndian << ", first layout " << options.firstLayout);
        const std::string path = m_Folder + "/formats" + std::to_string(options.bigEndian) +
                                 std::to_string(options.firstLayout) + ".assets";
        ASSERT_TRUE(WriteTextureFile(path, items, options));
        for (size_t i = 0; i < items.size(); ++i)
        {
            const WrittenTexture& item = items[i];
            SCOPED_TRACE(item.name);
            Texture2D* texture = Load(path, static_cast<int64_t>(i + 1));
            ASSERT_NE(nullptr, texture);
            EXPECT_EQ(item.format, texture->GetTextureFormat());
            EXPECT_EQ(4, texture->CountMipmaps());
            const std::vector<uint8_t> expected = ExpectedLevels(item, 4);
            ASSERT_NE(nullptr, texture->GetTextureData());
            EXPECT_EQ(expected, std::vector<uint8_t>(texture->GetTextureData()->GetData(),
                                                     texture->GetTextureData()->GetData() + expected.size()));
            const GfxRecordingTexture* uploaded = Recording().FindTexture(texture->GetTextureID());
            ASSERT_NE(nullptr, uploaded);
            EXPECT_EQ(expected.size(), uploaded->size);
            EXPECT_EQ(GfxHashBytes(expected.data(), expected.size()), uploaded->hash);
            EXPECT_EQ(4u, uploaded->mipCount);
        }
    }
}

TEST_F(TextureWriterTest, StreamedPixelsComeFromTheBundlesStreamEntry)
{
    std::vector<WrittenTexture> items(3);
    items[0].name = "Inline";
    items[1].name = "Streamed";
    items[1].streamed = true;
    items[1].width = 32;
    items[1].mips = true;
    items[2].name = "StreamedDXT5";
    items[2].streamed = true;
    items[2].format = 12;
    items[2].readable = false;
    const std::string path = m_Folder + "/textures.bundle";
    ASSERT_TRUE(WriteTextureBundle(path, "textures/all", items));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size(), 0);
    ASSERT_NE(nullptr, bundle);
    for (const WrittenTexture& item : items)
    {
        SCOPED_TRACE(item.name);
        Texture2D* texture = dynamic_cast<Texture2D*>(bundle->LoadAsset(item.name, nullptr));
        ASSERT_NE(nullptr, texture);
        const int mips = item.mips ? TextureSizes::MipLevelCount(item.width, item.height) : 1;
        const std::vector<uint8_t> expected = ExpectedLevels(item, mips);
        const GfxRecordingTexture* uploaded = Recording().FindTexture(texture->GetTextureID());
        ASSERT_NE(nullptr, uploaded);
        EXPECT_EQ(expected.size(), uploaded->size);
        EXPECT_EQ(GfxHashBytes(expected.data(), expected.size()), uploaded->hash);
        // A streamed texture keeps no CPU copy, whatever its readable flag says.
        EXPECT_EQ(item.streamed, texture->GetTextureData() == nullptr);
    }
    UnloadAssetBundle(*bundle, true);
}

// Every class, inline and streamed, in one bundle: the device receives exactly the writer's pixels.
TEST_F(TextureWriterTest, EveryClassLoadsFromABundle)
{
    std::vector<WrittenTexture> items;
    for (bool streamed : {false, true})
    {
        WrittenTexture cube;
        cube.kind = TextureWriterKind::kCubemap;
        cube.name = streamed ? "CubeStreamed" : "Cube";
        cube.width = cube.height = 8;
        cube.streamed = streamed;
        WrittenTexture array;
        array.kind = TextureWriterKind::kTexture2DArray;
        array.name = streamed ? "ArrayStreamed" : "Array";
        array.width = 8;
        array.height = 4;
        array.depth = 3;
        array.mips = true;
        array.format = kTexFormatETC2_RGBA;
        array.streamed = streamed;
        WrittenTexture volume;
        volume.kind = TextureWriterKind::kTexture3D;
        volume.name = streamed ? "VolumeStreamed" : "Volume";
        volume.width = volume.height = volume.depth = 4;
        volume.mips = true;
        volume.format = kTexFormatRHalf;
        volume.streamed = streamed;
        WrittenTexture cubes;
        cubes.kind = TextureWriterKind::kCubemapArray;
        cubes.name = streamed ? "CubesStreamed" : "Cubes";
        cubes.width = cubes.height = 4;
        cubes.depth = 2;
        cubes.mips = true;
        cubes.streamed = streamed;
        items.insert(items.end(), {cube, array, volume, cubes});
    }
    const std::string path = m_Folder + "/classes.bundle";
    ASSERT_TRUE(WriteTextureBundle(path, "textures/classes", items));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size(), 0);
    ASSERT_NE(nullptr, bundle);
    for (const WrittenTexture& item : items)
    {
        SCOPED_TRACE(item.name);
        Texture* texture = dynamic_cast<Texture*>(bundle->LoadAsset(item.name, nullptr));
        ASSERT_NE(nullptr, texture);
        std::vector<uint8_t> expected;
        ASSERT_TRUE(MakeWriterPixels(item, texture->CountMipmaps(), expected));
        if (item.kind != TextureWriterKind::kCubemap)
        {
            // Volumes and arrays are logged, not kept as records: their upload line names the bytes.
            const char* operation = item.kind == TextureWriterKind::kTexture3D       ? "UploadTexture3D"
                                    : item.kind == TextureWriterKind::kTexture2DArray ? "UploadTexture2DArray"
                                                                                      : "UploadTextureCubeArray";
            EXPECT_EQ(BlockOf(expected), LoggedBlock(operation, texture->GetTextureID()));
            continue;
        }
        const GfxRecordingTexture* uploaded = Recording().FindTexture(texture->GetTextureID());
        ASSERT_NE(nullptr, uploaded);
        EXPECT_EQ(expected.size(), uploaded->size);
        EXPECT_EQ(GfxHashBytes(expected.data(), expected.size()), uploaded->hash);
    }
    UnloadAssetBundle(*bundle, true);
}
} // namespace
