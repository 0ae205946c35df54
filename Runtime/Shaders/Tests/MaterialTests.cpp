// Materials without drawing: shared data copied on write, building from the shader's defaults and the saved
// properties, shader changes, pass look-ups and the stored form.
#include <gtest/gtest.h>
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"

namespace
{
// A shader with a colour, a float and a colour-flagged float, and two passes, built from a parsed form.
SerializedShader TestParsedForm(const char* name)
{
    SerializedShader parsed;
    parsed.name = name;
    auto property = [&](const char* propertyName, int type, uint32_t flags, float value)
    {
        SerializedProperty p;
        p.name = propertyName;
        p.type = type;
        p.flags = flags;
        p.defValue[0] = p.defValue[1] = p.defValue[2] = value;
        p.defValue[3] = 1.0f;
        parsed.propInfo.props.push_back(p);
    };
    property("_Color", kSerializedPropColor, 0, 0.5f);
    property("_Glossiness", kSerializedPropFloat, 0, 0.25f);
    property("_Intensity", kSerializedPropRange, kSerializedPropFlagColor, 0.5f);
    parsed.subShaders.emplace_back();
    for (const char* passName : {"FORWARD", "SHADOWCASTER"})
    {
        SerializedPass pass;
        pass.state.name = passName;
        shader_test::GiveVertexAndFragmentStages(pass);
        parsed.subShaders.back().passes.push_back(pass);
    }
    return parsed;
}

class MaterialTest : public StoredObjectTest
{
  protected:
    MaterialTest() : StoredObjectTest("material") {}
    // Built as a loaded shader builds (the null device runs every program type).
    Shader* MakeShader(const char* name)
    {
        Shader* shader = NewObject<Shader>();
        *shader->GetParsedForm() = TestParsedForm(name);
        shader->AfterDataRead();
        shader->AwakeFromLoad(kDidLoadFromDisk);
        return shader;
    }
};

TEST_F(MaterialTest, BuildsFromShaderDefaultsAndSavedValues)
{
    Shader* shader = MakeShader("Tests/Defaults");
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Material::CreateMaterial(shader, 0);
    EXPECT_STREQ("Tests/Defaults", material->GetName());
    EXPECT_EQ(2000, material->GetActualRenderQueue());
    // Every declared value reached the saved properties, as the shader gave it.
    SavedMaterialProperties& saved = material->GetSavedProperties();
    EXPECT_EQ(0.25f, saved.floats.at(FastPropertyName("_Glossiness").index));
    EXPECT_EQ(0.5f, saved.floats.at(FastPropertyName("_Intensity").index));
    EXPECT_EQ(0.5f, saved.colors.at(FastPropertyName("_Color").index)[0]);
    // A saved value the shader does not declare survives building and stays out of the sheet.
    material->SetSavedFloat(FastPropertyName("_SavedOnly"), 3.0f);
    material->BuildProperties();
    EXPECT_EQ(3.0f, saved.floats.at(FastPropertyName("_SavedOnly").index));
    EXPECT_FALSE(material->GetProperties().HasProperty(FastPropertyName("_SavedOnly")));
    // A setter adds nothing to the saved values: an undeclared value lives in the sheet until the next build.
    material->SetFloat(FastPropertyName("_NotDeclared"), 3.0f);
    EXPECT_EQ(0u, saved.floats.count(FastPropertyName("_NotDeclared").index));
    EXPECT_EQ(3.0f, material->GetFloat(FastPropertyName("_NotDeclared")));
    material->BuildProperties();
    {
        LogCapture capture;
        EXPECT_EQ(0.0f, material->GetFloat(FastPropertyName("_NotDeclared")));
        EXPECT_TRUE(
            capture.Has("Material doesn't have a float or range property '_NotDeclared'", kLogModeError));
    }
    material->SetFloat(FastPropertyName("_Glossiness"), 0.75f);
    EXPECT_EQ(0.75f, material->GetFloat(FastPropertyName("_Glossiness")));
}

// A renderer gets one copy of a material: named "<name> (Instance)", with the source's shader, values,
// keywords and queue, its own record and saved values; asked again with its copy it gets the same copy, a
// second renderer gets a copy of its own.
TEST_F(MaterialTest, InstantiateForRendererCopiesOncePerRenderer)
{
    Material* source = Material::CreateMaterial(MakeShader("Tests/Instanced"), 0);
    source->SetName("Bricks");
    const FastPropertyName glossiness("_Glossiness");
    source->SetFloat(glossiness, 0.75f);
    source->SetCustomRenderQueue(2450);
    source->EnableKeyword("KW_INSTANCE");
    Material* firstRenderer = NewObject<Material>();
    Material* secondRenderer = NewObject<Material>();

    LogCapture capture;
    Material* copy = Material::InstantiateForRenderer(source, *firstRenderer, 0);
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(source, copy);
    EXPECT_STREQ("Bricks (Instance)", copy->GetName());
    EXPECT_EQ(firstRenderer->GetInstanceID(), copy->GetInstantiationOwner());
    EXPECT_EQ(0, source->GetInstantiationOwner());
    EXPECT_EQ(source->GetShader(), copy->GetShader());
    EXPECT_EQ(0.75f, copy->GetFloat(glossiness));
    EXPECT_EQ(2450, copy->GetActualRenderQueue());
    EXPECT_TRUE(copy->IsKeywordEnabled("KW_INSTANCE"));
    EXPECT_EQ(0.75f, copy->GetSavedProperties().floats.at(glossiness.index));
    // The copy's record is its own.
    EXPECT_NE(source->GetSharedDataForTesting(), copy->GetSharedDataForTesting());
    EXPECT_EQ(copy->GetInstanceID(), copy->GetSharedDataForTesting()->ownerID);
    copy->SetFloat(glossiness, 0.25f);
    EXPECT_EQ(0.75f, source->GetFloat(glossiness));
    EXPECT_EQ(0.25f, copy->GetFloat(glossiness));

    EXPECT_EQ(copy, Material::InstantiateForRenderer(copy, *firstRenderer, 0));
    EXPECT_STREQ("Bricks (Instance)", copy->GetName());
    Material* other = Material::InstantiateForRenderer(source, *secondRenderer, 0);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(copy, other);
    EXPECT_EQ(secondRenderer->GetInstanceID(), other->GetInstantiationOwner());
    // The player is always in play mode: nothing is logged.
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
}

// A record held by somebody else (a render node) never changes: the material copies it first.
TEST_F(MaterialTest, SharedDataIsCopiedBeforeItChanges)
{
    Material* material = Material::CreateMaterial(MakeShader("Tests/Cow"), 0);
    const FastPropertyName glossiness("_Glossiness");
    material->SetFloat(glossiness, 0.5f);
    SharedMaterialData* held = material->AcquireSharedData();
    EXPECT_EQ(2, held->GetRefCount());
    material->SetFloat(glossiness, 0.9f);
    EXPECT_NE(held, material->GetSharedDataForTesting());
    EXPECT_EQ(0.5f, held->properties.GetFloat(glossiness));
    EXPECT_EQ(0.9f, material->GetFloat(glossiness));
    EXPECT_EQ(1, held->GetRefCount());
    held->Release();
    // The only holder changes its record in place.
    const SharedMaterialData* own = material->GetSharedDataForTesting();
    material->SetFloat(glossiness, 0.1f);
    EXPECT_EQ(own, material->GetSharedDataForTesting());
}

TEST_F(MaterialTest, ShaderChangeResetsQueueAndRenderTypeOverride)
{
    Material* material = Material::CreateMaterial(MakeShader("Tests/First"), 0);
    material->SetCustomRenderQueue(3000);
    material->SetTagOverride(ShaderTagMap::GetTagID("RenderType"), ShaderTagMap::GetTagID("Transparent"));
    material->SetTagOverride(ShaderTagMap::GetTagID("Other"), ShaderTagMap::GetTagID("Kept"));
    material->EnableKeyword("KEPT_KEYWORD");
    EXPECT_EQ(3000, material->GetActualRenderQueue());
    material->SetShader(MakeShader("Tests/Second"));
    EXPECT_EQ(2000, material->GetActualRenderQueue());
    EXPECT_EQ(0, material->GetTagOverride(ShaderTagMap::GetTagID("RenderType")));
    EXPECT_EQ(ShaderTagMap::GetTagID("Kept"), material->GetTagOverride(ShaderTagMap::GetTagID("Other")));
    EXPECT_TRUE(material->IsKeywordEnabled("KEPT_KEYWORD"));
}

TEST_F(MaterialTest, PassLookupsAndTheirMessages)
{
    Material* material = Material::CreateMaterial(MakeShader("Tests/Passes"), 0);
    material->NamedObject::SetName("Named");
    EXPECT_EQ(2, material->GetPassCount());
    EXPECT_STREQ("SHADOWCASTER", material->GetPassName(1).c_str());
    EXPECT_EQ(1, material->FindPass("SHADOWCASTER"));
    LogCapture capture;
    EXPECT_EQ(-1, material->FindPass("shadowcaster"));
    EXPECT_EQ(0, capture.Count(""));
    EXPECT_STREQ("", material->GetPassName(-1).c_str());
    EXPECT_EQ(1, capture.Count("Trying to access pass -1, but material 'Named' has only 2 passes."));
}

TEST_F(MaterialTest, ContentHashFollowsSavedValuesOnly)
{
    Material* material = Material::CreateMaterial(MakeShader("Tests/Hash"), 0);
    const uint32_t before = material->ComputeContentHash();
    material->SetFloat(FastPropertyName("_Glossiness"), 0.125f);
    const uint32_t changed = material->ComputeContentHash();
    EXPECT_NE(before, changed);
    material->EnableKeyword("HASHED_KEYWORD");
    EXPECT_NE(changed, material->ComputeContentHash());
}

// Written and read back: the shader reference, keywords, queue, tags, disabled passes and the saved values.
TEST_F(MaterialTest, StoredFormRoundTrips)
{
    Shader* shader = MakeShader("Tests/Stored");
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetSavedFloat(FastPropertyName("_ZetaFirstRegistered"), 1.0f);
    material->SetSavedFloat(FastPropertyName("_AlphaSecond"), 2.0f);
    material->EnableKeyword("STORED_B");
    material->EnableKeyword("STORED_A");
    material->SetCustomRenderQueue(2450);
    material->SetTagOverride(ShaderTagMap::GetTagID("RenderType"),
                             ShaderTagMap::GetTagID("TransparentCutout"));
    material->SetPassEnabled(ShaderTagMap::GetTagID("SHADOWCASTER"), false);
    Material* loaded = RoundTripAs(material);
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("STORED_A STORED_B", loaded->GetShaderKeywords().c_str());
    EXPECT_TRUE(loaded->IsKeywordEnabled("STORED_B"));
    EXPECT_EQ(2450, loaded->GetCustomRenderQueue());
    EXPECT_EQ(ShaderTagMap::GetTagID("TransparentCutout"),
              loaded->GetTagOverride(ShaderTagMap::GetTagID("rendertype")));
    EXPECT_EQ(2.0f, loaded->GetSavedProperties().floats.at(FastPropertyName("_AlphaSecond").index));
    EXPECT_EQ(1.0f, loaded->GetSavedProperties().floats.at(FastPropertyName("_ZetaFirstRegistered").index));
    EXPECT_EQ(0.25f, loaded->GetSavedProperties().floats.at(FastPropertyName("_Glossiness").index));
}

// A file without tag overrides and disabled passes leaves the loaded material with none.
TEST_F(MaterialTest, MissingTagFieldsLeaveNoOverrides)
{
    Material* material = Material::CreateMaterial(MakeShader("Tests/NoTags"), 0);
    material->SetTagOverride(ShaderTagMap::GetTagID("RenderType"), ShaderTagMap::GetTagID("Opaque"));
    Material* loaded = RoundTripAs(material,
                                   [](TypeTreeDocument& document)
                                   {
                                       document.RemoveField("stringTagMap");
                                       document.RemoveField("disabledShaderPasses");
                                   });
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(0, loaded->GetTagOverride(ShaderTagMap::GetTagID("RenderType")));
}

TEST_F(MaterialTest, DestroyedShaderLeavesMaterialsWithTheErrorShader)
{
    Shader* shader = MakeShader("Tests/Destroyed");
    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_EQ(shader, material->GetSharedDataForTesting()->shader);
    Object::DeleteObject(shader);
    // No error shader is loaded here: the record's shader is cleared.
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), material->GetSharedDataForTesting()->shader);
    EXPECT_EQ(nullptr, material->GetShader());
}
} // namespace

namespace
{
class CGProgramTest : public StoredObjectTest
{
  protected:
    CGProgramTest() : StoredObjectTest("cgprogram") {}
};

// Shader program text: a text asset of its own class, stored as a text asset, its own strings empty.
TEST_F(CGProgramTest, IsATextAssetStoredAsOne)
{
    const RuntimeTypeRecord* type = TypeOf<CGProgram>();
    EXPECT_EQ(109, type->persistentTypeID);
    EXPECT_EQ(TypeOf<TextAsset>(), type->base);
    CGProgram* program = NewObject<CGProgram>();
    ASSERT_NE(nullptr, program);
    program->SetScript("void main() {}", 14);
    CGProgram* loaded = RoundTripAs(program);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ("void main() {}", std::string(loaded->GetBytes(), loaded->GetSize()));
    EXPECT_TRUE(loaded->GetSecondText().empty());
}
} // namespace
