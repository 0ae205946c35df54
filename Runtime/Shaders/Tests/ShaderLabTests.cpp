// The runtime shader's logic without a device: variant choice and the render state a pass resolves.
#include <gtest/gtest.h>
#include "Runtime/Shaders/ShaderLab.h"

namespace
{
ShaderLabSubProgram* Variant(std::initializer_list<const char*> keywords)
{
    SerializedSubProgram record;
    for (const char* keyword : keywords)
        record.keywords.Enable(ShaderKeywordMap::Create(keyword));
    ShaderBuildSource source;
    source.name = "Test";
    return ShaderLabSubProgram::CreateFromSerialized(record, nullptr, source);
}

ShaderKeywordSet Keywords(std::initializer_list<const char*> keywords)
{
    ShaderKeywordSet set;
    for (const char* keyword : keywords)
        set.Enable(ShaderKeywordMap::Create(keyword));
    return set;
}

// One point per requested keyword a variant has, minus 16 per keyword it has that was not requested; the
// first of equal scores wins; failed keyword sets are skipped.
TEST(ShaderLabProgram, VariantChoiceScoresRequestedAgainstUnrequestedKeywords)
{
    ShaderLabProgram program;
    ShaderLabSubProgram* none = Variant({});
    ShaderLabSubProgram* a = Variant({"KW_A"});
    ShaderLabSubProgram* ab = Variant({"KW_A", "KW_B"});
    ShaderLabSubProgram* b = Variant({"KW_B"});
    for (ShaderLabSubProgram* v : {none, a, ab, b})
        ASSERT_NE(nullptr, v);
    program.Add(none);
    program.Add(a);
    program.Add(ab);
    program.Add(b);
    struct Case
    {
        std::initializer_list<const char*> request;
        ShaderLabSubProgram* expected;
    } cases[] = {
        {{"KW_A"}, a},    {{"KW_A", "KW_B", "KW_C"}, ab}, {{}, none}, {{"KW_B"}, b},
        {{"KW_C"}, none}, {{"KW_B", "KW_A"}, ab},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, program.FindSubProgram(Keywords(c.request)));
    // A failed keyword set is never chosen again: {A} falls back to the empty variant.
    program.AddFailedKeywords(Keywords({"KW_A"}));
    EXPECT_EQ(none, program.FindSubProgram(Keywords({"KW_A"})));
    // Seventeen requested keywords outweigh one unrequested.
    ShaderLabProgram many;
    std::vector<const char*> names;
    std::vector<std::string> storage;
    for (int i = 0; i < 18; ++i)
        storage.push_back("MANY_" + std::to_string(i));
    SerializedSubProgram wide, narrow;
    for (int i = 0; i < 18; ++i)
        wide.keywords.Enable(ShaderKeywordMap::Create(storage[i].c_str()));
    ShaderBuildSource source;
    ShaderLabSubProgram* narrowVariant = ShaderLabSubProgram::CreateFromSerialized(narrow, nullptr, source);
    ShaderLabSubProgram* wideVariant = ShaderLabSubProgram::CreateFromSerialized(wide, nullptr, source);
    many.Add(narrowVariant);
    many.Add(wideVariant);
    ShaderKeywordSet request;
    for (int i = 0; i < 17; ++i)
        request.Enable(ShaderKeywordMap::Create(storage[i].c_str()));
    EXPECT_EQ(wideVariant, many.FindSubProgram(request)); // 17 - 16 = 1 > 0
    request.Disable(ShaderKeywordMap::Create(storage[16].c_str()));
    EXPECT_EQ(narrowVariant, many.FindSubProgram(request)); // 16 - 32 < 0
}

// Channel pairs: generic attribute targets only, sources inside the eight channels; an empty record reads
// the position.
TEST(ShaderLabSubProgram, ChannelTableAndMask)
{
    SerializedSubProgram record;
    record.channels.Bind(3, 14, false);
    record.channels.Bind(4, 4, false);
    record.channels.Bind(9, 15, false); // outside the table: ignored
    ShaderBuildSource source;
    std::unique_ptr<ShaderLabSubProgram> variant(
        ShaderLabSubProgram::CreateFromSerialized(record, nullptr, source));
    ASSERT_NE(nullptr, variant);
    EXPECT_EQ(2, variant->channelAttributes[3]);
    EXPECT_EQ(-1, variant->channelAttributes[4]);
    for (int i : {0, 1, 2, 5, 6, 7})
        EXPECT_EQ(-1, variant->channelAttributes[i]);
    EXPECT_EQ((1u << 3) | (1u << 4) | (1u << 9), variant->channelMask);
    std::unique_ptr<ShaderLabSubProgram> empty(
        ShaderLabSubProgram::CreateFromSerialized(SerializedSubProgram(), nullptr, source));
    EXPECT_EQ(1u, empty->channelMask);
}

TEST(ShaderLabSubProgram, ConstantBuffersTakeBindingsAndInstancingKind)
{
    SerializedSubProgram record;
    record.AddConstantBuffer("VelmoInstancing_PerDraw", 100);
    record.AddVectorParam("_Tint", 0, 0, 0, 4);
    record.AddConstantBuffer("Other", 20);
    record.AddConstantBufferBinding("Other", 3);
    ShaderBuildSource source;
    std::vector<int32_t> used;
    std::unique_ptr<ShaderLabSubProgram> variant(
        ShaderLabSubProgram::CreateFromSerialized(record, &used, source));
    ASSERT_NE(nullptr, variant);
    ASSERT_EQ(2u, variant->parameters->constantBuffers.size());
    EXPECT_EQ(112, variant->parameters->constantBuffers[0].size);
    EXPECT_EQ(kConstantBufferUsageInstancing, variant->constantBufferUsage[0]);
    EXPECT_EQ(-1, variant->parameters->constantBuffers[0].bindIndex);
    EXPECT_EQ(32, variant->parameters->constantBuffers[1].size);
    EXPECT_EQ(3, variant->parameters->constantBuffers[1].bindIndex);
    EXPECT_EQ(0, variant->constantBufferUsage[1]);
    EXPECT_NE(used.end(), std::find(used.begin(), used.end(), FastPropertyName("_Tint").index));
}

RenderStateValue Fixed(float value)
{
    return RenderStateValue{value, -1};
}

// Out-of-range values are clamped to their ranges; a stencil reference read from a property truncates.
TEST(ShaderLabRenderState, ValuesAreClampedAndPropertiesRead)
{
    ShaderLabPassRenderState state;
    state.blend[0][0] = Fixed(12); // source factor
    state.blend[0][4] = Fixed(40); // colour operation
    state.blend[0][6] = Fixed(20); // colour mask
    state.zTest = Fixed(9);
    state.cull = Fixed(-3);
    state.depthClip = Fixed(5);
    state.offsetUnits = Fixed(2.7f);
    const FastPropertyName ref("_StencilRefProperty"), zWrite("_ZWriteProperty");
    state.stencilRef = RenderStateValue{0.0f, ref.index};
    state.zWrite = RenderStateValue{1.0f, zWrite.index};
    ShaderPropertySheet sheet(kMemShader), context(kMemShader);
    sheet.SetFloat(ref, 2.9f);
    context.SetFloat(zWrite, 0.0f);
    ResolvedRenderState resolved = ResolveRenderState(state, &sheet, &context);
    EXPECT_EQ(10, resolved.blend.targets[0].srcColor);
    EXPECT_EQ(35, resolved.blend.targets[0].colorOp);
    EXPECT_EQ(15, resolved.blend.targets[0].writeMask);
    EXPECT_EQ(8, resolved.depth.depthFunc);
    EXPECT_EQ(0, resolved.depth.depthWrite); // from the context sheet
    EXPECT_EQ(0, resolved.raster.cullMode);
    EXPECT_EQ(1, resolved.raster.depthClip);
    EXPECT_EQ(2, resolved.raster.depthBias);
    EXPECT_EQ(2, resolved.stencilRef);
    sheet.SetFloat(ref, -0.5f);
    EXPECT_EQ(0, ResolveRenderState(state, &sheet, &context).stencilRef);
    // A property found nowhere reads 0.
    EXPECT_EQ(0, ResolveRenderState(state, nullptr, nullptr).depth.depthWrite);
    EXPECT_EQ(0, ResolveRenderState(ShaderLabPassRenderState(), nullptr, nullptr).stencil.enabled);
}

// The faces' stencil operations: an unset generic operation leaves front and back their own; a set one
// is taken by the faces the cull mode does not give their own.
TEST(ShaderLabRenderState, StencilFacesFollowTheCullMode)
{
    struct Case
    {
        bool generic;
        float cull;
        uint8_t frontPass, backPass;
    } cases[] = {
        {false, 0, 2, 3}, {false, 1, 2, 3}, {false, 2, 2, 3},
        {true, 0, 1, 1},  {true, 1, 2, 1},  {true, 2, 1, 3},
    };
    for (const Case& c : cases)
    {
        ShaderLabPassRenderState state;
        state.cull = Fixed(c.cull);
        if (c.generic)
            state.stencilOps[0][1] = Fixed(1);
        state.stencilOps[1][0] = Fixed(3);
        state.stencilOps[1][1] = Fixed(2);
        state.stencilOps[2][0] = Fixed(3);
        state.stencilOps[2][1] = Fixed(3);
        state.stencilOps[2][2] = Fixed(9); // clamped to 7
        const ResolvedRenderState resolved = ResolveRenderState(state, nullptr, nullptr);
        EXPECT_EQ(1, resolved.stencil.enabled);
        EXPECT_EQ(c.frontPass, resolved.stencil.frontPass) << c.generic << " " << c.cull;
        EXPECT_EQ(c.backPass, resolved.stencil.backPass) << c.generic << " " << c.cull;
        if (c.backPass == 3)
        {
            EXPECT_EQ(7, resolved.stencil.backFail);
        }
    }
}
} // namespace
