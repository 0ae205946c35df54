#include "Tools/DataWriter/Rendering/RenderingDataWriter.h"
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/Mesh/PrimitiveMeshes.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/Shaders/ShaderSourceCompiler.h"

namespace
{
template <class T> T* MakeRenderObject()
{
    Object* object =
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return static_cast<T*>(object);
}

// The primitive quad: a unit square in the xy plane facing -z.
Mesh* MakeQuadMesh()
{
    Mesh* mesh = MakeRenderObject<Mesh>();
    BuildPrimitiveMesh(*mesh, "Quad.fbx");
    mesh->SetName("Quad");
    return mesh;
}

// A game object with a transform at a position and scale, and further components.
GameObject* MakeSceneGameObject(std::vector<Object*>& level, const char* name, const Vector3f& position,
                                const Vector3f& scale, const Quaternionf& rotation,
                                std::initializer_list<Component*> components)
{
    GameObject* gameObject = MakeRenderObject<GameObject>();
    gameObject->SetName(name);
    Transform* transform = MakeRenderObject<Transform>();
    gameObject->AppendComponentLink(transform);
    transform->SetLocalPosition(position);
    transform->SetLocalRotation(rotation);
    transform->SetLocalScale(scale);
    level.push_back(gameObject);
    level.push_back(transform);
    for (Component* component : components)
    {
        gameObject->AppendComponentLink(component);
        level.push_back(component);
    }
    return gameObject;
}

struct CompiledShaders
{
    CompiledShaderSource unlit;
    CompiledShaderSource transparent;
    CompiledShaderSource lambert;
};

Shader* MakeShaderObject(const CompiledShaderSource& source)
{
    Shader* shader = MakeRenderObject<Shader>();
    *shader->GetParsedForm() = source.parsed;
    shader->SetBlobForWriting(&source.blob);
    return shader;
}

Material* MakeColorMaterial(Shader* shader, const char* name, const float rgba[4])
{
    Material* material = MakeRenderObject<Material>();
    material->SetShader(shader);
    material->SetName(name);
    // The writer builds no shaders, so the value goes straight into the saved properties.
    material->SetSavedColor(FastPropertyName("_Color"), rgba);
    return material;
}

void AddQuad(PlayerDataSceneObjects& objects, const char* name, Mesh* mesh, Material* material, float x,
             float y, float width, float height)
{
    MeshFilter* filter = MakeRenderObject<MeshFilter>();
    filter->SetSharedMesh(mesh);
    MeshRenderer* renderer = MakeRenderObject<MeshRenderer>();
    renderer->SetMaterials({material});
    MakeSceneGameObject(objects.level, name, Vector3f(x, y, 0.0f), Vector3f(width, height, 1.0f),
                        Quaternionf(), {filter, renderer});
}

bool CompileSceneShaders(CompiledShaders& shaders, std::string& error)
{
    const std::string folder = VELMO_BUILTIN_SHADERS;
    return CompileShaderSource(folder + "/Tests/Test-Unlit.shader", shaders.unlit, &error) &&
           CompileShaderSource(folder + "/Tests/Test-Transparent.shader", shaders.transparent, &error) &&
           CompileShaderSource(folder + "/Tests/Test-Lambert.shader", shaders.lambert, &error);
}
} // namespace

bool PrepareRenderScene(PlayerDataOptions& options, std::string& error)
{
    // Compiled here to report errors before anything is written, and again when the objects are made:
    // pass tags are interned names, which need the engine started (it is not yet while options are read).
    CompiledShaders checked;
    if (!CompileSceneShaders(checked, error))
        return false;
    // The compiled forms stay with the options: the shaders made from them write their blobs later.
    auto shaders = std::make_shared<CompiledShaders>();
    auto earlier = std::move(options.addSceneObjects);
    options.addSceneObjects = [earlier = std::move(earlier), shaders](PlayerDataSceneObjects& objects)
    {
        if (earlier)
            earlier(objects);
        *shaders = CompiledShaders();
        std::string compileError;
        if (!CompileSceneShaders(*shaders, compileError))
        {
            fprintf(stderr, "%s\n", compileError.c_str());
            return;
        }
        Shader* unlit = MakeShaderObject(shaders->unlit);
        Shader* transparent = MakeShaderObject(shaders->transparent);
        Shader* lambert = MakeShaderObject(shaders->lambert);
        Mesh* quad = MakeQuadMesh();
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        const float glass[4] = {0.0f, 1.0f, 0.0f, 0.5f};
        Material* redMaterial = MakeColorMaterial(unlit, "Red", red);
        Material* litMaterial = MakeColorMaterial(lambert, "Lit", grey);
        Material* glassMaterial = MakeColorMaterial(transparent, "Glass", glass);
        glassMaterial->SetCustomRenderQueue(3000);
        for (Object* asset : std::initializer_list<Object*>{unlit, transparent, lambert, quad, redMaterial,
                                                            litMaterial, glassMaterial})
            objects.sharedAssets.push_back(asset);

        RenderSettings* settings = MakeRenderObject<RenderSettings>();
        settings->SetAmbientMode(RenderSettings::kAmbientFlat);
        settings->SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
        settings->SetAmbientIntensity(1.0f);
        objects.level.push_back(settings);

        Camera* camera = MakeRenderObject<Camera>();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.2f, 1.0f));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(6.4f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        MakeSceneGameObject(objects.level, "Main Camera", Vector3f(0.0f, 0.0f, -10.0f),
                            Vector3f(1.0f, 1.0f, 1.0f), Quaternionf(), {camera});

        Light* light = MakeRenderObject<Light>();
        light->SetLightType(Light::kDirectional);
        light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        light->SetIntensity(1.0f);
        // +z turned about y by atan2(0.6, 0.8): the light shines along (0.6, 0, 0.8).
        const Quaternionf rotation =
            AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), std::atan2(0.6f, 0.8f));
        MakeSceneGameObject(objects.level, "Directional Light", Vector3f(0.0f, 5.0f, -5.0f),
                            Vector3f(1.0f, 1.0f, 1.0f), rotation, {light});

        AddQuad(objects, "RedQuad", quad, redMaterial, -3.0f, 2.0f, 4.0f, 2.0f);
        AddQuad(objects, "LitQuad", quad, litMaterial, 3.0f, 2.0f, 4.0f, 2.0f);
        AddQuad(objects, "GlassQuad", quad, glassMaterial, 0.0f, -3.0f, 6.0f, 2.0f);
    };
    return true;
}

bool WriteRenderingSampleFile(const char* path)
{
    std::vector<Object*> objects;
    Camera* camera = MakeRenderObject<Camera>();
    camera->SetClearFlags(Camera::kClearDepthOnly);
    camera->SetCullingMask(0x00FF00FFu);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.5f, 1.0f, 0.5f));
    objects.push_back(camera);
    Light* light = MakeRenderObject<Light>();
    light->SetLightType(Light::kSpot);
    light->SetSpotAngle(40.0f);
    objects.push_back(light);
    objects.push_back(MakeRenderObject<MeshFilter>());
    MeshRenderer* renderer = MakeRenderObject<MeshRenderer>();
    renderer->SetMaterialCount(2);
    objects.push_back(renderer);
    objects.push_back(MakeRenderObject<RenderSettings>());
    GraphicsSettings* graphics = MakeRenderObject<GraphicsSettings>();
    PlatformShaderDefines defines;
    defines.shaderPlatform = 9;
    defines.tiers[1].bits = 1u << 3;
    graphics->GetShaderDefinesPerShaderCompiler().push_back(defines);
    graphics->GetTierSettings(0).renderingPath = 1;
    objects.push_back(graphics);

    SerializedWriteSession session;
    SerializedFileWriter writer(session, path, SerializedFileWriteOptions());
    int64_t localID = 1;
    for (Object* object : objects)
        writer.AddObject(*object, localID++);
    const bool written = writer.WriteToFile(path);
    for (Object* object : objects)
        Object::DeleteObject(object);
    return written;
}
