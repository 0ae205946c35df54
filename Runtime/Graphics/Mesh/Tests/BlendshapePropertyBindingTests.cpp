#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

namespace
{
// The renderer stand-in is the mesh object itself; its weight array grows only when written.
std::vector<float> gWeights;

class BlendshapeBindingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Mesh = CreateTestMesh();
        BlendShapeData shapes;
        for (const char* name : {"A", "B", "Smile"})
        {
            MeshBlendShapeChannel channel;
            channel.name = name;
            channel.nameHash =
                static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(name), uInt(strlen(name))));
            channel.frameIndex = static_cast<int32_t>(shapes.channels.size());
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
            shapes.shapes.push_back(MeshBlendShape());
            shapes.fullWeights.push_back(100);
        }
        m_Mesh->SetBlendShapeData(shapes);
        BlendshapeRendererServices services;
        services.isRenderer = [](Object* o) { return o->Is<Mesh>(); };
        services.getMesh = [](Object* o) { return static_cast<Mesh*>(o); };
        services.getWeight = [](Object*, int i)
        { return i >= 0 && size_t(i) < gWeights.size() ? gWeights[i] : 0.0f; };
        services.setWeight = [](Object*, int i, float v)
        {
            if (gWeights.size() <= size_t(i))
                gWeights.resize(i + 1);
            gWeights[i] = v;
        };
        SetBlendshapeRendererServices(services);
        gWeights.clear();
    }
    void TearDown() override
    {
        SetBlendshapeRendererServices(BlendshapeRendererServices());
        DestroyTestMesh(m_Mesh);
    }
    Mesh* m_Mesh = nullptr;
    BlendshapePropertyBinding m_Binding;
};

TEST_F(BlendshapeBindingTest, ParseBindReadWrite)
{
    CurveBinding curve;
    EXPECT_TRUE(m_Binding.ResolveAttribute(core::string("blendShape.Smile"), false, curve));
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>("Smile"), 5), curve.attribute);
    CurveBinding other;
    EXPECT_FALSE(m_Binding.ResolveAttribute(core::string("BlendShape.Smile"), false, other));
    EXPECT_FALSE(m_Binding.ResolveAttribute(core::string("blendShape.Smile"), true, other));
    EXPECT_TRUE(m_Binding.ResolveAttribute(core::string("blendShape."), false, other));
    EXPECT_EQ(0u, other.attribute);

    BoundProperty bound;
    bound.targetObject = m_Mesh;
    EXPECT_NE(nullptr, m_Binding.BindToTarget(m_Mesh, curve, bound));
    EXPECT_EQ(2u, bound.GetBoundIndex());
    EXPECT_EQ(0.0f, m_Binding.GetFloatValue(bound)); // the renderer's weights have not grown yet
    m_Binding.SetFloatValue(bound, 42.0f);
    EXPECT_EQ(42.0f, m_Binding.GetFloatValue(bound));
    EXPECT_EQ("m_BlendShapeWeights.Array.data[2]",
              std::string(m_Binding.BoundPropertyToPropertyPath(bound).c_str()));

    CurveBinding missing;
    m_Binding.ResolveAttribute(core::string("blendShape.Frown"), false, missing);
    EXPECT_EQ(nullptr, m_Binding.BindToTarget(m_Mesh, missing, bound));
}

TEST_F(BlendshapeBindingTest, PropertyPaths)
{
    struct Case
    {
        const char* path;
        const char* attribute;
    };
    const Case cases[] = {
        {"m_BlendShapeWeights.Array.data[2]", "blendShape.Smile"},
        {"m_BlendShapeWeights.Array.data[0]", "blendShape.A"},
        {"m_BlendShapeWeights.Array.data[3]", ""},
        {"m_BlendShapeWeights.Array.data[-1]", "blendShape."},
        {"m_Materials.Array.data[0]", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.attribute),
                  std::string(m_Binding.PropertyPathToAttribute(m_Mesh, c.path).c_str()))
            << c.path;
    EXPECT_EQ(
        "",
        std::string(m_Binding.PropertyPathToAttribute(nullptr, "m_BlendShapeWeights.Array.data[0]").c_str()));
    // Without the animation module no binding is created.
    RegisterBlendshapeBinding();
    EXPECT_EQ(nullptr, GetBlendshapeBinding());
}
} // namespace
