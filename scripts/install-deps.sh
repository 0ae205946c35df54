#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Idempotent: when everything is already installed it only asks dpkg and returns.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake ninja-build ccache mold pkg-config make python3
    # tests and benchmarks (numpy and scipy: independent references of the audio mixer tests)
    python3-numpy python3-scipy
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # libraries
    zlib1g-dev
    liblz4-dev lz4
    lzma-dev xz-utils
    liblua5.3-dev lua5.3
    libevent-dev
    libssl-dev
    libglm-dev libeigen3-dev libtbb-dev
    # the OpenGL ES back end on Mesa's EGL (surfaceless), screenshots as PNG, the GLSL reference compiler
    libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
    libpng-dev
    glslang-tools
    libfontconfig-dev fonts-dejavu-core
    # the managed object runtime's collector
    libgc-dev
    # xxHash: the scripting bridge's method-name hash, property-sheet and texture-id hashes
    libxxhash-dev
    # reference of the image resampler tests
    libstb-dev
    # textures: the ASTC decoder kit; block and reference decoders of the texture tests (DXT/BC blocks,
    # Pillow's decoders)
    libastcenc-dev
    libsquish-dev
    python3-pil
    # physics: 2D world, polygon clipping and tessellation; the 3D kit
    libbox2d-dev libpolyclipping-dev
    libglu1-mesa-dev
    libbullet-dev
    # references of the physics tests: 2D shapes (shapely), 3D penetration and overlap (FCL)
    python3-shapely
    libfcl-dev
    # reference of the navigation tests and benchmark
    librecast-dev
    # sprite outline tessellation
    libtess2-tulip-5.4
    # references of the renderer utility tests and benchmark: strip conversion, line simplification
    libmeshoptimizer-dev libboost-dev
    # the game layer: JSON reader and writer, web requests; JSON reference of its tests
    rapidjson-dev libcurl4-openssl-dev lua-cjson
    # references of the shader tests: the writer's program blobs (LZ4) and property-sheet hashes
    python3-lz4 python3-xxhash
    # audio: Ogg Vorbis, MPEG audio and tracker decoders, the Vorbis encoder of the data writer, the SDL2
    # output; the command-line coders the decoder tests compare with
    libvorbis-dev libogg-dev libmpg123-dev libopenmpt-dev libsdl2-dev
    vorbis-tools lame mpg123 openmpt123
    # game content: zip archives, bzip2 file lists, the local file index; tools of their tests
    libminizip-dev libbz2-dev libsqlite3-dev sqlite3 zip unzip
)

if [ "${VELMO_FUZZ_DEPS:-0}" = "1" ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    if [ "$status" != "installed" ]; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
