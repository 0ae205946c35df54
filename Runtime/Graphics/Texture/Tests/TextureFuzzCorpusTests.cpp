// Writes the seeds of the texture classes' fuzz entry (run by hand: --gtest_also_run_disabled_tests
// --gtest_filter=TextureFuzzCorpus.*): small textures of several format families, in both byte orders and
// the first stored layout, and a cube map, an array and a volume.
#include <gtest/gtest.h>
#include <filesystem>
#include "Tools/DataWriter/Textures/TextureDataWriter.h"

TEST(TextureFuzzCorpus, DISABLED_Write)
{
    const std::string folder = std::string(VELMO_TEXTURE_SOURCE_DIR) + "/Tests/Corpus/TextureClasses";
    std::filesystem::create_directories(folder);
    std::vector<WrittenTexture> items;
    for (int format : {1, 4, 7, 10, 12, 20, 26, 34, 48, 52})
    {
        WrittenTexture item;
        item.name = "Seed" + std::to_string(format);
        item.width = 8;
        item.height = 4;
        item.format = format;
        item.mips = format % 2 == 0;
        item.seed = static_cast<uint32_t>(format);
        items.push_back(item);
        ASSERT_TRUE(WriteTextureFile(folder + "/format" + std::to_string(format) + ".asset", {item}));
    }
    ASSERT_TRUE(WriteTextureFile(folder + "/bigendian.asset", items, TextureFileOptions{true, false}));
    ASSERT_TRUE(WriteTextureFile(folder + "/firstlayout.asset", items, TextureFileOptions{false, true}));
    WrittenTexture cube;
    cube.kind = TextureWriterKind::kCubemap;
    cube.width = cube.height = 4;
    cube.mips = true;
    WrittenTexture array;
    array.kind = TextureWriterKind::kTexture2DArray;
    array.width = 8;
    array.height = 4;
    array.depth = 2;
    array.format = 12;
    WrittenTexture volume;
    volume.kind = TextureWriterKind::kTexture3D;
    volume.width = volume.height = volume.depth = 4;
    volume.mips = true;
    ASSERT_TRUE(WriteTextureFile(folder + "/classes.asset", {cube, array, volume}));
}
