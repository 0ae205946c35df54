// The built-in resources: a writer-made default resources file, registered by name and class and
// resolved to objects when a lookup first dereferences them; the lookups' matching and messages, the
// quiet lookup, the gate before registration, unloading one row and all rows.
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/PlaceholderClasses/Font.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Resources/ResourceMessages.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Resources/BuiltinResourceTable.h"
#include "Runtime/Resources/DefaultResourcesManager.h"
#include "Runtime/Resources/Tests/ResourceTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/DataWriter/Mesh/PrimitiveMeshes.h"

namespace
{
const char kNotLoaded[] = "could not be loaded from the resource file!";

class DefaultResourcesTest : public PlayerDataTest
{
  protected:
    void SetUp() override
    {
        PlayerDataTest::SetUp();
        WriteDefaultResources();
    }
    void TearDown() override
    {
        resources.UnloadAllResources();
        PlayerDataTest::TearDown();
    }

    DefaultResourcesManager resources;
};

TEST(BuiltinResourceTableTest, EveryRowHasAUniqueIdAndAClassThatCanBeCreated)
{
    std::set<int64_t> ids;
    for (const BuiltinResourceRow& row : kBuiltinResourceRows)
    {
        EXPECT_TRUE(ids.insert(row.localFileID).second) << row.localFileID;
        const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByClassID(row.classID);
        ASSERT_NE(nullptr, type) << row.name;
        EXPECT_NE(nullptr, type->factory) << row.name << " " << type->className;
    }
}

TEST(BuiltinResourceTableTest, TheProcessInstanceExistsAndIsNotRegisteredByTheTests)
{
    ASSERT_NE(nullptr, GetDefaultResourcesManager());
    EXPECT_FALSE(GetDefaultResourcesManager()->IsRegistered());
}

TEST_F(DefaultResourcesTest, RegistrationBindsIdsWithoutOpeningTheFile)
{
    resources.InitializeResources();
    EXPECT_TRUE(resources.IsRegistered());
    EXPECT_STREQ("Library/velmo default resources", resources.GetPath().c_str());
    ASSERT_EQ(kBuiltinResourceRowCount, resources.GetEntries().size());
    EXPECT_EQ(nullptr, m_Manager.FindSerializedFile("Library/velmo default resources"));

    const int id = resources.GetResourceInstanceID(TypeOf<Shader>(), "Internal-ErrorShader.shader");
    EXPECT_GT(id, 0);
    EXPECT_EQ(nullptr, FindLiveObject(id));
    // The same (path, local id) as anyone else asking the persistent manager.
    EXPECT_EQ(id, m_Manager.InstanceIDForFileObject("library/VELMO DEFAULT RESOURCES", 17));
}

TEST_F(DefaultResourcesTest, TableIsSortedByNameBytesThenClassID)
{
    resources.InitializeResources();
    const auto& entries = resources.GetEntries();
    for (size_t i = 1; i < entries.size(); ++i)
    {
        const int byName = strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(byName < 0 || (byName == 0 &&
                                   entries[i - 1].type->persistentTypeID < entries[i].type->persistentTypeID))
            << entries[i - 1].name << " / " << entries[i].name;
    }
    // Upper-case letters sort before lower-case ones ("VR/..." before "icosahedron.fbx").
    EXPECT_STREQ("pyramid.fbx", entries.back().name);
}

struct LookupCase
{
    int32_t classID;
    const char* name;
    int64_t localFileID; // 0: no object is found
};

const LookupCase kLookups[] = {
    {kClassIDShader, "Internal-ErrorShader.shader", 17},
    {kClassIDShader, "Font.shader", 10101},
    {kClassIDMaterial, "Arial.ttf", 10100},
    {kClassIDFont, "Arial.ttf", 10102},
    {kClassIDTexture2D, "Arial.ttf", 10103},
    {kClassIDSprite, "VelmoSplash-cube.png", 10404},
    {kClassIDTexture2D, "VelmoSplash-cube.png", 10403},
    {kClassIDMonoBehaviour, "GameSkin/GameSkin.guiskin", 11000},
    {kClassIDTexture2D, "GameSkin/slidert humb hover.png", 11012},
    {kClassIDTexture2D, "GameSkin/textfield hover.png", 11026},
    {kClassIDMonoScript, "TemplateAsset", 11994},
    {kClassIDMonoScript, "TileBase", 13313},
    {kClassIDComputeShader, "internalskinning.compute", 17000},
    {kClassIDMesh, "pyramid.fbx", 10213},
    // A row of another class.
    {kClassIDShader, "Arial.ttf", 0},
    // Names are matched with their letter case.
    {kClassIDFont, "arial.ttf", 0},
    // The base class of the stored class does not match.
    {kClassIDTexture, "Soft.psd", 0},
    // Nor does a class derived from it.
    {kClassIDCubemap, "Soft.psd", 0},
    {kClassIDTexture2D, "No Such Texture.png", 0},
    {kClassIDTexture2D, "", 0},
};

TEST_F(DefaultResourcesTest, LookupsMatchNameAndClassExactlyAndLogWhenNothingIsFound)
{
    resources.InitializeResources();
    for (const LookupCase& row : kLookups)
    {
        SCOPED_TRACE(row.name);
        LogCapture capture(LogCapture::kCaptureConsole);
        Object* object = resources.GetResource(row.classID, row.name);
        if (row.localFileID != 0)
        {
            ASSERT_NE(nullptr, object);
            EXPECT_EQ(row.classID, object->GetClassID());
            EXPECT_EQ(object->GetInstanceID(),
                      m_Manager.InstanceIDForFileObject("Library/velmo default resources", row.localFileID));
            // A built shader answers the name of its source; the row's name is its object name.
            if (row.classID == kClassIDShader)
            {
                EXPECT_STREQ(row.name, static_cast<Shader*>(object)->NamedObject::GetName());
            }
            else if (row.classID != kClassIDMonoBehaviour)
            {
                EXPECT_STREQ(row.name, object->GetName());
            }
            EXPECT_EQ(0u, capture.Size()) << capture.Messages();
        }
        else
        {
            EXPECT_EQ(nullptr, object);
            ASSERT_EQ(1u, capture.Size()) << capture.Messages();
            const std::string expected = std::string("The resource ") + row.name + " " + kNotLoaded;
            EXPECT_EQ(expected, capture.Records()[0].message);
            EXPECT_EQ(kLogModeError, capture.Records()[0].mode);
        }
    }
}

TEST_F(DefaultResourcesTest, QuietLookupFindsTheSameObjectsAndNeverLogs)
{
    resources.InitializeResources();
    LogCapture capture(LogCapture::kCaptureConsole);
    for (const LookupCase& row : kLookups)
    {
        Object* object = resources.GetResourceQuiet(row.classID, row.name);
        EXPECT_EQ(row.localFileID != 0, object != nullptr) << row.name;
        if (object != nullptr)
        {
            EXPECT_EQ(object, resources.GetResource(row.classID, row.name)) << row.name;
        }
    }
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
}

TEST_F(DefaultResourcesTest, OneNameGivesADifferentObjectPerClass)
{
    resources.InitializeResources();
    TextRendering::Font* font = resources.GetResource<TextRendering::Font>("Arial.ttf");
    Texture2D* texture = resources.GetResource<Texture2D>("Arial.ttf");
    Object* material = resources.GetResource(kClassIDMaterial, "Arial.ttf");
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, texture);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(3u, (std::set<Object*>{static_cast<Object*>(font), texture, material}.size()));
}

TEST_F(DefaultResourcesTest, BeforeRegistrationOnlySoftPsdGetsPastTheGateAndIsReported)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ(nullptr, resources.GetResource<Shader>("Internal-ErrorShader.shader"));
    EXPECT_EQ(nullptr, resources.GetResourceQuiet<Shader>("Internal-ErrorShader.shader"));
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();

    EXPECT_EQ(nullptr, resources.GetResource<Texture2D>("Soft.psd"));
    EXPECT_EQ(1, capture.Count("The resource Soft.psd could not be loaded from the resource file!"));
    EXPECT_EQ(nullptr, resources.GetResourceQuiet<Texture2D>("Soft.psd"));
    EXPECT_EQ(1u, capture.Size());
}

TEST_F(DefaultResourcesTest, UnloadedRowIsReadAgainUnderTheSameId)
{
    resources.InitializeResources();
    Shader* shader = resources.GetResource<Shader>("Internal-Colored.shader");
    ASSERT_NE(nullptr, shader);
    const int id = shader->GetInstanceID();

    resources.UnloadResource(TypeOf<Shader>(), "Internal-Colored.shader");
    EXPECT_EQ(nullptr, FindLiveObject(id));
    // Rows that are missing or not loaded change nothing.
    resources.UnloadResource(TypeOf<Shader>(), "Internal-Colored.shader");
    resources.UnloadResource(TypeOf<Shader>(), "No Such.shader");

    Shader* again = resources.GetResource<Shader>("Internal-Colored.shader");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(id, again->GetInstanceID());
    EXPECT_STREQ("Internal-Colored.shader", again->NamedObject::GetName());
    EXPECT_STREQ("Hidden/Internal-Colored", again->GetName());
}

TEST_F(DefaultResourcesTest, UnloadingAllEmptiesTheTableAndLaterLookupsReport)
{
    resources.InitializeResources();
    Object* mesh = resources.GetResource(kClassIDMesh, "Cube.fbx");
    ASSERT_NE(nullptr, mesh);
    const int meshID = mesh->GetInstanceID();

    resources.UnloadAllResources();
    EXPECT_EQ(nullptr, FindLiveObject(meshID));
    EXPECT_TRUE(resources.GetEntries().empty());
    EXPECT_TRUE(resources.IsRegistered());
    // The deleted object's id is forgotten: it no longer names its place in the file.
    EXPECT_NE(meshID, m_Manager.InstanceIDForFileObject("Library/velmo default resources", 10202));

    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ(nullptr, resources.GetResource(kClassIDMesh, "Cube.fbx"));
    EXPECT_EQ(1, capture.Count(kNotLoaded));
}

// The default resources' primitive meshes load by name with the geometry the writer generated for them:
// the same submesh ranges and the same bounds.
TEST_F(DefaultResourcesTest, PrimitiveMeshesLoadByNameWithTheirGeometry)
{
    resources.InitializeResources();
    for (int i = 0; i < kPrimitiveMeshCount; ++i)
    {
        const char* name = kPrimitiveMeshNames[i];
        SCOPED_TRACE(name);
        Mesh* loaded = dynamic_cast<Mesh*>(resources.GetResource(kClassIDMesh, name));
        ASSERT_NE(nullptr, loaded);
        Mesh* generated = static_cast<Mesh*>(Object::CreateObjectOfType(
            TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(BuildPrimitiveMesh(*generated, name));
        EXPECT_STREQ(name, loaded->GetName());
        // The loaded mesh let its CPU copy go after the upload (it is not readable); its submeshes keep
        // their ranges.
        ASSERT_EQ(generated->GetSubMeshCount(), loaded->GetSubMeshCount());
        for (uint32_t m = 0; m < loaded->GetSubMeshCount(); ++m)
        {
            EXPECT_EQ(generated->GetSubMesh(m).indexCount, loaded->GetSubMesh(m).indexCount) << m;
            EXPECT_EQ(generated->GetSubMesh(m).vertexCount, loaded->GetSubMesh(m).vertexCount) << m;
            EXPECT_GT(loaded->GetSubMesh(m).indexCount, 0u) << m;
        }
        const AABB& want = generated->GetBounds();
        const AABB& got = loaded->GetBounds();
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(want.GetCenter()[k], got.GetCenter()[k]) << k;
            EXPECT_FLOAT_EQ(want.GetExtent()[k], got.GetExtent()[k]) << k;
        }
        Object::DeleteObject(generated);
    }
}

class DefaultResourcesPathsTest : public PlayerDataTest
{
};

TEST_F(DefaultResourcesPathsTest, TheExtraBuiltinResourcesOpenFromTheDataFolder)
{
    // The fixture made start-up's remaps; the default resources path is covered by every lookup above.
    std::filesystem::create_directory(Path("Resources"));
    Shader* shader = NewEngineObject<Shader>();
    shader->SetName("Extra.shader");
    WriteFile("Resources/velmo_builtin_extra", "Resources/velmo_builtin_extra", {{shader, 5}});
    Object::DeleteObject(shader);

    Object* loaded = Load("resources/VELMO_BUILTIN_EXTRA", 5);
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("Extra.shader", loaded->GetName());
}

TEST_F(DefaultResourcesTest, ARowWhoseObjectIsNotInTheFileIsReported)
{
    resources.InitializeResources();
    // Sorts after every row, so the table stays ordered.
    resources.RegisterResource(999999, "~Ghost.shader", TypeOf<Shader>());
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ(nullptr, resources.GetResource<Shader>("~Ghost.shader"));
    EXPECT_EQ(1, capture.Count("The resource ~Ghost.shader could not be loaded from the resource file!"));
    EXPECT_NE(nullptr, resources.GetResource<Shader>("Internal-Clear.shader"));
}

class DefaultResourcesOfWrongClassTest : public PlayerDataTest
{
};

TEST_F(DefaultResourcesOfWrongClassTest, AnObjectOfAnUnrelatedClassIsReported)
{
    // A broken file: the error shader's place holds a material.
    Object* material = NewEngineObject<Material>();
    material->SetName("Internal-ErrorShader.shader");
    WriteFile(kDefaultResourcesPath, kDefaultResourcesFileName, {{material, 17}});
    Object::DeleteObject(material);

    DefaultResourcesManager resources;
    resources.InitializeResources();
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ(nullptr, resources.GetResource<Shader>("Internal-ErrorShader.shader"));
    EXPECT_EQ(1, capture.Count(
                     "The resource Internal-ErrorShader.shader could not be loaded from the resource file!"));
    EXPECT_EQ(nullptr, resources.GetResourceQuiet<Shader>("Internal-ErrorShader.shader"));
    EXPECT_EQ(1, capture.Count("Internal-ErrorShader.shader could not be loaded"));
    resources.UnloadAllResources();
}
} // namespace
