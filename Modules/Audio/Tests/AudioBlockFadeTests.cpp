// Block fades against the raised-cosine gains computed here in double precision.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Audio/Public/AudioBlockFades.h"

namespace
{
double W(int i)
{
    return 0.5 - 0.5 * std::cos(double(i) * M_PI / 64.0);
}
} // namespace

TEST(AudioBlockFades, FadesInOverAtMost64FramesAndOutIntoAnotherBuffer)
{
    EXPECT_EQ(0.0f, GetFadeTable()[0]);
    EXPECT_LT(GetFadeTable()[63], 1.0f);
    // Rows: frames in the block, the step through the table.
    struct Row
    {
        size_t frames;
        int step;
    };
    for (const Row row : {Row{100, 1}, Row{64, 1}, Row{16, 4}, Row{1, 64}})
    {
        AudioFadeState state{2, true};
        EXPECT_EQ(128u, GetFadeLength(state));
        std::vector<float> block(row.frames * 2, 0.5f);
        FadeInBlock(state, block.data(), block.size());
        EXPECT_FALSE(state.fadedOut);
        const size_t faded = std::min<size_t>(row.frames, 64);
        for (size_t k = 0; k < faded; ++k)
        {
            EXPECT_NEAR(0.5 * W(int(k) * row.step), block[2 * k], 1e-6) << row.frames << " " << k;
            EXPECT_EQ(block[2 * k], block[2 * k + 1]);
        }
        for (size_t k = faded; k < row.frames; ++k)
            EXPECT_EQ(0.5f, block[2 * k]) << "frames after the fade are unchanged";
    }
    // Fading out 100 stereo frames writes 64: frame 36 at w[63] down to frame 99 at w[0].
    AudioFadeState state{2, false};
    std::vector<float> block(200);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float(i / 2) / 100.0f;
    const std::vector<float> before = block;
    std::vector<float> out(128, -1.0f);
    FadeOutBlock(state, block.data(), block.size(), out.data());
    EXPECT_TRUE(state.fadedOut);
    EXPECT_EQ(before, block);
    for (size_t j = 0; j < 64; ++j)
        EXPECT_NEAR(double(36 + j) / 100.0 * W(63 - int(j)), out[2 * j + 1], 1e-6) << j;
    // Empty blocks and channel-less states change nothing but the flag.
    AudioFadeState none{0, false};
    std::vector<float> some(8, 1.0f);
    FadeOutBlock(none, some.data(), some.size(), out.data());
    EXPECT_TRUE(none.fadedOut);
    FadeInBlock(none, some.data(), some.size());
    EXPECT_FALSE(none.fadedOut);
    EXPECT_EQ(std::vector<float>(8, 1.0f), some);
    AudioFadeState stereo{2, true};
    FadeInBlock(stereo, some.data(), 0);
    EXPECT_FALSE(stereo.fadedOut);
}
