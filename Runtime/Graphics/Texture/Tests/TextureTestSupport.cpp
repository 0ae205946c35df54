#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/TextureData.h"

namespace
{
GfxDeviceSetupHooks gRecordingHooks = [] {
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return 4; };
    return hooks;
}();
} // namespace

void SetStoredInt(TypeTreeDocument& document, const char* path, int32_t value)
{
    TypeTreeDocument::Value* field = document.FindValue(path);
    ASSERT_NE(nullptr, field) << path;
    ASSERT_EQ(4u, field->bytes.size()) << path;
    memcpy(field->bytes.data(), &value, 4);
}

DecodedPng DecodePngWithPillow(const std::string& folder, const std::vector<uint8_t>& png)
{
    const std::string in = folder + "/image.png", out = folder + "/image.raw";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    std::remove(out.c_str());
    const std::string command = std::string(VELMO_SYSTEM_PYTHON) + " " + VELMO_TEXTURE_SOURCE_DIR +
                                "/Tests/png_check.py " + in + " " + out;
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream decoded(out, std::ios::binary);
    DecodedPng result;
    std::getline(decoded, result.header);
    result.pixels.assign(std::istreambuf_iterator<char>(decoded), {});
    return result;
}

void TextureTest::SetUp()
{
    StoredObjectTest::SetUp();
    m_SavedCaps = GetGraphicsCaps();
    m_PreviousHooks = SetGfxDeviceSetupHooks(&gRecordingHooks);
    m_PreviousMode = GetGfxThreadingModeSetting();
    SetGfxThreadingModeSetting(kGfxThreadingModeDirect);
    ASSERT_NE(nullptr, InitializeGfxDevice());
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxTextureSize = 16384;
    caps.npotSupport = 2;
    caps.hasMirrorOnceWrap = true;
    caps.hasHalfFloatTextureFiltering = true;
    caps.hasFloatTextureFiltering = true;
    caps.has3DTextures = true;
    caps.maxTextureArraySlices = 2048;
    caps.shaderCaps |= kShaderCapsCubeArray | kShaderCaps2DArray;
    for (bool& supported : caps.supportsTextureFormat)
        supported = true;
}

void TextureTest::TearDown()
{
    StoredObjectTest::TearDown();
    DestroyGfxDevice();
    SetGfxThreadingModeSetting(m_PreviousMode);
    SetGfxDeviceSetupHooks(m_PreviousHooks);
    GetGraphicsCaps() = m_SavedCaps;
}

GfxDeviceRecording& TextureTest::Recording()
{
    return dynamic_cast<GfxDeviceRecording&>(GetRealGfxDevice());
}

std::vector<std::string> TextureTest::LinesOf(const char* operation)
{
    std::vector<std::string> lines;
    const std::string name = operation;
    for (const std::string& line : Recording().GetLines())
    {
        const size_t space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, name.size(), name) == 0 &&
            (line.size() == space + 1 + name.size() || line[space + 1 + name.size()] == ' '))
            lines.push_back(line);
    }
    return lines;
}

std::string TextureTest::LoggedBlock(const char* operation, TextureID texture)
{
    std::string block;
    const std::string id = "texture=" + std::to_string(texture) + " ";
    for (const std::string& line : LinesOf(operation))
    {
        const size_t data = line.find(" data=");
        if (line.find(id) != std::string::npos && data != std::string::npos)
            block = line.substr(data + 1, line.find(' ', data + 1) - data - 1);
    }
    return block;
}

std::string TextureTest::BlockOf(const std::vector<uint8_t>& bytes)
{
    char text[64];
    snprintf(text, sizeof(text), "data=%zu:%016llx", bytes.size(),
             static_cast<unsigned long long>(GfxHashBytes(bytes.data(), bytes.size())));
    return text;
}

Texture2D* TextureTest::MakeTexture(int width, int height, int format, bool mips, int imageCount)
{
    Texture2D* texture = NewObject<Texture2D>();
    EXPECT_TRUE(texture->InitTexture(width, height, format, mips ? kTexCreateMipmap : 0, imageCount, -1, 0, 2));
    TextureData* data = texture->GetTextureData();
    for (uint64_t i = 0; i < data->GetDataSize(); ++i)
        data->GetData()[i] = static_cast<uint8_t>(i * 7 + 3);
    return texture;
}
