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
    std::vector<uint8_t> ExpectedLevels(const TextureWriterSpec& spec, int mipCount)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(MakeTextureLevels(spec.format, spec.width, spec.height, mipCount, spec.seed, bytes));
        return bytes;
    }
    Texture2D* Load(const std::string& path, int64_t localID)
    {
        return dynamic_cast<Texture2D*>(Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), localID)));
    }
};

TEST_F(TextureWriterTest, EveryFormatLoadsWithItsPixelsAndUploadsThem)
{
    const std::vector<TextureWriterSpec> specs = MakeEveryFormatSpecs(8);
    ASSERT_EQ(57u, specs.size()); // 61 valid formats without the 4 crunched ones
    for (TextureFileOptions options : {TextureFileOptions{false, false}, TextureFileOptions{true, false},
                                       TextureFileOptions{false, true}})
    {
        SCOPED_TRACE(testing::Message() << "big endian " << options.bigEndian << ", first layout " << options.firstLayout);
        const std::string path = m_Folder + "/formats" + std::to_string(options.bigEndian) +
                                 std::to_string(options.firstLayout) + ".assets";
        ASSERT_TRUE(WriteTextureFile(path, specs, options));
        for (size_t i = 0; i < specs.size(); ++i)
        {
            const TextureWriterSpec& spec = specs[i];
            SCOPED_TRACE(spec.name);
            Texture2D* texture = Load(path, static_cast<int64_t>(i + 1));
            ASSERT_NE(nullptr, texture);
            EXPECT_EQ(spec.format, texture->GetTextureFormat());
            EXPECT_EQ(4, texture->CountMipmaps());
            const std::vector<uint8_t> expected = ExpectedLevels(spec, 4);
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
    std::vector<TextureWriterSpec> specs(3);
    specs[0].name = "Inline";
    specs[1].name = "Streamed";
    specs[1].streamed = true;
    specs[1].width = 32;
    specs[1].mips = true;
    specs[2].name = "StreamedDXT5";
    specs[2].streamed = true;
    specs[2].format = 12;
    specs[2].readable = false;
    const std::string path = m_Folder + "/textures.bundle";
    ASSERT_TRUE(WriteTextureBundle(path, "textures/all", specs));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size(), 0);
    ASSERT_NE(nullptr, bundle);
    for (const TextureWriterSpec& spec : specs)
    {
        SCOPED_TRACE(spec.name);
        Texture2D* texture = dynamic_cast<Texture2D*>(bundle->LoadAsset(spec.name, nullptr));
        ASSERT_NE(nullptr, texture);
        const int mips = spec.mips ? TextureSizes::MipLevelCount(spec.width, spec.height) : 1;
        const std::vector<uint8_t> expected = ExpectedLevels(spec, mips);
        const GfxRecordingTexture* uploaded = Recording().FindTexture(texture->GetTextureID());
        ASSERT_NE(nullptr, uploaded);
        EXPECT_EQ(expected.size(), uploaded->size);
        EXPECT_EQ(GfxHashBytes(expected.data(), expected.size()), uploaded->hash);
        // A streamed texture keeps no CPU copy, whatever its readable flag says.
        EXPECT_EQ(spec.streamed, texture->GetTextureData() == nullptr);
    }
    UnloadAssetBundle(*bundle, true);
}

// Every class, inline and streamed, in one bundle: the device receives exactly the writer's pixels.
TEST_F(TextureWriterTest, EveryClassLoadsFromABundle)
{
    std::vector<TextureWriterSpec> specs;
    for (bool streamed : {false, true})
    {
        TextureWriterSpec cube;
        cube.kind = TextureWriterKind::kCubemap;
        cube.name = streamed ? "CubeStreamed" : "Cube";
        cube.width = cube.height = 8;
        cube.streamed = streamed;
        TextureWriterSpec array;
        array.kind = TextureWriterKind::kTexture2DArray;
        array.name = streamed ? "ArrayStreamed" : "Array";
        array.width = 8;
        array.height = 4;
        array.depth = 3;
        array.mips = true;
        array.format = kTexFormatETC2_RGBA;
        array.streamed = streamed;
        TextureWriterSpec volume;
        volume.kind = TextureWriterKind::kTexture3D;
        volume.name = streamed ? "VolumeStreamed" : "Volume";
        volume.width = volume.height = volume.depth = 4;
        volume.mips = true;
        volume.format = kTexFormatRHalf;
        volume.streamed = streamed;
        specs.insert(specs.end(), {cube, array, volume});
    }
    const std::string path = m_Folder + "/classes.bundle";
    ASSERT_TRUE(WriteTextureBundle(path, "textures/classes", specs));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size(), 0);
    ASSERT_NE(nullptr, bundle);
    for (const TextureWriterSpec& spec : specs)
    {
        SCOPED_TRACE(spec.name);
        Texture* texture = dynamic_cast<Texture*>(bundle->LoadAsset(spec.name, nullptr));
        ASSERT_NE(nullptr, texture);
        std::vector<uint8_t> expected;
        ASSERT_TRUE(MakeWriterPixels(spec, texture->CountMipmaps(), expected));
        if (spec.kind == TextureWriterKind::kTexture3D || spec.kind == TextureWriterKind::kTexture2DArray)
        {
            // Volumes and arrays are logged, not kept as records: their upload line names the bytes.
            EXPECT_EQ(BlockOf(expected), LoggedBlock(spec.kind == TextureWriterKind::kTexture3D ? "UploadTexture3D"
                                                                                                : "UploadTexture2DArray",
                                                     texture->GetTextureID()));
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
