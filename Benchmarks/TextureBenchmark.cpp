// Software texture decoding against references in the same run.
// ETC2Decode: our ETC2 RGBA decoder on a 1024x1024 level (ours) against Mesa decoding the same blocks in
// glCompressedTexImage2D on an OpenGL ES 3 context of the surfaceless EGL display (reference), goal 1.2.
// Before timing, our pixels are compared with Mesa's read-back of the same blocks (a desktop GL context on
// the same display, glGetTexImage); a mismatch aborts the run.
// ASTCDecode: DecompressASTCImage (ours) against a raw astcenc_decompress_image on a context made once
// (reference), 4x4 and 8x8 blocks of a 1024x1024 image, goal 1.1.
#include <benchmark/benchmark.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <astcenc.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Runtime/Graphics/Decoders/ASTCDecoder.h"
#include "Runtime/Graphics/Decoders/TextureDecompression.h"

namespace
{
constexpr int kSize = 1024;

// GL entry points by address (the process links EGL only, so GL ES and desktop GL do not clash).
using GenTexturesFn = void (*)(int, unsigned*);
using BindTextureFn = void (*)(unsigned, unsigned);
using CompressedTexImage2DFn = void (*)(unsigned, int, unsigned, int, int, int, int, const void*);
using GetTexImageFn = void (*)(unsigned, int, unsigned, unsigned, void*);
using PixelStoreiFn = void (*)(unsigned, int);
using FinishFn = void (*)();
using DeleteTexturesFn = void (*)(int, const unsigned*);
constexpr unsigned kTexture2D = 0x0DE1, kRGBA8ETC2EAC = 0x9278, kRGBA = 0x1908, kUnsignedByte = 0x1401,
                   kPackAlignment = 0x0D05;

struct GlContexts
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext es = EGL_NO_CONTEXT;
    EGLContext desktop = EGL_NO_CONTEXT;
};

EGLContext MakeContext(EGLDisplay display, EGLenum api, EGLint renderable, EGLint major, EGLint minor)
{
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                       EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0 || !eglBindAPI(api))
        return EGL_NO_CONTEXT;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor,
                                        EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
}

GlContexts& Contexts()
{
    static GlContexts contexts = []
    {
        GlContexts made;
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLint major = 0, minor = 0;
        made.display = getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                  : EGL_NO_DISPLAY;
        if (made.display == EGL_NO_DISPLAY || !eglInitialize(made.display, &major, &minor))
            std::abort();
        made.es = MakeContext(made.display, EGL_OPENGL_ES_API, EGL_OPENGL_ES3_BIT, 3, 0);
        made.desktop = MakeContext(made.display, EGL_OPENGL_API, EGL_OPENGL_BIT, 4, 5);
        if (made.es == EGL_NO_CONTEXT)
            std::abort();
        return made;
    }();
    return contexts;
}

template <typename F> F Gl(const char* name)
{
    F f = reinterpret_cast<F>(eglGetProcAddress(name));
    if (f == nullptr)
        std::abort();
    return f;
}

const std::vector<uint8_t>& ETC2Blocks()
{
    // Random blocks exercise every mode; the same blocks go to Mesa.
    static const std::vector<uint8_t> blocks = []
    {
        std::vector<uint8_t> b(size_t(kSize / 4) * (kSize / 4) * 16);
        std::mt19937 rng(2024);
        for (uint8_t& v : b)
            v = static_cast<uint8_t>(rng());
        return b;
    }();
    return blocks;
}

// Our decoding against Mesa's read-back of the same blocks, once.
void VerifyAgainstMesa()
{
    static bool verified = []
    {
        GlContexts& gl = Contexts();
        if (gl.desktop == EGL_NO_CONTEXT ||
            !eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.desktop))
        {
            std::fprintf(stderr, "bench_textures: no desktop GL context, Mesa read-back check skipped\n");
            return true;
        }
        unsigned texture = 0;
        Gl<GenTexturesFn>("glGenTextures")(1, &texture);
        Gl<BindTextureFn>("glBindTexture")(kTexture2D, texture);
        const std::vector<uint8_t>& blocks = ETC2Blocks();
        Gl<CompressedTexImage2DFn>("glCompressedTexImage2D")(kTexture2D, 0, kRGBA8ETC2EAC, kSize, kSize, 0,
                                                             int(blocks.size()), blocks.data());
        std::vector<uint8_t> mesa(size_t(kSize) * kSize * 4), ours(mesa.size());
        Gl<PixelStoreiFn>("glPixelStorei")(kPackAlignment, 1);
        Gl<GetTexImageFn>("glGetTexImage")(kTexture2D, 0, kRGBA, kUnsignedByte, mesa.data());
        Gl<DeleteTexturesFn>("glDeleteTextures")(1, &texture);
        DecompressTextureImage(kTexFormatETC2_RGBA, kTexFormatRGBA32, kSize, kSize, blocks.data(), kSize,
                               kSize, ours.data());
        if (mesa != ours)
        {
            std::fprintf(stderr, "bench_textures: our ETC2 decoding differs from Mesa's\n");
            std::abort();
        }
        return true;
    }();
    (void)verified;
}

void ETC2Decode_Ours(benchmark::State& state)
{
    VerifyAgainstMesa();
    const std::vector<uint8_t>& blocks = ETC2Blocks();
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        DecompressTextureImage(kTexFormatETC2_RGBA, kTexFormatRGBA32, kSize, kSize, blocks.data(), kSize,
                               kSize, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(ETC2Decode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void ETC2Decode_Ref(benchmark::State& state)
{
    VerifyAgainstMesa();
    GlContexts& gl = Contexts();
    if (!eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.es))
        std::abort();
    auto genTextures = Gl<GenTexturesFn>("glGenTextures");
    auto bindTexture = Gl<BindTextureFn>("glBindTexture");
    auto compressed = Gl<CompressedTexImage2DFn>("glCompressedTexImage2D");
    auto finish = Gl<FinishFn>("glFinish");
    auto deleteTextures = Gl<DeleteTexturesFn>("glDeleteTextures");
    const std::vector<uint8_t>& blocks = ETC2Blocks();
    unsigned texture = 0;
    genTextures(1, &texture);
    bindTexture(kTexture2D, texture);
    for (auto _ : state)
    {
        compressed(kTexture2D, 0, kRGBA8ETC2EAC, kSize, kSize, 0, int(blocks.size()), blocks.data());
        finish();
    }
    deleteTextures(1, &texture);
}
BENCHMARK(ETC2Decode_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
VELMO_BENCHMARK_GOAL("ETC2Decode", 1.2);

// ASTC blocks of a random image compressed by the kit, per block edge.
const std::vector<uint8_t>& ASTCBlocks(int edge)
{
    static std::vector<uint8_t> cache[13];
    std::vector<uint8_t>& blocks = cache[edge];
    if (blocks.empty())
    {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        std::mt19937 rng(edge);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            // Smooth gradients with noise: representative of texture content, fast to compress.
            const uint32_t x = uint32_t(i / 4) % kSize, y = uint32_t(i / 4) / kSize, n = rng() & 15;
            pixels[i] = uint8_t(x / 4 + n), pixels[i + 1] = uint8_t(y / 4 + n),
            pixels[i + 2] = uint8_t((x + y) / 8);
            pixels[i + 3] = 255;
        }
        astcenc_config config;
        astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FASTEST, 0, &config);
        astcenc_context* context = nullptr;
        astcenc_context_alloc(&config, 1, &context);
        void* slices[1] = {pixels.data()};
        astcenc_image image{kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
        const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        blocks.resize(size_t((kSize + edge - 1) / edge) * ((kSize + edge - 1) / edge) * 16);
        astcenc_compress_image(context, &image, &swizzle, blocks.data(), blocks.size(), 0);
        astcenc_context_free(context);
    }
    return blocks;
}

void ASTCDecode_Ours(benchmark::State& state)
{
    const int edge = int(state.range(0));
    const std::vector<uint8_t>& blocks = ASTCBlocks(edge);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        DecompressASTCImage(blocks.data(), kSize, kSize, kSize, kSize, out.data(), edge, edge);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(ASTCDecode_Ours)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void ASTCDecode_Ref(benchmark::State& state)
{
    const int edge = int(state.range(0));
    const std::vector<uint8_t>& blocks = ASTCBlocks(edge);
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY,
                        &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    void* slices[1] = {out.data()};
    astcenc_image image{kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    for (auto _ : state)
    {
        astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &swizzle, 0);
        benchmark::DoNotOptimize(out.data());
    }
    astcenc_context_free(context);
}
BENCHMARK(ASTCDecode_Ref)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("ASTCDecode", 1.1);
} // namespace
