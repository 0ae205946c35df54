// Shader and material objects made by the data writer from Data/BuiltinShaders, written, loaded back through
// the persistent manager and drawn on Mesa, directly and through the rendering thread.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderGlesTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

namespace
{
using namespace shader_test;

Shader* gTestErrorShader = nullptr;
Shader* LookupTestShader(const char* name)
{
    return std::string(name) == kErrorShaderName ? gTestErrorShader : nullptr;
}

class ShaderAssetTest : public StoredObjectTest, public ::testing::WithParamInterface<int>
{
  protected:
    ShaderAssetTest() : StoredObjectTest("shaderasset") {}
    void SetUp() override
    {
        StoredObjectTest::SetUp();
        m_Device = StartGlesDevice(GetParam());
        if (m_Device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device";
        CreateSharedPassContext();
        m_PreviousLookup = Shader::SetBuiltinShaderLookup(&LookupTestShader);
    }
    void TearDown() override
    {
        StoredObjectTest::TearDown();
        gTestErrorShader = nullptr;
        Shader::SetBuiltinShaderLookup(m_PreviousLookup);
        DestroySharedPassContext();
        if (m_Device != nullptr)
            StopGlesDevice();
    }

    // A shader object as the writer makes it (its blob kept by the fixture until the object is written).
    Shader* MakeWriterShader(const char* descriptionFile)
    {
        std::string error;
        if (!CompileShaderSource(std::string(VELMO_BUILTIN_SHADERS) + "/" + descriptionFile, m_Source,
                                 &error))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        Shader* shader = NewObject<Shader>();
        *shader->GetParsedForm() = m_Source.parsed;
        shader->SetBlobForWriting(&m_Source.blob);
        return shader;
    }
    // The same written and loaded back (built by its load).
    Shader* LoadWriterShader(const char* descriptionFile)
    {
        Shader* shader = MakeWriterShader(descriptionFile);
        return shader != nullptr ? RoundTripAs<Shader>(shader) : nullptr;
    }
    // A shader and a material of it written into one file and the material loaded back (which loads the
    // shader it names).
    Material* RoundTripWithShader(Shader* shader, Material* material)
    {
        const std::string path = m_Folder + "/pair.assets";
        SerializedFileWriter writer(m_Session, path.c_str(), SerializedFileWriteOptions());
        writer.AddObject(*shader, 1);
        writer.AddObject(*material, 2);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        Object::DeleteObject(material);
        Object::DeleteObject(shader);
        return ObjectDynamicCast<Material>(
            Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), 2)));
    }
    CompiledShaderSource m_Source;
    void LoadErrorShader()
    {
        gTestErrorShader = LoadWriterShader("Internal-ErrorShader.shader");
        ASSERT_NE(nullptr, gTestErrorShader);
        ASSERT_EQ(gTestErrorShader, Shader::GetErrorShader());
    }

    std::vector<uint8_t> DrawTriangleWith(Material& material, int* result = nullptr)
    {
        TestFrame frame(*m_Device);
        const int applied = material.SetPass(0, *m_Device);
        if (result != nullptr)
            *result = applied;
        frame.DrawTriangle();
        return frame.End();
    }

    GfxDevice* m_Device = nullptr;
    Shader::BuiltinShaderLookup m_PreviousLookup = nullptr;
};

const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};

TEST_P(ShaderAssetTest, WriterMadeUnlitColorLoadsBuildsAndDraws)
{
    Shader* shader = LoadWriterShader("Unlit-Color.shader");
    ASSERT_NE(nullptr, shader);
    EXPECT_STREQ("Unlit/Color", shader->GetName());
    // The loaded shader built itself and let go of its parsed form and program data.
    ASSERT_NE(nullptr, shader->GetShaderLabShader());
    EXPECT_EQ(nullptr, shader->GetParsedForm());
    EXPECT_TRUE(shader->GetProgramData().empty());
    EXPECT_EQ(0, shader->FindSubShaderWithTag(kTagRenderType, ShaderTagMap::GetTagID("Opaque")));
    EXPECT_EQ(-1, shader->FindSubShaderWithTag(kTagRenderType, ShaderTagMap::GetTagID("Transparent")));

    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("Unlit/Color", material->GetName());
    EXPECT_EQ(2000, material->GetActualRenderQueue());
    material->SetColor(FastPropertyName("_Color"), kGreen);
    int applied = -1;
    const std::vector<uint8_t> pixels = DrawTriangleWith(*material, &applied);
    EXPECT_EQ(1, applied & 1);
    EXPECT_EQ(kTrianglePixels, CountPixels(pixels, {0, 255, 0, 255}));
    EXPECT_EQ(kClearPixels, CountPixels(pixels, {0, 0, 255, 255}));
}

// A writer-made material file (the shader beside it) loads, builds and draws the same.
TEST_P(ShaderAssetTest, WriterMadeMaterialFileDraws)
{
    Shader* shader = MakeWriterShader("Unlit-Color.shader");
    ASSERT_NE(nullptr, shader);
    Material* material = NewObject<Material>();
    material->SetShader(shader);
    // The shader is not built here: the value goes to the stored properties.
    material->SetSavedColor(FastPropertyName("_Color"), kGreen);
    Material* loaded = RoundTripWithShader(shader, material);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetShader());
    EXPECT_STREQ("Unlit/Color", loaded->GetShader()->GetName());
    EXPECT_TRUE(loaded->GetShader()->IsSupported());
    EXPECT_EQ(kTrianglePixels, CountPixels(DrawTriangleWith(*loaded), {0, 255, 0, 255}));
}

// A shader with float properties declared before and after its colour, two of them read by the program:
// the colour arrives exact, whether set at run time (in either order) or read from a material file.
TEST_P(ShaderAssetTest, ColourBesideFloatPropertiesDrawsExactly)
{
    const float colour[4] = {0.2f, 0.8f, 0.4f, 1.0f};
    const std::array<int, 4> expected = {51, 204, 102, 255};
    Shader* shader = LoadWriterShader("Tests/Test-ColorFloats.shader");
    ASSERT_NE(nullptr, shader);
    {
        Material* defaults = Material::CreateMaterial(shader, 0);
        EXPECT_EQ(kTrianglePixels, CountPixels(DrawTriangleWith(*defaults), {255, 255, 255, 255}));
    }
    for (const bool colourFirst : {true, false})
    {
        Material* material = Material::CreateMaterial(shader, 0);
        if (colourFirst)
            material->SetColor(FastPropertyName("_Color"), colour);
        material->SetFloat(FastPropertyName("_Glossiness"), 0.75f);
        material->SetFloat(FastPropertyName("_Cutoff"), 0.5f);
        material->SetFloat(FastPropertyName("_Brightness"), 1.0f);
        if (!colourFirst)
            material->SetColor(FastPropertyName("_Color"), colour);
        const std::vector<uint8_t> pixels = DrawTriangleWith(*material);
        EXPECT_EQ(kTrianglePixels, CountPixels(pixels, expected)) << colourFirst;
        EXPECT_EQ(kClearPixels, CountPixels(pixels, {0, 0, 255, 255})) << colourFirst;
        // Half the brightness halves the colour; an alpha under the cut-off draws nothing.
        material->SetFloat(FastPropertyName("_Brightness"), 0.5f);
        EXPECT_EQ(kTrianglePixels, CountPixels(DrawTriangleWith(*material), {26, 102, 51, 255}, 1));
        const float faint[4] = {0.2f, 0.8f, 0.4f, 0.25f};
        material->SetColor(FastPropertyName("_Color"), faint);
        EXPECT_EQ(kBackBufferSize * kBackBufferSize,
                  CountPixels(DrawTriangleWith(*material), {0, 0, 255, 255}));
    }
    // The same values written into a material file beside the shader.
    Shader* writerShader = MakeWriterShader("Tests/Test-ColorFloats.shader");
    ASSERT_NE(nullptr, writerShader);
    Material* stored = NewObject<Material>();
    stored->SetShader(writerShader);
    stored->SetSavedFloat(FastPropertyName("_Cutoff"), 0.5f);
    stored->SetSavedFloat(FastPropertyName("_Glossiness"), 0.75f);
    stored->SetSavedColor(FastPropertyName("_Color"), colour);
    stored->SetSavedFloat(FastPropertyName("_Brightness"), 1.0f);
    Material* loaded = RoundTripWithShader(writerShader, stored);
    ASSERT_NE(nullptr, loaded);
    float read[4] = {};
    loaded->GetColor(FastPropertyName("_Color"), read);
    EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>(read, read + 4));
    EXPECT_EQ(0.5f, loaded->GetFloat(FastPropertyName("_Cutoff")));
    EXPECT_EQ(kTrianglePixels, CountPixels(DrawTriangleWith(*loaded), expected));
}

// Red and blue swapped in every pixel, as the grab shaders draw what is behind them.
std::vector<uint8_t> SwapRedAndBlue(std::vector<uint8_t> pixels)
{
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

// A grab pass copies what the current camera has drawn so far into "_GrabTexture" (scale (1, 1), offset
// (0, 0)); the next pass samples it: the frame comes back pixel for pixel with red and blue swapped. Without
// a current camera nothing is grabbed.
TEST_P(ShaderAssetTest, GrabPassPublishesWhatWasDrawnBehindIt)
{
    Shader* unlit = LoadWriterShader("Unlit-Color.shader");
    Shader* grab = LoadWriterShader("Tests/Test-Grab.shader");
    ASSERT_NE(nullptr, unlit);
    ASSERT_NE(nullptr, grab);
    ASSERT_TRUE(grab->IsSupported());
    ASSERT_EQ(2u, grab->GetShaderLabShader()->subShaders[0]->passes.size());
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    Material* redMaterial = Material::CreateMaterial(unlit, 0);
    redMaterial->SetColor(FastPropertyName("_Color"), red);
    Material* grabMaterial = Material::CreateMaterial(grab, 0);
    const std::vector<uint8_t> behind = DrawTriangleWith(*redMaterial);
    ASSERT_EQ(kTrianglePixels, CountPixels(behind, {255, 0, 0, 255}));

    Camera* camera = NewObject<Camera>();
    GetRenderManager().SetCurrentCamera(camera);
    {
        TestFrame frame(*m_Device);
        redMaterial->SetPass(0, *m_Device);
        frame.DrawTriangle();
        EXPECT_EQ(-1, grabMaterial->SetPass(0, *m_Device));
        ASSERT_GE(grabMaterial->SetPass(1, *m_Device), 0);
        frame.DrawQuad();
        const std::vector<uint8_t> pixels = frame.End();
        EXPECT_TRUE(SwapRedAndBlue(behind) == pixels) << "blue " << CountPixels(pixels, {0, 0, 255, 255});
        EXPECT_EQ(kTrianglePixels, CountPixels(pixels, {0, 0, 255, 255}));
        EXPECT_EQ(kClearPixels, CountPixels(pixels, {255, 0, 0, 255}));
    }
    ASSERT_NE(nullptr, GrabPasses::GetDefaultGrabTexture());
    FastPropertyName grabName("_GrabTexture");
    float st[4] = {};
    gSharedPassContext->properties.GetVector(FastPropertyName("_GrabTexture_ST"), st);
    EXPECT_EQ(std::vector<float>({1, 1, 0, 0}), std::vector<float>(st, st + 4));
    const ShaderTextureValue* published = gSharedPassContext->properties.GetTextureValue(grabName);
    ASSERT_NE(nullptr, published);
    EXPECT_EQ(static_cast<int32_t>(GrabPasses::GetDefaultGrabTexture()->GetTextureID()),
              published->textureId);
    GrabPasses::ReleaseAll();
    EXPECT_EQ(nullptr, GrabPasses::GetDefaultGrabTexture());

    // No current camera: nothing is grabbed or published.
    GetRenderManager().SetCurrentCamera(nullptr);
    gSharedPassContext->properties.Clear(false);
    {
        TestFrame frame(*m_Device);
        grabMaterial->SetPass(0, *m_Device);
        frame.End();
    }
    EXPECT_EQ(nullptr, GrabPasses::GetDefaultGrabTexture());
    EXPECT_EQ(nullptr, gSharedPassContext->properties.GetTextureValue(grabName));
}

// Applied twice while one camera renders, a named grab copies once (its texture keeps the first picture),
// an unnamed one copies again.
TEST_P(ShaderAssetTest, NamedGrabCopiesOncePerCameraUnnamedEveryTime)
{
    Shader* unlit = LoadWriterShader("Unlit-Color.shader");
    Shader* named = LoadWriterShader("Tests/Test-GrabNamed.shader");
    Shader* unnamed = LoadWriterShader("Tests/Test-Grab.shader");
    ASSERT_TRUE(unlit != nullptr && named != nullptr && unnamed != nullptr);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    Material* redMaterial = Material::CreateMaterial(unlit, 0);
    redMaterial->SetColor(FastPropertyName("_Color"), red);
    Material* greenMaterial = Material::CreateMaterial(unlit, 0);
    greenMaterial->SetColor(FastPropertyName("_Color"), kGreen);
    const std::vector<uint8_t> behind = DrawTriangleWith(*redMaterial);

    Camera* camera = NewObject<Camera>();
    GetRenderManager().SetCurrentCamera(camera);
    for (Shader* shader : {named, unnamed})
    {
        Material* grab = Material::CreateMaterial(shader, 0);
        TestFrame frame(*m_Device);
        redMaterial->SetPass(0, *m_Device);
        frame.DrawTriangle();
        grab->SetPass(0, *m_Device);
        grab->SetPass(1, *m_Device);
        frame.DrawQuad();
        greenMaterial->SetPass(0, *m_Device);
        frame.DrawQuad();
        grab->SetPass(0, *m_Device);
        grab->SetPass(1, *m_Device);
        frame.DrawQuad();
        const std::vector<uint8_t> pixels = frame.End();
        if (shader == named)
        {
            EXPECT_TRUE(SwapRedAndBlue(behind) == pixels)
                << "green " << CountPixels(pixels, {0, 255, 0, 255});
            EXPECT_EQ(1u, GrabPasses::GetNamedGrabCount());
        }
        else
        {
            EXPECT_EQ(kBackBufferSize * kBackBufferSize, CountPixels(pixels, {0, 255, 0, 255}));
        }
        GrabPasses::ReleaseAll();
        EXPECT_EQ(0u, GrabPasses::GetNamedGrabCount());
    }
    GetRenderManager().SetCurrentCamera(nullptr);
}

// A shader that has nothing this device can run borrows the error shader's runtime shader: materials draw
// magenta. Without the error shader nothing is drawn in its place.
TEST_P(ShaderAssetTest, UnsupportedShaderDrawsTheErrorShader)
{
    {
        Shader* orphan = LoadWriterShader("Tests/Test-Unsupported.shader");
        ASSERT_NE(nullptr, orphan);
        EXPECT_FALSE(orphan->IsSupported());
        Material* material = Material::CreateMaterial(orphan, 0);
        int applied = 0;
        const std::vector<uint8_t> pixels = DrawTriangleWith(*material, &applied);
        EXPECT_EQ(-1, applied);
        EXPECT_EQ(kBackBufferSize * kBackBufferSize, CountPixels(pixels, {0, 0, 255, 255}));
    }
    LoadErrorShader();
    Shader* shader = LoadWriterShader("Tests/Test-Unsupported.shader");
    ASSERT_NE(nullptr, shader);
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(Shader::GetSharedRuntimeShader(), shader->GetShaderLabShader());
    Material* material = Material::CreateMaterial(shader, 0);
    const std::vector<uint8_t> pixels = DrawTriangleWith(*material);
    EXPECT_EQ(kTrianglePixels, CountPixels(pixels, {255, 0, 255, 255}));
    EXPECT_EQ(kClearPixels, CountPixels(pixels, {0, 0, 255, 255}));
}

// The shared runtime shader goes with the error shader, once: a shader that borrowed it is left without one
// (it freed it a second time when it was deleted afterwards).
TEST_P(ShaderAssetTest, DeletingTheErrorShaderLeavesBorrowersWithoutARuntimeShader)
{
    LoadErrorShader();
    Shader* borrower = LoadWriterShader("Tests/Test-Unsupported.shader");
    ASSERT_NE(nullptr, borrower);
    ASSERT_EQ(Shader::GetSharedRuntimeShader(), borrower->GetShaderLabShader());
    Object::DeleteObject(gTestErrorShader);
    gTestErrorShader = nullptr;
    EXPECT_EQ(nullptr, Shader::GetErrorShaderIfLoaded());
    EXPECT_EQ(nullptr, Shader::GetSharedRuntimeShader());
    EXPECT_EQ(nullptr, borrower->GetShaderLabShader());
    EXPECT_FALSE(borrower->IsSupported());
    Object::DeleteObject(borrower);
}

// A pass whose variants cannot be made falls back to the error shader's pass for the draw and queues its
// shader for the once-a-frame recheck, which reverts it.
TEST_P(ShaderAssetTest, PassWithoutUsableVariantsFallsBackAndIsReverted)
{
    LoadErrorShader();
    Shader* shader = LoadWriterShader("Unlit-Color.shader");
    ASSERT_NE(nullptr, shader);
    ShaderLabPass& pass = *shader->GetShaderLabShader()->subShaders[0]->passes[0];
    pass.failed = true;
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetColor(FastPropertyName("_Color"), kGreen);
    EXPECT_EQ(kTrianglePixels, CountPixels(DrawTriangleWith(*material), {255, 0, 255, 255}));
    Shader::ProcessPendingShaderChanges();
    EXPECT_FALSE(shader->IsSupported());
}

TEST_P(ShaderAssetTest, KeywordsChooseVariantsDrawingDistinctColours)
{
    Shader* shader = LoadWriterShader("Tests/Test-Variants.shader");
    ASSERT_NE(nullptr, shader);
    Material* material = Material::CreateMaterial(shader, 0);
    EXPECT_EQ(kTrianglePixels, CountPixels(DrawTriangleWith(*material), {255, 0, 0, 255}));
    material->EnableKeyword("VARIANT_GREEN");
    EXPECT_STREQ("VARIANT_GREEN", material->GetShaderKeywords().c_str());
    EXPECT_EQ(kTrianglePixels, CountPixels(DrawTriangleWith(*material), {0, 255, 0, 255}));
    // A global keyword joins the material's for the pass only.
    gSharedPassContext->keywords.Enable(ShaderKeywordMap::Create("VARIANT_BRIGHT"));
    EXPECT_EQ(kTrianglePixels, CountPixels(DrawTriangleWith(*material), {255, 255, 255, 255}));
    EXPECT_FALSE(gSharedPassContext->keywords.IsEnabled(ShaderKeywordMap::Create("VARIANT_GREEN")));
    gSharedPassContext->keywords.Reset();
    material->DisableKeyword("VARIANT_GREEN");
    EXPECT_EQ(kTrianglePixels, CountPixels(DrawTriangleWith(*material), {255, 0, 0, 255}));
}

// Blend factors, depth writes and tests and the stencil come from the material's float properties.
TEST_P(ShaderAssetTest, RenderStateFromPropertiesGivesAnalyticColours)
{
    Shader* shader = LoadWriterShader("Tests/Test-RenderState.shader");
    ASSERT_NE(nullptr, shader);
    auto make = [&](std::initializer_list<std::pair<const char*, float>> floats, const float color[4])
    {
        Material* material = Material::CreateMaterial(shader, 0);
        for (const auto& [name, value] : floats)
            material->SetFloat(FastPropertyName(name), value);
        material->SetColor(FastPropertyName("_Color"), color);
        return material;
    };
    const float halfRed[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    {
        // Source alpha over one minus source alpha: half red over blue.
        Material* blend = make({{"_SrcBlend", 5}, {"_DstBlend", 10}}, halfRed);
        const std::vector<uint8_t> pixels = DrawTriangleWith(*blend);
        EXPECT_EQ(kTrianglePixels, CountPixels(pixels, {128, 0, 128, 191}, 1));
        EXPECT_EQ(kClearPixels, CountPixels(pixels, {0, 0, 255, 255}));
    }
    for (const float zWrite : {1.0f, 0.0f})
    {
        // The triangle writes depth (or not); a quad at the same depth testing "less" draws only where it
        // did not.
        Material* first = make({{"_ZWrite", zWrite}}, red);
        Material* second = make({{"_ZTest", 2}}, kGreen);
        TestFrame frame(*m_Device);
        first->SetPass(0, *m_Device);
        frame.DrawTriangle();
        second->SetPass(0, *m_Device);
        frame.DrawQuad();
        const std::vector<uint8_t> pixels = frame.End();
        EXPECT_EQ(zWrite != 0 ? kClearPixels : kBackBufferSize * kBackBufferSize,
                  CountPixels(pixels, {0, 255, 0, 255}))
            << zWrite << " red " << CountPixels(pixels, {255, 0, 0, 255}) << " blue "
            << CountPixels(pixels, {0, 0, 255, 255});
    }
    {
        // The triangle writes stencil 1 (always, replace); a quad drawing where the stencil is not 1.
        Material* write = make({{"_StencilRef", 1}, {"_StencilComp", 8}, {"_StencilPass", 2}}, red);
        Material* test = make({{"_StencilRef", 1}, {"_StencilComp", 6}, {"_ZTest", 8}}, kGreen);
        TestFrame frame(*m_Device);
        write->SetPass(0, *m_Device);
        frame.DrawTriangle();
        test->SetPass(0, *m_Device);
        frame.DrawQuad();
        const std::vector<uint8_t> pixels = frame.End();
        EXPECT_EQ(kTrianglePixels, CountPixels(pixels, {255, 0, 0, 255}));
        EXPECT_EQ(kClearPixels, CountPixels(pixels, {0, 255, 0, 255}));
    }
    // Materials whose state values are equal share one entry of state objects: six value sets were drawn
    // (the default values, blending, depth writes off, "less", stencil writing, stencil testing).
    ShaderLabPass& pass = *shader->GetShaderLabShader()->subShaders[0]->passes[0];
    EXPECT_FALSE(pass.resolveStateEveryApply);
    EXPECT_EQ(6u, pass.GetStateCache().size());
    Material* again = make({{"_SrcBlend", 5}, {"_DstBlend", 10}}, red);
    DrawTriangleWith(*again);
    EXPECT_EQ(6u, pass.GetStateCache().size());
    EXPECT_EQ(again->AcquireSharedData()->stateHash,
              shader->GetShaderLabShader()->ComputeStatePropertiesHash(&again->GetProperties(), nullptr));
    again->AcquireSharedData()->Release();
    again->AcquireSharedData()->Release();
}

// A run-time texture of two texels, red and green, sampled without filtering: the scale and offset of the
// texture property pick which texel the whole triangle shows.
TEST_P(ShaderAssetTest, UnlitTextureShowsTheTexelItsScaleAndOffsetPick)
{
    Shader* shader = LoadWriterShader("Unlit-Texture.shader");
    ASSERT_NE(nullptr, shader);
    ASSERT_TRUE(shader->IsSupported());
    Texture2D* texture = NewObject<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32, 0, 1, 1, 0, 2));
    texture->SetPixel(0, 0, 0, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    texture->SetPixel(0, 1, 0, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    texture->SetFilterMode(kTexFilterNearest);
    texture->Apply(false, false);
    Material* material = Material::CreateMaterial(shader, 0);
    const FastPropertyName mainTex("_MainTex");
    material->SetTexture(mainTex, texture);
    const float noScale[2] = {0.0f, 0.0f};
    struct Case
    {
        float offsetX;
        std::array<int, 4> rgba;
    } cases[] = {{0.25f, {255, 0, 0, 255}}, {0.75f, {0, 255, 0, 255}}};
    for (const Case& c : cases)
    {
        const float offset[2] = {c.offsetX, 0.5f};
        material->SetTextureScaleOffset(mainTex, noScale, offset);
        const std::vector<uint8_t> pixels = DrawTriangleWith(*material);
        EXPECT_EQ(kTrianglePixels, CountPixels(pixels, c.rgba)) << c.offsetX;
        EXPECT_EQ(kClearPixels, CountPixels(pixels, {0, 0, 255, 255})) << c.offsetX;
    }
}

// Lambert lighting from one directional light against N·L worked by hand: the normal (0, 0, 1), the light's
// direction (0.6, 0, 0.8), so N·L = 0.8; colour (1, 0.5, 0.25), white light and a white texture.
TEST_P(ShaderAssetTest, DiffuseLightingMatchesNDotLByHand)
{
    Shader* shader = LoadWriterShader("Legacy/Diffuse.shader");
    ASSERT_NE(nullptr, shader);
    ASSERT_TRUE(shader->IsSupported());
    int shadowPass = -1;
    EXPECT_NE(nullptr, shader->GetShadowCasterPassForSubShader(0, &shadowPass));
    EXPECT_EQ(1, shadowPass);
    Texture2D* white = NewObject<Texture2D>();
    ASSERT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1, 0, 2));
    white->SetPixel(0, 0, 0, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    white->Apply(false, false);
    Material* material = Material::CreateMaterial(shader, 0);
    const float albedo[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    material->SetColor(FastPropertyName("_Color"), albedo);
    material->SetTexture(FastPropertyName("_MainTex"), white);
    const float light[4] = {0.6f, 0.0f, 0.8f, 0.0f};
    const float lightColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The light is the device's built-in state, as the render loops set it.
    int lightPosition = -1, lightColorIndex = -1;
    ASSERT_TRUE(FindBuiltinVector("_WorldSpaceLightPos0", &lightPosition));
    ASSERT_TRUE(FindBuiltinVector("_LightColor0", &lightColorIndex));
    std::copy(light, light + 4, m_Device->GetBuiltinState().vectors[lightPosition]);
    std::copy(lightColor, lightColor + 4, m_Device->GetBuiltinState().vectors[lightColorIndex]);
    EXPECT_EQ(0, material->FindPass("FORWARD"));
    const std::vector<uint8_t> pixels = DrawTriangleWith(*material);
    const float nDotL = 0.6f * 0.0f + 0.0f * 0.0f + 0.8f * 1.0f;
    const std::array<int, 4> expected = {static_cast<int>(std::lround(255 * albedo[0] * nDotL)),
                                         static_cast<int>(std::lround(255 * albedo[1] * nDotL)),
                                         static_cast<int>(std::lround(255 * albedo[2] * nDotL)), 255};
    EXPECT_EQ(kTrianglePixels, CountPixels(pixels, expected, 1));
    EXPECT_EQ(kClearPixels, CountPixels(pixels, {0, 0, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ShaderAssetTest,
                         ::testing::Values(kGfxThreadingModeDirect, kGfxThreadingModeThreaded),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == kGfxThreadingModeDirect ? std::string("Direct")
                                                                          : std::string("Threaded");
                         });
} // namespace
