// The player booted from writer-made player data on the OpenGL ES device: the built-in shaders come from
// the default resources through the lookup the player installs, the graphics settings' preloaded collection
// is warmed up before "level0" loads, and a material of the first scene finds its built-in shader and draws.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/ShaderGlesTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/PlayerBootTest.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"

namespace shader_boot_test
{
using namespace shader_test;

const float kBootGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// What the warm-up had done when the first scene's load began, and whether a scene object existed then.
struct FirstSceneJournal
{
    bool called = false;
    ShaderWarmupStats stats;
    bool sceneObjectsPresent = false;
};
FirstSceneJournal gFirstScene;

bool AnyGameObjectNamed(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<GameObject>(), objects, false);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return true;
    return false;
}

void RecordBeforeFirstScene()
{
    gFirstScene.called = true;
    gFirstScene.stats = GetShaderWarmupStats();
    gFirstScene.sceneObjectsPresent = AnyGameObjectNamed("Root0");
}

template <class T> T* FindNamed(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<T>(), objects, false);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return static_cast<T*>(object);
    return nullptr;
}

class ShaderPlayerBootTest : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        gFirstScene = FirstSceneJournal();
        char folder[] = "/tmp/velmo-shaderboot-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        WriteData();
        // The shared start-up makes way for the player's own.
        GetAsyncReadManager().CloseAllCachedFiles();
        ShutdownDataWriterEngine();
        m_SavedBatchmode = IsBatchmode();
        SetBatchmode(true);
        m_ShutDown = false;
    }
    void TearDown() override
    {
        ShutDown();
        SetBatchmode(m_SavedBatchmode);
        InitializeDataWriterEngine();
        std::filesystem::remove_all(m_Folder);
    }

    // A material of "Unlit/Color" in the first scene's shared assets, and a collection naming its pass and
    // the diffuse shader's shadow caster, listed by the graphics settings.
    void WriteData()
    {
        ShaderVariantCollection* collection = NewObject<ShaderVariantCollection>();
        PlayerDataOptions options;
        const bool linear = m_LinearProject;
        options.adjustManager = [collection, linear](int slot, GameManager& manager)
        {
            if (slot == kManagerSlotPlayerSettings && linear)
            {
                PlayerSettings& settings = static_cast<PlayerSettings&>(manager);
                PlayerSettingsValues values = settings.GetValues();
                values.activeColorSpace = kLinearColorSpace;
                settings.SetValues(values);
            }
            if (slot == kManagerSlotGraphicsSettings)
                static_cast<GraphicsSettings&>(manager).GetPreloadedShaders().push_back(
                    PPtr<ShaderVariantCollection>(collection));
        };
        options.addSceneObjects = [collection](PlayerDataSceneObjects& objects)
        {
            Shader* unlit = objects.builtinShaders.at("Unlit/Color");
            Shader* diffuse = objects.builtinShaders.at("Legacy Shaders/Diffuse");
            collection->SetName("Preloaded");
            ShaderVariantShaderInfo unlitInfo;
            unlitInfo.variants.push_back(ShaderVariantInfo{ShaderKeywordSet(), kPassAlways});
            collection->GetShadersForWriting().emplace(PPtr<Shader>(unlit), unlitInfo);
            ShaderVariantShaderInfo diffuseInfo;
            diffuseInfo.variants.push_back(ShaderVariantInfo{ShaderKeywordSet(), kPassShadowCaster});
            // A pass type past the last one warms up nothing.
            diffuseInfo.variants.push_back(ShaderVariantInfo{ShaderKeywordSet(), kShaderPassTypeCount});
            collection->GetShadersForWriting().emplace(PPtr<Shader>(diffuse), diffuseInfo);
            objects.sharedAssets.push_back(collection);

            Material* material = Material::CreateMaterial(unlit, 0);
            material->SetName("DemoGreen");
            material->SetSavedColor(FastPropertyName("_Color"), kBootGreen);
            objects.sharedAssets.push_back(material);
        };
        ASSERT_TRUE(WritePlayerData(m_Folder.c_str(), options));
    }

    // withoutLinearRendering: the device is made to say it cannot render in linear colour space.
    GfxDevice* Boot(bool withoutLinearRendering = false)
    {
        InitRuntimeSupport();
        if (!PlayerInitEngineNoGraphics(m_Folder.c_str(), m_Folder.c_str()))
            return nullptr;
        GfxDevice* device = StartGlesDevice(GetParam());
        if (device != nullptr && withoutLinearRendering)
            GetGraphicsCaps().hasSRGBReadWrite = false;
        if (device == nullptr || !PlayerInitEngineGraphics(false))
            return nullptr;
        return device;
    }
    void ShutDown()
    {
        if (m_ShutDown)
            return;
        m_ShutDown = true;
        GlobalCallbacks::Get().beforeFirstSceneLoad.Unregister(&RecordBeforeFirstScene);
        ShutdownPlayerForTest();
        StopGlesDevice();
    }
    template <class T> static T* NewObject()
    {
        return static_cast<T*>(
            Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    std::string m_Folder;
    bool m_LinearProject = false;
    bool m_SavedBatchmode = false;
    bool m_ShutDown = true;
};

TEST_P(ShaderPlayerBootTest, BuiltinShadersLoadCollectionWarmsUpBeforeLevel0AndSceneMaterialDraws)
{
    LogCapture log;
    GfxDevice* device = Boot();
    ASSERT_NE(nullptr, device);

    // The error shader came from the default resources at graphics start-up, built for this device.
    Shader* error = Shader::GetErrorShaderIfLoaded();
    ASSERT_NE(nullptr, error);
    EXPECT_STREQ("Hidden/InternalErrorShader", error->GetName());
    ASSERT_NE(nullptr, error->GetShaderLabShader());
    EXPECT_EQ(error->GetShaderLabShader(), Shader::GetSharedRuntimeShader());
    Shader* clear = Shader::GetClearShader();
    ASSERT_NE(nullptr, clear);
    EXPECT_STREQ("Hidden/InternalClear", clear->GetName());
    EXPECT_TRUE(clear->IsSupported());

    // The script mapper of the player data names the extra built-in shaders.
    ASSERT_NE(nullptr, GetScriptMapper());
    Shader* uiDefault = GetScriptMapper()->FindShader("UI/Default");
    ASSERT_NE(nullptr, uiDefault);
    EXPECT_STREQ("UI/Default", uiDefault->GetName());
    EXPECT_TRUE(uiDefault->IsSupported());
    EXPECT_EQ(GetScriptMapper()->FindShader("Legacy Shaders/Diffuse"),
              GetScriptMapper()->FindShader("Diffuse"));
    // The stock materials: the fallback made at start-up, the default one of the error shader (no
    // "Standard").
    ASSERT_NE(nullptr, Material::GetFallbackMaterial());
    EXPECT_EQ(error, Material::GetFallbackMaterial()->GetShader());
    EXPECT_EQ(error, Material::GetBuiltinDefaultMaterial()->GetShader());

    const ShaderWarmupStats before = GetShaderWarmupStats();
    GlobalCallbacks::Get().beforeFirstSceneLoad.Register(&RecordBeforeFirstScene);
    ASSERT_TRUE(LoadFirstSceneForTest());

    // The warm-up ran before the scene: the unlit pass and the diffuse shader's shadow caster, each drawn
    // once; the out-of-range pass type added nothing.
    ASSERT_TRUE(gFirstScene.called);
    EXPECT_FALSE(gFirstScene.sceneObjectsPresent);
    EXPECT_EQ(2u, gFirstScene.stats.variantsApplied - before.variantsApplied);
    EXPECT_EQ(2u, gFirstScene.stats.draws - before.draws);
    ShaderVariantCollection* collection = FindNamed<ShaderVariantCollection>("Preloaded");
    ASSERT_NE(nullptr, collection);
    EXPECT_TRUE(collection->IsWarmedUp());
    // A collection warms up once.
    collection->WarmUp();
    EXPECT_EQ(gFirstScene.stats.draws, GetShaderWarmupStats().draws);
    EXPECT_TRUE(AnyGameObjectNamed("Root0"));

    // The scene's material found its shader in the extra built-in resources.
    Material* material = FindNamed<Material>("DemoGreen");
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, material->GetShader());
    EXPECT_STREQ("Unlit/Color", material->GetShader()->GetName());
    EXPECT_TRUE(material->GetShader()->IsSupported());
    {
        TestFrame frame(*device);
        EXPECT_EQ(1, material->SetPass(0, *device) & 1);
        frame.DrawTriangle();
        const std::vector<uint8_t> pixels = frame.End();
        EXPECT_EQ(kTrianglePixels, CountPixels(pixels, {0, 255, 0, 255}));
        EXPECT_EQ(kClearPixels, CountPixels(pixels, {0, 0, 255, 255}));
    }
    // The allocator's notice about heap addresses above 16 GB is the one error a sound run may log (sanitizer
    // builds place the heap there).
    EXPECT_EQ(log.Count("Using memoryadresses from more that 16GB of memory"), log.CountType(kLogTypeError))
        << log.Messages();

    // Every variant of every loaded shader, with the summary line; passes shared by several shaders once.
    {
        LogCapture console(LogCapture::kCaptureConsole);
        const ShaderWarmupStats beforeAll = GetShaderWarmupStats();
        WarmupAllShaders();
        EXPECT_GT(GetShaderWarmupStats().draws, beforeAll.draws);
        EXPECT_NE(std::string::npos, console.ConsoleText().find("Shader warmup: ")) << console.ConsoleText();
        EXPECT_NE(std::string::npos, console.ConsoleText().find(" combinations ")) << console.ConsoleText();
    }

    ShutDown();
    EXPECT_EQ(nullptr, Shader::GetSharedRuntimeShader());
    EXPECT_EQ(nullptr, Shader::GetClearShader());
}

// A project in linear colour space on a device without linear rendering: the graphics start-up fails with the
// device's name in the message (the shell then exits with status 1).
class ShaderPlayerLinearBootTest : public ShaderPlayerBootTest
{
  protected:
    ShaderPlayerLinearBootTest() { m_LinearProject = true; }
};

TEST_P(ShaderPlayerLinearBootTest, LinearProjectWithoutLinearRenderingFailsGraphicsStartup)
{
    LogCapture log(LogCapture::kCaptureConsole);
    EXPECT_EQ(nullptr, Boot(true));
    const std::string expected = "PlayerInitEngineGraphics: GPU not supported; Your GPU (" +
                                 std::string(GetGraphicsCaps().rendererString.c_str()) +
                                 ") or driver doesn't support linear rendering\n";
    EXPECT_NE(std::string::npos, log.ConsoleText().find(expected)) << log.ConsoleText();
}

// The device's own answer decides (OpenGL ES 2.0 on Mesa has no sRGB writes).
TEST_P(ShaderPlayerLinearBootTest, LinearProjectStartsWhenTheDeviceRendersLinear)
{
    GfxDevice* device = Boot(false);
    EXPECT_EQ(GetGraphicsCaps().hasSRGBReadWrite, device != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, ShaderPlayerLinearBootTest,
                         ::testing::Values(kGfxThreadingModeDirect, kGfxThreadingModeThreaded));

INSTANTIATE_TEST_SUITE_P(Modes, ShaderPlayerBootTest,
                         ::testing::Values(kGfxThreadingModeDirect, kGfxThreadingModeThreaded));
} // namespace shader_boot_test
