// Writer-made textures of the uncompressed formats loaded through the persistent manager onto the OpenGL
// ES device (Mesa), each drawn with texelFetch into the RGBA8 back buffer and read back: the read-back
// must equal what the writer's source image says each format holds.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureScreenRead.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Tools/DataWriter/Textures/TextureDataWriter.h"

namespace
{
constexpr int kBackBuffer = 64;
constexpr int kTextureSize = 16;

const char kTexelFetchShader[] = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = texelFetch(_MainTex, ivec2(gl_FragCoord.xy), 0);
}
#endif
)";

GfxDeviceSetupHooks MakeGlesHooks()
{
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    hooks.createRealDevice = [](GfxDeviceRenderer)
    {
        // OpenGL ES 3.0 by default; VELMO_GLES_TEST_LEVEL=12 runs the tests on desktop OpenGL 4.5, where
        // Mesa samples the BPTC formats natively.
        const char* level = std::getenv("VELMO_GLES_TEST_LEVEL");
        const bool desktop = level != nullptr && std::atoi(level) == 12;
        if (!desktop)
            setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        return CreateGfxDeviceGLES(desktop ? kGLLevelGL45 : kGLLevelES30,
                                   MakeHostGlesContextServices(kBackBuffer, kBackBuffer));
    };
    return hooks;
}
GfxDeviceSetupHooks gGlesHooks = MakeGlesHooks();

class TextureGlesTest : public StoredObjectTest
{
  protected:
    TextureGlesTest() : StoredObjectTest("texgles") {}
    static void SetUpTestSuite()
    {
        gPreviousHooks = SetGfxDeviceSetupHooks(&gGlesHooks);
        gPreviousMode = GetGfxThreadingModeSetting();
        SetGfxThreadingModeSetting(kGfxThreadingModeDirect);
        gDevice = dynamic_cast<GfxDeviceGLES*>(InitializeGfxDevice());
    }
    static void TearDownTestSuite()
    {
        DestroyGfxDevice();
        gDevice = nullptr;
        SetGfxThreadingModeSetting(gPreviousMode);
        SetGfxDeviceSetupHooks(gPreviousHooks);
    }
    void SetUp() override
    {
        StoredObjectTest::SetUp();
        if (gDevice == nullptr)
            GTEST_SKIP() << "no OpenGL ES device";
    }

    // The texture's level 0 drawn texel for texel into the lower-left corner of the back buffer, read back
    // as RGBA8 rows bottom-up (texture row 0 first).
    std::vector<uint8_t> DrawTexels(Texture& texture)
    {
        GlslProgramGLES program(gDevice->GetApi());
        EXPECT_TRUE(program.Create(kTexelFetchShader, "TexelFetch"));
        const float vertices[] = {-1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1};
        GfxBufferDesc desc;
        desc.size = sizeof(vertices);
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* buffer = gDevice->CreateBuffer(desc, vertices, 0);
        GlesVertexDeclaration declaration;
        declaration.channels[0].dimension = 2;
        GfxVertexStream stream;
        stream.buffer = buffer;
        stream.stride = 8;
        GfxDrawRange range;
        range.vertexCount = 6;
        const GfxTextureBinding binding{0, 0, 0, static_cast<int32_t>(texture.GetTextureID())};
        gDevice->BeginFrame();
        gDevice->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        gDevice->SetProgram(&program);
        gDevice->SetTextures(1, 1, &binding);
        gDevice->DrawBuffers(nullptr, 0, &stream, 1, &range, 1, &declaration, 0x1);
        gDevice->SetProgram(nullptr);
        gDevice->EndFrame();
        gDevice->DeleteBuffer(buffer);
        std::vector<uint8_t> pixels(kBackBuffer * kBackBuffer * 4);
        GfxImage image;
        image.data = pixels.data();
        image.width = image.height = kBackBuffer;
        image.rowBytes = kBackBuffer * 4;
        EXPECT_TRUE(gDevice->ReadbackImage(image, 0, 0, kBackBuffer, kBackBuffer, 0, 0));
        return pixels;
    }

    // Level 0 as drawn equals the writer's source texels as the format holds them (within 1).
    void ExpectSourceTexels(Texture& texture, const struct FormatExpectation& row, uint32_t seed);

    static GfxDeviceGLES* gDevice;
    static const GfxDeviceSetupHooks* gPreviousHooks;
    static int gPreviousMode;
};
GfxDeviceGLES* TextureGlesTest::gDevice = nullptr;
const GfxDeviceSetupHooks* TextureGlesTest::gPreviousHooks = nullptr;
int TextureGlesTest::gPreviousMode = 0;

uint8_t Expand4(uint8_t v)
{
    return static_cast<uint8_t>((v >> 4) * 17);
}
uint8_t Expand5(uint8_t v)
{
    const int bits = v >> 3;
    return static_cast<uint8_t>((bits * 255 + 15) / 31);
}
uint8_t Expand6(uint8_t v)
{
    const int bits = v >> 2;
    return static_cast<uint8_t>((bits * 255 + 31) / 63);
}

// What a texel of each format holds, from the writer's source pixel, as the RGBA8 target stores it. The
// formats whose channel order the device does not store natively (alpha-only, ARGB, BGR, BGRA) reach the
// device through the back end's conversion path and are not listed here.
struct FormatExpectation
{
    int format;
    std::function<std::array<uint8_t, 4>(const uint8_t* s)> expected;
};

const std::vector<FormatExpectation>& Expectations()
{
    static const std::vector<FormatExpectation> rows = {
        {kTexFormatRGB24,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], s[1], s[2], 255};
         }},
        {kTexFormatRGBA32,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], s[1], s[2], s[3]};
         }},
        {kTexFormatRGB565,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{Expand5(s[0]), Expand6(s[1]), Expand5(s[2]), 255};
         }},
        {kTexFormatRGBA4444,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{Expand4(s[0]), Expand4(s[1]), Expand4(s[2]), Expand4(s[3])};
         }},
        {kTexFormatRHalf,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], 0, 0, 255};
         }},
        {kTexFormatRGHalf,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], s[1], 0, 255};
         }},
        {kTexFormatRGBAHalf,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], s[1], s[2], s[3]};
         }},
        {kTexFormatRFloat,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], 0, 0, 255};
         }},
        {kTexFormatRGFloat,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], s[1], 0, 255};
         }},
        {kTexFormatRGBAFloat,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], s[1], s[2], s[3]};
         }},
        {kTexFormatRGB9E5Float,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], s[1], s[2], 255};
         }},
        {kTexFormatRGBFloat,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], s[1], s[2], 255};
         }},
        {kTexFormatRG16,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], s[1], 0, 255};
         }},
        {kTexFormatR8,
         [](const uint8_t* s) {
             return std::array<uint8_t, 4>{s[0], 0, 0, 255};
         }},
    };
    return rows;
}

void TextureGlesTest::ExpectSourceTexels(Texture& texture, const FormatExpectation& row, uint32_t seed)
{
    const std::vector<uint8_t> pixels = DrawTexels(texture);
    const std::vector<uint8_t> source = MakeTextureSourceImage(kTextureSize, kTextureSize, seed);
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
        {
            const uint8_t* got = &pixels[(y * kBackBuffer + x) * 4];
            const std::array<uint8_t, 4> want = row.expected(&source[(y * kTextureSize + x) * 4]);
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(got[c]) - int(want[c])) > 1 && mismatches++ == 0)
                    first = testing::PrintToString(std::vector<int>{x, y, c, got[c], want[c]});
        }
    EXPECT_EQ(0, mismatches) << "first (x, y, channel, got, want): " << first;
}

// Streamed pixels in a bundle's stream entry reach the device through the upload manager.
TEST_F(TextureGlesTest, StreamedTexturesFromABundleShowTheirSourceTexels)
{
    std::vector<WrittenTexture> items;
    std::vector<const FormatExpectation*> rows;
    for (const FormatExpectation& row : Expectations())
    {
        WrittenTexture item;
        item.name = "Streamed" + std::to_string(row.format);
        item.width = item.height = kTextureSize;
        item.format = row.format;
        item.mips = true;
        item.filterMode = 0;
        item.streamed = true;
        item.seed = static_cast<uint32_t>(row.format) + 1000;
        items.push_back(item);
        rows.push_back(&row);
    }
    const std::string path = m_Folder + "/streamed.bundle";
    ASSERT_TRUE(WriteTextureBundle(path, "textures/streamed", items));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size(), 0);
    ASSERT_NE(nullptr, bundle);
    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE(items[i].name);
        Texture2D* texture = dynamic_cast<Texture2D*>(bundle->LoadAsset(items[i].name, nullptr));
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(nullptr, texture->GetTextureData()) << "streamed pixels are not kept on the CPU";
        ExpectSourceTexels(*texture, *rows[i], items[i].seed);
    }
    UnloadAssetBundle(*bundle, true);
}

TEST_F(TextureGlesTest, UncompressedFormatsShowTheirSourceTexels)
{
    std::vector<WrittenTexture> items;
    for (const FormatExpectation& row : Expectations())
    {
        WrittenTexture item;
        item.name = "Format" + std::to_string(row.format);
        item.width = item.height = kTextureSize;
        item.format = row.format;
        item.mips = true;
        item.filterMode = 0;
        item.seed = static_cast<uint32_t>(row.format);
        items.push_back(item);
    }
    const std::string path = m_Folder + "/uncompressed.assets";
    ASSERT_TRUE(WriteTextureFile(path, items));
    for (size_t i = 0; i < items.size(); ++i)
    {
        const FormatExpectation& row = Expectations()[i];
        SCOPED_TRACE(testing::Message() << "format " << row.format);
        Texture2D* texture = dynamic_cast<Texture2D*>(
            Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), i + 1)));
        ASSERT_NE(nullptr, texture);
        ASSERT_TRUE(texture->IsUploaded());
        ExpectSourceTexels(*texture, row, items[i].seed);
    }
}
// Compressed formats drawn with texelFetch (uploaded natively where Mesa samples them, through the
// decoders otherwise) against independent decodings of the same level-0 blocks: Pillow for the BCn
// formats (within 2), the ASTC kit (within 1), and the ETC decoders (ETC exact, EAC within 2).
TEST_F(TextureGlesTest, CompressedFormatsMatchTheirReferenceDecodings)
{
    enum class Reference
    {
        kPillow,
        kDecoder,
    };
    struct Case
    {
        int format;
        Reference reference;
        int bcn;      // Pillow's BCn number
        int channels; // channels the format stores: 1 (red), 2 (red, green), 3 or 4
        int tolerance;
    };
    const Case cases[] = {
        {kTexFormatDXT1, Reference::kPillow, 1, 4, 2},
        {kTexFormatDXT5, Reference::kPillow, 3, 4, 2},
        {kTexFormatBC4, Reference::kPillow, 4, 1, 2},
        {kTexFormatBC5, Reference::kPillow, 5, 2, 2},
        {kTexFormatBC7, Reference::kPillow, 7, 4, 2},
        {kTexFormatETC_RGB, Reference::kDecoder, 0, 3, 0},
        {kTexFormatETC2_RGBA, Reference::kDecoder, 0, 4, 0},
        {kTexFormatEAC_R, Reference::kDecoder, 0, 1, 2},
        {kTexFormatASTC_RGBA_4X4, Reference::kDecoder, 0, 4, 1},
        {kTexFormatASTC_RGBA_8X8, Reference::kDecoder, 0, 4, 1},
    };
    std::vector<WrittenTexture> items;
    for (const Case& c : cases)
    {
        WrittenTexture item;
        item.name = "Compressed" + std::to_string(c.format);
        item.width = item.height = kTextureSize;
        item.format = c.format;
        item.filterMode = 0;
        item.seed = static_cast<uint32_t>(c.format) + 77;
        items.push_back(item);
    }
    const std::string path = m_Folder + "/compressed.assets";
    ASSERT_TRUE(WriteTextureFile(path, items));
    for (size_t i = 0; i < items.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        Texture2D* texture = dynamic_cast<Texture2D*>(
            Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), i + 1)));
        ASSERT_NE(nullptr, texture);
        ASSERT_NE(nullptr, texture->GetTextureData()) << "readable textures keep their blocks";
        const uint8_t* blocks = texture->GetTextureData()->GetData();
        const size_t blockBytes =
            static_cast<size_t>(TextureSizes::LevelSize(kTextureSize, kTextureSize, c.format));
        std::vector<uint8_t> want(kTextureSize * kTextureSize * 4);
        if (c.reference == Reference::kPillow)
        {
            const std::string in = m_Folder + "/blocks" + std::to_string(c.format);
            const std::string out = in + ".rgba";
            std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(blocks), blockBytes);
            const std::string command = std::string(VELMO_SYSTEM_PYTHON) + " " + VELMO_TEXTURE_SOURCE_DIR +
                                        "/Tests/pillow_bcn_decode.py " + std::to_string(c.bcn) + " " +
                                        std::to_string(kTextureSize) + " " + std::to_string(kTextureSize) +
                                        " " + in + " " + out;
            ASSERT_EQ(0, std::system(command.c_str())) << command;
            std::ifstream decoded(out, std::ios::binary);
            decoded.read(reinterpret_cast<char*>(want.data()), static_cast<std::streamsize>(want.size()));
            ASSERT_EQ(static_cast<std::streamsize>(want.size()), decoded.gcount());
        }
        else
        {
            ASSERT_TRUE(DecompressTextureImage(static_cast<TextureFormat>(c.format), kTexFormatRGBA32,
                                               kTextureSize, kTextureSize, blocks, kTextureSize, kTextureSize,
                                               want.data()));
        }
        // Without a decoder of its own, a format the device cannot sample shows the documented 1 x 1
        // stand-in instead (BC7 on OpenGL ES 3.0 without the texture-compression extension).
        if (c.format == kTexFormatBC7 && !GetGraphicsCaps().supportsTextureFormat[c.format])
            continue;
        const std::vector<uint8_t> pixels = DrawTexels(*texture);
        int mismatches = 0;
        std::string first;
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x)
            {
                const uint8_t* got = &pixels[(y * kBackBuffer + x) * 4];
                const uint8_t* expected = &want[(y * kTextureSize + x) * 4];
                for (int ch = 0; ch < c.channels; ++ch)
                    if (std::abs(int(got[ch]) - int(expected[ch])) > c.tolerance && mismatches++ == 0)
                        first = testing::PrintToString(std::vector<int>{x, y, ch, got[ch], expected[ch]});
            }
        EXPECT_EQ(0, mismatches) << "first (x, y, channel, got, want): " << first;
    }
}

// Sets `count` bits of a little-endian 128-bit block starting at bit `first`.
void PutBits(uint8_t* block, int first, int count, uint32_t value)
{
    for (int i = 0; i < count; ++i)
        if ((value >> i) & 1u)
            block[(first + i) / 8] |= static_cast<uint8_t>(1u << ((first + i) % 8));
}

// An unsigned BC6H endpoint of 10 bits as the texel it decodes to when it is both endpoints of a one-region
// block: widened to 16 bits, scaled by 31/64 to half-float bits, then the half's value.
float Bc6hUnsignedEndpoint(uint32_t e)
{
    const uint32_t widened = e == 0 ? 0u : e == 1023 ? 0xFFFFu : ((e << 16) + 0x8000u) >> 10;
    const uint16_t bits = static_cast<uint16_t>((widened * 31u) >> 6);
    _Float16 half;
    memcpy(&half, &bits, sizeof(half));
    return static_cast<float>(half);
}

// The two formats Mesa cannot check for us, through the device against hand-computed texels: PVRTC (never
// sampled by Mesa: uploaded through our decoder) from blocks of known colours and modulation weights, and
// BC6H from one-region blocks of known endpoints (sampled natively where the device has BPTC, else the
// documented 1 x 1 stand-in with a warning, as no software decoder exists for it).
TEST_F(TextureGlesTest, PvrtcAndBc6hBlocksShowHandComputedTexels)
{
    // PVRTC 4 bpp, 16 x 16: every block has colour A opaque red (5 bits at 31) and colour B opaque black;
    // row 0 of each block has modulation values 0, 1, 2, 3 (weights 0, 3, 5, 8 of B), other rows value 0.
    WrittenTexture pvrtc;
    pvrtc.name = "Pvrtc";
    pvrtc.width = pvrtc.height = kTextureSize;
    pvrtc.format = kTexFormatPVRTC_RGB_4BPP;
    pvrtc.filterMode = 0;
    const uint32_t modulation = 0u | 1u << 2 | 2u << 4 | 3u << 6;
    const uint32_t colours = (0x8000u | 31u << 10) | 0x8000u << 16;
    for (int block = 0; block < (kTextureSize / 4) * (kTextureSize / 4); ++block)
        for (const uint32_t word : {modulation, colours})
            for (int i = 0; i < 4; ++i)
                pvrtc.pixels.push_back(static_cast<uint8_t>(word >> (8 * i)));

    // BC6H unsigned, mode 11 (one region, 10-bit endpoints, no deltas): both endpoints (462, 429, 479),
    // every index 0.
    const uint32_t endpoint[3] = {462, 429, 479};
    uint8_t bc6hBlock[16] = {};
    PutBits(bc6hBlock, 0, 5, 0x03);
    for (int e = 0; e < 2; ++e)
        for (int c = 0; c < 3; ++c)
            PutBits(bc6hBlock, 5 + 30 * e + 10 * c, 10, endpoint[c]);
    WrittenTexture bc6h;
    bc6h.name = "Bc6h";
    bc6h.width = bc6h.height = kTextureSize;
    bc6h.format = kTexFormatBC6H;
    bc6h.filterMode = 0;
    for (int block = 0; block < (kTextureSize / 4) * (kTextureSize / 4); ++block)
        bc6h.pixels.insert(bc6h.pixels.end(), bc6hBlock, bc6hBlock + 16);

    const std::string path = m_Folder + "/handmade.assets";
    LogCapture capture;
    ASSERT_TRUE(WriteTextureFile(path, {pvrtc, bc6h}));
    auto load = [&](int index)
    {
        return dynamic_cast<Texture2D*>(
            Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), index)));
    };

    Texture2D* pvrtcTexture = load(1);
    ASSERT_NE(nullptr, pvrtcTexture);
    const std::vector<uint8_t> drawn = DrawTexels(*pvrtcTexture);
    const int weights[4] = {0, 3, 5, 8};
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
        {
            const int weight = y % 4 == 0 ? weights[x % 4] : 0;
            const uint8_t want[4] = {static_cast<uint8_t>((255 * 8 - 255 * weight) >> 3), 0, 0, 255};
            const uint8_t* got = &drawn[(y * kBackBuffer + x) * 4];
            for (int c = 0; c < 4; ++c)
                if (got[c] != want[c] && mismatches++ == 0)
                    first = testing::PrintToString(std::vector<int>{x, y, c, got[c], want[c]});
        }
    EXPECT_EQ(0, mismatches) << "PVRTC, first (x, y, channel, got, want): " << first;

    Texture2D* bc6hTexture = load(2);
    ASSERT_NE(nullptr, bc6hTexture);
    const std::vector<uint8_t> bc6hDrawn = DrawTexels(*bc6hTexture);
    if (GetGraphicsCaps().supportsTextureFormat[kTexFormatBC6H])
    {
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x)
            {
                SCOPED_TRACE(testing::Message() << "BC6H texel " << x << ", " << y);
                const uint8_t* got = &bc6hDrawn[(y * kBackBuffer + x) * 4];
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(Bc6hUnsignedEndpoint(endpoint[c]) * 255.0f, got[c], 1.0f) << "channel " << c;
                ASSERT_EQ(255, got[3]);
            }
    }
    else
    {
        EXPECT_EQ((std::vector<uint8_t>(kTextureSubstituteTexel, kTextureSubstituteTexel + 4)),
                  (std::vector<uint8_t>(bc6hDrawn.begin(), bc6hDrawn.begin() + 4)));
        EXPECT_NE(std::string::npos, capture.Messages().find("could not be decoded"));
    }
}

// A texture drawn texel for texel onto Mesa's back buffer, read back into a second texture and encoded: the
// read texture holds the drawn bytes in the same rows, and Pillow's decoding of the PNG holds them top-down.
TEST_F(TextureGlesTest, ScreenPixelsReadIntoATextureAndEncodeAsPng)
{
    constexpr int kSide = 16;
    Texture2D* source = NewObject<Texture2D>();
    ASSERT_TRUE(source->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1, -1, 0, 2));
    uint8_t* bytes = source->GetTextureData()->GetData();
    for (int i = 0; i < kSide * kSide * 4; ++i)
        bytes[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : i * 13 + 5);
    const std::vector<uint8_t> sourceBytes(bytes, bytes + kSide * kSide * 4);
    source->Apply(false, false);
    DrawTexels(*source);

    Texture2D* read = NewObject<Texture2D>();
    ASSERT_TRUE(read->InitTexture(kSide, kSide, kTexFormatRGB24, 0, 1, -1, 0, 2));
    ASSERT_TRUE(ReadScreenPixels(*read, 0, 0, kSide, kSide, 0, 0, false));
    const uint8_t* readBytes = read->GetTextureData()->GetData();
    for (int pixel = 0; pixel < kSide * kSide; ++pixel)
        for (int channel = 0; channel < 3; ++channel)
            ASSERT_EQ(sourceBytes[pixel * 4 + channel], readBytes[pixel * 3 + channel])
                << pixel << ":" << channel;

    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeToPNG(*read, png));
    const DecodedPng decoded = DecodePngWithPillow(m_Folder, png);
    EXPECT_EQ("RGB 16 16", decoded.header);
    ASSERT_EQ(size_t(kSide * kSide * 3), decoded.pixels.size());
    for (int row = 0; row < kSide; ++row)
        for (int x = 0; x < kSide; ++x)
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(sourceBytes[((kSide - 1 - row) * kSide + x) * 4 + channel],
                          decoded.pixels[(row * kSide + x) * 3 + channel])
                    << x << "," << row << ":" << channel;
}
} // namespace
