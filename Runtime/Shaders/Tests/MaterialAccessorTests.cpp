// The material's accessors: property setters and getters with their saved entries and messages, keywords,
// tags and pass switches, copying, stock materials; the shader variant collection's stored form; the script
// mapper.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace material_accessor_test
{
// A colour, a float, a texture and a matrix-free shader with a "RenderType" tag on its only subshader.
SerializedShader AccessorParsedForm(const char* name, bool withSubShader = true)
{
    SerializedShader parsed;
    parsed.name = name;
    auto property = [&](const char* propertyName, int type, float value)
    {
        SerializedProperty p;
        p.name = propertyName;
        p.type = type;
        p.defValue[0] = p.defValue[1] = p.defValue[2] = value;
        p.defValue[3] = 1.0f;
        p.defTexture.defaultName = "white";
        p.defTexture.texDim = 2;
        parsed.propInfo.props.push_back(p);
    };
    property("_Color", kSerializedPropColor, 0.5f);
    property("_Glossiness", kSerializedPropFloat, 0.25f);
    property("_MainTex", kSerializedPropTexture, 0.0f);
    if (!withSubShader)
        return parsed;
    parsed.subShaders.emplace_back();
    parsed.subShaders.back().tags.tags.emplace(ShaderTagMap::GetTagID("RenderType"),
                                               ShaderTagMap::GetTagID("Opaque"));
    SerializedPass pass;
    pass.state.name = "FORWARD";
    shader_test::GiveVertexAndFragmentStages(pass);
    parsed.subShaders.back().passes.push_back(pass);
    return parsed;
}

class MaterialAccessorTest : public StoredObjectTest
{
  protected:
    MaterialAccessorTest() : StoredObjectTest("materialaccessor") {}
    Shader* MakeShader(const char* name, bool withSubShader = true)
    {
        Shader* shader = NewObject<Shader>();
        *shader->GetParsedForm() = AccessorParsedForm(name, withSubShader);
        shader->AfterDataRead();
        shader->AwakeFromLoad(kDidLoadFromDisk);
        return shader;
    }
};

// The getters' neutral results and messages: logged for a supported shader, silent for an unsupported one.
TEST_F(MaterialAccessorTest, MissingPropertiesGiveNeutralValuesWithMessagesOnlyForSupportedShaders)
{
    Material* supported = Material::CreateMaterial(MakeShader("Tests/Supported"), 0);
    Material* unsupported = Material::CreateMaterial(MakeShader("Tests/Unsupported", false), 0);
    ASSERT_TRUE(supported->GetShader()->IsSupported());
    ASSERT_FALSE(unsupported->GetShader()->IsSupported());
    const FastPropertyName missing("_Missing");
    struct Case
    {
        const char* message;
        std::function<bool(Material&)> neutral;
    };
    const Case cases[] = {
        {"Material doesn't have a float or range property '_Missing'",
         [&](Material& m) { return m.GetFloat(missing) == 0.0f; }},
        {"Material doesn't have a color property '_Missing'",
         [&](Material& m)
         {
             float c[4] = {9, 9, 9, 9};
             m.GetColor(missing, c);
             return c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0;
         }},
        {"Material doesn't have a matrix property '_Missing'",
         [&](Material& m)
         {
             float value[16];
             m.GetMatrix(missing, value);
             return value[0] == 1 && value[1] == 0 && value[5] == 1 && value[15] == 1 && value[12] == 0;
         }},
        {"Material doesn't have a texture property '_Missing'",
         [&](Material& m) { return m.GetTexture(missing) == nullptr; }},
        {"Material doesn't have a texture property '_Missing'",
         [&](Material& m)
         {
             float st[4];
             m.GetTextureScaleAndOffset(missing, st);
             return st[0] == 1 && st[1] == 1 && st[2] == 0 && st[3] == 0;
         }},
    };
    for (const Case& c : cases)
    {
        {
            LogCapture capture;
            EXPECT_TRUE(c.neutral(*supported)) << c.message;
            EXPECT_EQ(1, capture.Count(c.message)) << c.message;
            EXPECT_TRUE(capture.Has(c.message, kLogModeError));
        }
        {
            LogCapture capture;
            EXPECT_TRUE(c.neutral(*unsupported)) << c.message;
            EXPECT_EQ(0u, capture.Size()) << capture.Messages();
        }
    }
}

// Setters write the saved entry only when it exists, the sheet always (textures only with a built shader).
TEST_F(MaterialAccessorTest, SettersUpdateExistingSavedEntriesAndTheSheet)
{
    Shader* shader = MakeShader("Tests/Setters");
    Material* material = Material::CreateMaterial(shader, 0);
    SavedMaterialProperties& saved = material->GetSavedProperties();
    const FastPropertyName color("_Color"), mainTex("_MainTex");

    const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    material->SetColor(color, red);
    EXPECT_EQ((std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.5f}), saved.colors.at(color.index));
    material->SetVectorComponent(color, 2, 0.75f);
    EXPECT_EQ(0.75f, saved.colors.at(color.index)[2]);
    material->SetVectorComponent(color, 4, 9.0f); // outside 0-3: nothing
    float got[4];
    material->GetColor(color, got);
    EXPECT_EQ(0.75f, got[2]);
    EXPECT_EQ(0.5f, got[3]);
    // The run-time form leaves the saved entry alone.
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    material->SetVectorRuntimeOnly(color, blue);
    material->GetColor(color, got);
    EXPECT_EQ(1.0f, got[2]);
    EXPECT_EQ(0.75f, saved.colors.at(color.index)[2]);

    // Matrices and arrays live in the sheet only.
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    material->SetMatrix(FastPropertyName("_Transform"), matrix);
    float back[16];
    material->GetMatrix(FastPropertyName("_Transform"), back);
    EXPECT_EQ(0, std::memcmp(matrix, back, sizeof(back)));
    const float weights[3] = {0.25f, 0.5f, 0.75f};
    material->SetFloatArray(FastPropertyName("_Weights"), weights, 3);
    EXPECT_TRUE(material->HasProperty(FastPropertyName("_Weights")));
    material->SetFloatArray(FastPropertyName("_Empty"), weights, 0);
    EXPECT_FALSE(material->HasProperty(FastPropertyName("_Empty")));

    // A declared texture whose scale and offset were never set.
    float st[4];
    material->GetTextureScaleAndOffset(mainTex, st);
    EXPECT_EQ((std::array<float, 4>{1, 1, 0, 0}), (std::array<float, 4>{st[0], st[1], st[2], st[3]}));
    // Components: 0, 1 scale; 2, 3 offset; the others stay.
    material->SetTextureScaleOrOffsetComponent(mainTex, 2, 0.5f);
    material->SetTextureScaleOrOffsetComponent(mainTex, 1, 3.0f);
    material->GetTextureScaleAndOffset(mainTex, st);
    EXPECT_EQ((std::array<float, 4>{1, 3, 0.5f, 0}), (std::array<float, 4>{st[0], st[1], st[2], st[3]}));
    EXPECT_EQ(3.0f, saved.texEnvs.at(mainTex.index).scale[1]);
    EXPECT_EQ(0.5f, saved.texEnvs.at(mainTex.index).offset[0]);
    EXPECT_EQ(1.0f, saved.texEnvs.at(mainTex.index).scale[0]);
}

// A material whose shader reference is empty: a texture changes only the saved entry.
TEST_F(MaterialAccessorTest, TextureWithoutShaderChangesOnlyTheSavedEntry)
{
    Material* material = NewObject<Material>();
    const FastPropertyName mainTex("_MainTex");
    material->GetSavedProperties().texEnvs[mainTex.index] = SavedTexEnv();
    Texture2D* texture = NewObject<Texture2D>();
    material->SetTexture(mainTex, texture);
    EXPECT_EQ(texture, material->GetTexture(mainTex));
    EXPECT_EQ(nullptr, material->GetProperties().GetTextureValue(mainTex));
    // No entry, no shader: nothing is added anywhere and nothing is logged.
    LogCapture capture;
    material->SetTexture(FastPropertyName("_Other"), texture);
    EXPECT_EQ(0u, material->GetSavedProperties().texEnvs.count(FastPropertyName("_Other").index));
    EXPECT_EQ(nullptr, material->GetTexture(FastPropertyName("_Other")));
    EXPECT_EQ(0u, capture.Size());
}

TEST_F(MaterialAccessorTest, KeywordsStaySortedAndUnchangedSetsKeepHashesCurrent)
{
    Material* material = Material::CreateMaterial(MakeShader("Tests/Keywords"), 0);
    material->EnableKeyword("KEYWORD_B");
    material->EnableKeyword("KEYWORD_A");
    EXPECT_STREQ("KEYWORD_A KEYWORD_B", material->GetShaderKeywords().c_str());
    EXPECT_EQ((std::vector<core::string>{"KEYWORD_A", "KEYWORD_B"}), material->GetShaderKeywordNames());
    material->AcquireSharedData()->Release(); // hashes brought up to date
    ASSERT_TRUE(material->IsSharedDataReady());
    material->EnableKeyword("KEYWORD_A");
    EXPECT_TRUE(material->IsSharedDataReady());
    material->DisableKeyword("KEYWORD_NEVER_ENABLED");
    EXPECT_TRUE(material->IsSharedDataReady());
    material->DisableKeyword("KEYWORD_B");
    EXPECT_FALSE(material->IsSharedDataReady());
    EXPECT_STREQ("KEYWORD_A", material->GetShaderKeywords().c_str());
    material->SetShaderKeywordNames({"Z_LAST", "A_FIRST", "Z_LAST"});
    EXPECT_STREQ("A_FIRST Z_LAST", material->GetShaderKeywords().c_str());
    EXPECT_FALSE(material->IsKeywordEnabled("KEYWORD_A"));
}

TEST_F(MaterialAccessorTest, TagOverridesAndPassSwitches)
{
    Material* material = Material::CreateMaterial(MakeShader("Tests/Tags"), 0);
    const int32_t renderType = ShaderTagMap::GetTagID("RenderType");
    EXPECT_EQ("Opaque", material->GetTag("RenderType", false, "none"));
    EXPECT_EQ("none", material->GetTag("Queue", true, "none"));
    material->SetTagOverride("RenderType", "Transparent");
    EXPECT_EQ("Transparent", material->GetTag("RenderType", true, "none"));
    // The empty value removes the override: the shader answers again.
    material->SetTagOverride("RenderType", "");
    EXPECT_EQ(0, material->GetTagOverride(renderType));
    EXPECT_EQ("Opaque", material->GetTag("RenderType", true, "none"));

    const int32_t shadow = ShaderTagMap::GetTagID("SHADOWCASTER");
    const int32_t meta = ShaderTagMap::GetTagID("META");
    EXPECT_TRUE(material->IsShaderPassEnabled(shadow));
    material->SetShaderPassEnabled(shadow, false);
    material->SetShaderPassEnabled(meta, false);
    material->SetShaderPassEnabled(shadow, false);
    EXPECT_EQ((std::vector<int32_t>{shadow, meta}), material->GetSharedDataForTesting()->disabledPasses);
    material->SetShaderPassEnabled(shadow, true);
    EXPECT_TRUE(material->IsShaderPassEnabled(shadow));
    EXPECT_FALSE(material->IsShaderPassEnabled(meta));
    EXPECT_EQ((std::vector<int32_t>{meta}), material->GetSharedDataForTesting()->disabledPasses);
}

// Copying properties from a material of another shader keeps this material's shader and name.
TEST_F(MaterialAccessorTest, CopiedPropertiesKeepTheShaderAndName)
{
    Material* target = Material::CreateMaterial(MakeShader("Tests/Target"), 0);
    Material* source = Material::CreateMaterial(MakeShader("Tests/Source"), 0);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    source->SetColor(FastPropertyName("_Color"), green);
    source->EnableKeyword("COPIED");
    source->SetCustomRenderQueue(3000);
    Shader* targetShader = target->GetShader();
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_FALSE(target->IsSharedDataReady()); // hashes stale until the next use
    EXPECT_EQ(targetShader, target->GetShader());
    EXPECT_STREQ("Tests/Target", target->GetName());
    float got[4];
    target->GetColor(FastPropertyName("_Color"), got);
    EXPECT_EQ(1.0f, got[1]);
    EXPECT_TRUE(target->IsKeywordEnabled("COPIED"));
    EXPECT_EQ(3000, target->GetActualRenderQueue());
}

TEST_F(MaterialAccessorTest, LerpBlendsTwoMaterialsIntoThisOne)
{
    Shader* shader = MakeShader("Tests/Lerp");
    Material* a = Material::CreateMaterial(shader, 0);
    Material* b = Material::CreateMaterial(shader, 0);
    Material* blend = Material::CreateMaterial(shader, 0);
    a->SetFloat(FastPropertyName("_Glossiness"), 0.0f);
    b->SetFloat(FastPropertyName("_Glossiness"), 1.0f);
    blend->LerpProperties(*a, *b, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, blend->GetFloat(FastPropertyName("_Glossiness")));
    blend->LerpProperties(*a, *b, 7.0f); // clamped
    EXPECT_FLOAT_EQ(1.0f, blend->GetFloat(FastPropertyName("_Glossiness")));
}

// Stock materials are made once, hidden, and made anew once destroyed.
TEST_F(MaterialAccessorTest, StockMaterialsAreMadeOnceAndAgainAfterDestruction)
{
    Material::ForgetStockMaterials();
    Shader* standard = MakeShader("Standard");
    const Material::ShaderFinder previous =
        Material::SetShaderFinder([](const char*) -> Shader* { return nullptr; });
    Material* noStandard = Material::GetBuiltinDefaultMaterial();
    ASSERT_NE(nullptr, noStandard);
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), noStandard->GetShader());
    EXPECT_EQ(61, noStandard->GetHideFlags());
    EXPECT_EQ(noStandard, Material::GetBuiltinDefaultMaterial());
    Object::DeleteObject(noStandard);

    static Shader* sStandard = nullptr;
    sStandard = standard;
    Material::SetShaderFinder([](const char* name)
                              { return std::string(name) == "Standard" ? sStandard : nullptr; });
    Material* made = Material::GetBuiltinDefaultMaterial();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(standard, made->GetShader());
    EXPECT_EQ(nullptr, Material::GetFallbackMaterial());
    Material* fallback = Material::CreateFallbackMaterial();
    EXPECT_EQ(fallback, Material::GetFallbackMaterial());
    EXPECT_EQ(0, fallback->GetShaderInstanceID());
    Material::SetShaderFinder(previous);
    Material::ForgetStockMaterials();
}

class ShaderVariantCollectionTest : public StoredObjectTest
{
  protected:
    ShaderVariantCollectionTest() : StoredObjectTest("variantcollection") {}
};

// Keywords stored as sorted text, read back into sets; a repeated shader keeps its first entry; a safe read
// of data without "keywords" keeps the set.
TEST_F(ShaderVariantCollectionTest, StoredFormRoundTripsKeywordTextsAndPassTypes)
{
    Shader* shader = NewObject<Shader>();
    ShaderVariantCollection* collection = NewObject<ShaderVariantCollection>();
    ShaderVariantShaderInfo info;
    ShaderVariantInfo variant;
    KeywordSetFromString("VARIANT_ZED VARIANT_ALPHA", variant.keywords);
    variant.passType = kPassShadowCaster;
    info.variants.push_back(variant);
    info.variants.push_back(variant); // neither sorted nor made unique
    info.variants.push_back(ShaderVariantInfo{ShaderKeywordSet(), kPassForwardBase});
    collection->GetShadersForWriting().emplace(PPtr<Shader>(shader), info);

    // Every leaf byte of the stored object, in order: the keyword text is among them.
    std::string keywordsText;
    std::function<void(const TypeTreeDocument::Value&)> collect = [&](const TypeTreeDocument::Value& value)
    {
        keywordsText.append(value.bytes.begin(), value.bytes.end());
        for (const TypeTreeDocument::Value& child : value.children)
            collect(child);
    };
    ShaderVariantCollection* loaded =
        RoundTripAs(collection, [&](TypeTreeDocument& document) { collect(document.GetRootValue()); });
    ASSERT_NE(nullptr, loaded);
    EXPECT_NE(std::string::npos, keywordsText.find("VARIANT_ALPHA VARIANT_ZED")) << keywordsText;
    ASSERT_EQ(1u, loaded->GetShaders().size());
    const ShaderVariantShaderInfo& back = loaded->GetShaders().begin()->second;
    ASSERT_EQ(3u, back.variants.size());
    EXPECT_EQ(variant.keywords, back.variants[0].keywords);
    EXPECT_EQ(kPassShadowCaster, back.variants[1].passType);
    EXPECT_TRUE(back.variants[2].keywords.IsEmpty());
    EXPECT_EQ(kPassForwardBase, back.variants[2].passType);
    EXPECT_FALSE(loaded->IsWarmedUp());
    // Warm-up happens once; without a device it draws nothing but still uses up the one warm-up.
    loaded->WarmUp();
    EXPECT_TRUE(loaded->IsWarmedUp());
}
} // namespace material_accessor_test

namespace script_mapper_test
{
class ScriptMapperTest : public StoredObjectTest
{
  protected:
    ScriptMapperTest() : StoredObjectTest("scriptmapper") {}
    void SetUp() override
    {
        StoredObjectTest::SetUp();
        m_Mapper = NewObject<ScriptMapper>();
        m_Previous = GameManagerTable::GetManager(kManagerSlotScriptMapper);
        GameManagerTable::SetManager(kManagerSlotScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        GameManagerTable::SetManager(kManagerSlotScriptMapper, m_Previous);
        StoredObjectTest::TearDown();
    }
    Shader* MakeNamed(const char* name)
    {
        Shader* shader = NewObject<Shader>();
        shader->SetName(name);
        return shader;
    }
    ScriptMapper* m_Mapper = nullptr;
    GameManager* m_Previous = nullptr;
};

TEST_F(ScriptMapperTest, NamesFindTheLatestShaderUnlessItIsInternalAndOldNamesTheCurrentOne)
{
    Shader* first = MakeNamed("Custom/Twin");
    Shader* second = MakeNamed("Custom/Twin");
    Shader* higher = first->GetInstanceID() > second->GetInstanceID() ? first : second;
    Shader* lower = higher == first ? second : first;
    m_Mapper->AddShader(higher, "Custom/Twin");
    m_Mapper->AddShader(lower, "Custom/Twin");
    EXPECT_EQ(higher, m_Mapper->FindShader("Custom/Twin"));
    // An internal shader never displaces another.
    higher->SetHideFlags(61);
    EXPECT_EQ(lower, m_Mapper->FindShader("Custom/Twin"));

    Shader* diffuse = MakeNamed("Legacy Shaders/Diffuse");
    m_Mapper->AddShader(diffuse, "Legacy Shaders/Diffuse");
    const struct
    {
        const char* name;
        Shader* expected;
    } cases[] = {
        {"Diffuse", diffuse}, {" Diffuse", diffuse},
        {"diffuse", nullptr}, {"Legacy Shaders/Diffuse", diffuse},
        {"Missing", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, m_Mapper->FindShader(c.name)) << c.name;
    EXPECT_STREQ("Legacy Shaders/Transparent/Cutout/Bumped Diffuse",
                 LegacyShaderName("Transparent/Cutout/Bumped Diffuse"));
    EXPECT_STREQ("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass",
                 LegacyShaderName("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"));
    EXPECT_EQ(nullptr, LegacyShaderName("Legacy Shaders/Diffuse"));
}

TEST_F(ScriptMapperTest, BakedShadersSearchTheirDependenciesUnbakedOnesRecordWhatTheyFind)
{
    Shader* target = MakeNamed("Custom/Target");
    m_Mapper->AddShader(target, "Custom/Target");
    std::vector<PPtr<Shader>> dependencies;
    EXPECT_EQ(nullptr, FindReferencedShader("Custom/Target", dependencies, true));
    EXPECT_EQ(target, FindReferencedShader("Custom/Target", dependencies, false));
    EXPECT_EQ(target, FindReferencedShader("Custom/Target", dependencies, false));
    ASSERT_EQ(1u, dependencies.size());
    EXPECT_EQ(target, dependencies[0].Get());
    // Baked: the list alone, by the shader's name or as the current name of an old one.
    EXPECT_EQ(target, FindReferencedShader("Custom/Target", dependencies, true));
    Shader* legacy = MakeNamed("Legacy Shaders/VertexLit");
    std::vector<PPtr<Shader>> baked{PPtr<Shader>(legacy)};
    EXPECT_EQ(legacy, FindReferencedShader(" VertexLit", baked, true));
    EXPECT_EQ(nullptr, FindReferencedShader("Custom/Target", baked, true));
}

TEST_F(ScriptMapperTest, StoredFormRoundTripsAndRebuildsTheNameIndex)
{
    Shader* shader = MakeNamed("Custom/Stored");
    m_Mapper->AddShader(shader, "Custom/Stored");
    m_Mapper->SetPreloadShaders(true);
    ScriptMapper* loaded = RoundTripAs(m_Mapper);
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(loaded->GetPreloadShaders());
    ASSERT_EQ(1u, loaded->GetObjectToName().size());
    EXPECT_EQ("Custom/Stored", loaded->GetObjectToName().begin()->second);
    EXPECT_EQ(loaded->GetObjectToName().begin()->first.Get(), loaded->FindShader("Custom/Stored"));
    m_Mapper = nullptr;
}
TEST(ShaderQueues, QueueTextsAsTheTableSays)
{
    const struct
    {
        const char* text;
        bool parsed;
        int32_t queue;
    } cases[] = {
        {"geometry+1", true, 2001},
        {"Geometry", true, 2000},
        {"TRANSPARENT-100", true, 2900},
        {"AlphaTest", true, 2450},
        {"overlay", true, 4000},
        {"Background+10", true, 1010},
        {"2500", false, 0},
        {"Opaque", false, 0},
        {"Geometryx", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases)
    {
        int32_t queue = 0;
        EXPECT_EQ(c.parsed, ParseRenderQueue(c.text, &queue)) << c.text;
        if (c.parsed)
        {
            EXPECT_EQ(c.queue, queue) << c.text;
        }
    }
}

// Subshaders of levels of detail 300 and 100 (the first for one render pipeline) with their queues.
SerializedShader SelectionParsedForm(const char* firstQueue)
{
    SerializedShader parsed = material_accessor_test::AccessorParsedForm("Tests/Selection");
    parsed.subShaders.push_back(parsed.subShaders.back());
    parsed.subShaders[0].lod = 300;
    parsed.subShaders[0].tags.tags[ShaderTagMap::GetTagID("RenderPipeline")] =
        ShaderTagMap::GetTagID("TestPipe");
    parsed.subShaders[0].tags.tags[ShaderTagMap::GetTagID("Queue")] = ShaderTagMap::GetTagID(firstQueue);
    parsed.subShaders[1].lod = 100;
    parsed.subShaders[1].tags.tags[ShaderTagMap::GetTagID("Queue")] = ShaderTagMap::GetTagID("Transparent");
    return parsed;
}

TEST_F(ScriptMapperTest, ActiveSubShaderFollowsLevelOfDetailPipelineAndQueue)
{
    Shader* shader = NewObject<Shader>();
    *shader->GetParsedForm() = SelectionParsedForm("geometry+1");
    shader->AfterDataRead();
    shader->AwakeFromLoad(kDidLoadFromDisk);
    // No pipeline named: the first subshader is not eligible.
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    EXPECT_EQ(3000, shader->GetShaderLabShader()->defaultQueue);
    Shader::SetGlobalRenderPipeline("TestPipe");
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    EXPECT_EQ(2001, shader->GetShaderLabShader()->defaultQueue);
    Shader::SetGlobalMaximumLOD(200);
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    Shader::SetGlobalMaximumLOD(50);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex()); // none eligible: the first
    Shader::SetGlobalMaximumLOD(2147483647);
    Shader::SetGlobalRenderPipeline("");
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());

    // An undefined queue is logged and leaves 2000.
    LogCapture capture;
    Shader* opaque = NewObject<Shader>();
    *opaque->GetParsedForm() = SelectionParsedForm("Opaque");
    opaque->AfterDataRead();
    Shader::SetGlobalRenderPipeline("TestPipe");
    opaque->AwakeFromLoad(kDidLoadFromDisk);
    Shader::SetGlobalRenderPipeline("");
    EXPECT_TRUE(capture.Has("Shader Tests/Selection uses undefined Queue: 'Opaque'", kLogModeError))
        << capture.Messages();
}

TEST_F(ScriptMapperTest, FallbacksAppendTheirSubShadersAndMissingOnesArePrinted)
{
    auto make = [&](const char* name, const char* fallback, bool withSubShader)
    {
        Shader* shader = NewObject<Shader>();
        SerializedShader parsed = material_accessor_test::AccessorParsedForm(name, withSubShader);
        parsed.fallbackName = fallback;
        *shader->GetParsedForm() = parsed;
        shader->AfterDataRead();
        m_Mapper->AddShader(shader, name);
        return shader;
    };
    Shader* target = make("Tests/FallbackTarget", "", true);
    Shader* borrower = make("Tests/Borrower", "Tests/FallbackTarget", false);
    borrower->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_TRUE(borrower->IsSupported());
    ASSERT_EQ(1u, borrower->GetShaderLabShader()->subShaders.size());
    // The passes are the fallback's own.
    EXPECT_EQ(target->GetShaderLabShader()->subShaders[0]->passes[0].get(),
              borrower->GetShaderLabShader()->subShaders[0]->passes[0].get());
    EXPECT_EQ(target, borrower->GetDependencies().at(0).Get());

    LogCapture capture(LogCapture::kCaptureConsole);
    Shader* lonely = make("Tests/Lonely", "Tests/NoSuchShader", false);
    lonely->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(lonely->IsSupported());
    EXPECT_NE(std::string::npos,
              capture.ConsoleText().find(
                  "Shader 'Tests/Lonely': fallback shader 'Tests/NoSuchShader' not found\n"));
    // Two shaders naming each other: each build ends.
    Shader* ping = make("Tests/Ping", "Tests/Pong", false);
    make("Tests/Pong", "Tests/Ping", false);
    ping->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(ping->IsSupported());
}
} // namespace script_mapper_test
