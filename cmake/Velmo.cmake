# Project-wide compiler settings and the helpers that every area's CMakeLists.txt uses.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# Optimised with light debug info; asserts of our own stay in (no NDEBUG).
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1")
if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

find_program(VELMO_CCACHE ccache)
if(VELMO_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${VELMO_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VELMO_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter -fno-strict-aliasing)

# No implicit fused multiply-add: math that wants fusion writes std::fma explicitly.
add_compile_options(-ffp-contract=off)

# 16-byte compare-and-swap (cmpxchg16b) for the lock-free containers.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_compile_options(-mcx16)
    # Explicit std::fma becomes one instruction when the build machine has FMA.
    include(CheckCXXSourceRuns)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_runs("int main() { return __builtin_cpu_supports(\"fma\") ? 0 : 1; }" VELMO_HOST_HAS_FMA)
    unset(CMAKE_REQUIRED_QUIET)
    if(VELMO_HOST_HAS_FMA)
        add_compile_options(-mfma)
    endif()
endif()

if(VELMO_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(VELMO_SANITIZER=1 VELMO_ASAN=1)
elseif(VELMO_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_compile_definitions(VELMO_SANITIZER=1 VELMO_TSAN=1)
elseif(NOT VELMO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VELMO_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(VELMO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VELMO_FUZZ needs clang (make fuzz sets it)")
    endif()
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(VELMO_SANITIZER=1 VELMO_ASAN=1 VELMO_FUZZING=1)
endif()

# Collects the .cpp/.c files directly inside each listed directory (relative to the calling CMakeLists).
function(velmo_glob_sources out)
    set(result "")
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
             ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(velmo_jumbo target)
    if(VELMO_JUMBO)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
endfunction()

# velmo_add_library(<name> DIRS <dir>... [SOURCES <file>...] [DEPS <lib>...] [PRIVATE_DEPS <lib>...])
# A static library from every source directly inside the listed directories.
function(velmo_add_library name)
    cmake_parse_arguments(A "NO_JUMBO" "" "DIRS;SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    velmo_glob_sources(srcs ${A_DIRS})
    list(APPEND srcs ${A_SOURCES})
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${VELMO_ROOT} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    if(NOT A_NO_JUMBO)
        velmo_jumbo(${name})
    endif()
endfunction()

# velmo_add_tests(<name> DIRS <dir>... [SOURCES ...] [DEPS ...] [MAIN <file>|NONE])
# One GoogleTest binary for an area: every .cpp inside <dir>/Tests of each listed directory.
# MAIN defaults to the engine's test main, which brings up the memory manager and logging first.
function(velmo_add_tests name)
    cmake_parse_arguments(A "" "MAIN" "DIRS;SOURCES;DEPS" ${ARGN})
    set(test_dirs "")
    foreach(dir ${A_DIRS})
        list(APPEND test_dirs ${dir}/Tests)
    endforeach()
    velmo_glob_sources(srcs ${test_dirs})
    list(APPEND srcs ${A_SOURCES})
    if(NOT A_MAIN)
        set(deps ${A_DEPS} velmo_testmain)
    elseif(A_MAIN STREQUAL "NONE")
        set(deps ${A_DEPS})
    else()
        list(APPEND srcs ${A_MAIN})
        set(deps ${A_DEPS})
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${deps} GTest::gtest GTest::gmock Threads::Threads)
    target_include_directories(${name} PRIVATE ${VELMO_ROOT} ${CMAKE_BINARY_DIR}/generated)
    velmo_jumbo(${name})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES TIMEOUT 600 ENVIRONMENT "VELMO_SOURCE_DIR=${VELMO_ROOT};VELMO_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# velmo_add_benchmark(<name> SOURCES <file>... [DEPS ...])
# A Google Benchmark program from sources under Benchmarks/ (relative names are looked up there),
# registered by the area it measures. Built by every build, never run by the tests.
function(velmo_add_benchmark name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    set(srcs "")
    foreach(src ${A_SOURCES})
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${VELMO_ROOT}/Benchmarks)
        list(APPEND srcs ${abs})
    endforeach()
    # The shared main is compiled once for every benchmark program.
    if(NOT TARGET velmo_benchmark_main)
        add_library(velmo_benchmark_main STATIC ${VELMO_ROOT}/Benchmarks/Common/BenchmarkMain.cpp
                                                ${VELMO_ROOT}/Benchmarks/Common/BenchmarkRatioTable.cpp)
        target_include_directories(velmo_benchmark_main PRIVATE ${VELMO_ROOT})
        target_link_libraries(velmo_benchmark_main PUBLIC benchmark::benchmark Threads::Threads)
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_DEPS} velmo_benchmark_main)
    target_include_directories(${name} PRIVATE ${VELMO_ROOT} ${CMAKE_BINARY_DIR}/generated)
endfunction()

# velmo_add_fuzzer(<name> SOURCE <file> CORPUS <dir> [DEPS ...])
# <file> defines LLVMFuzzerTestOneInput. In the ordinary build it is linked with a replay driver and a
# test replays every file of the committed corpus; with VELMO_FUZZ it becomes a libFuzzer program.
set_property(GLOBAL PROPERTY VELMO_FUZZERS "")
function(velmo_add_fuzzer name)
    cmake_parse_arguments(A "" "SOURCE;CORPUS" "DEPS" ${ARGN})
    get_filename_component(corpus ${A_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(VELMO_FUZZ)
        add_executable(fuzz_${name} ${A_SOURCE})
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    else()
        # The replay driver is compiled once for every fuzz entry point.
        if(NOT TARGET velmo_fuzz_replay_main)
            add_library(velmo_fuzz_replay_main STATIC ${VELMO_ROOT}/Runtime/Testing/FuzzReplayMain.cpp)
        endif()
        add_executable(fuzz_${name} ${A_SOURCE})
        target_link_libraries(fuzz_${name} PRIVATE velmo_fuzz_replay_main)
        add_test(NAME fuzz_replay.${name} COMMAND fuzz_${name} ${corpus})
        set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 600)
    endif()
    target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS} Threads::Threads)
    target_include_directories(fuzz_${name} PRIVATE ${VELMO_ROOT} ${CMAKE_BINARY_DIR}/generated)
    set_property(GLOBAL APPEND PROPERTY VELMO_FUZZERS "${name}|${corpus}")
endfunction()

# Writes build/run-fuzzers.sh and the velmo_fuzzers target; called once at the end of the top level.
function(velmo_finish_fuzzers)
    get_property(fuzzers GLOBAL PROPERTY VELMO_FUZZERS)
    set(script "#!/bin/sh\n# generated by cmake/Velmo.cmake; do not edit\nset -e\n")
    set(targets "")
    foreach(entry ${fuzzers})
        string(REPLACE "|" ";" parts ${entry})
        list(GET parts 0 fname)
        list(GET parts 1 fcorpus)
        list(APPEND targets fuzz_${fname})
        string(APPEND script "echo \"== fuzz ${fname}\"\n")
        string(APPEND script "mkdir -p ${CMAKE_BINARY_DIR}/fuzz-corpus/${fname}\n")
        string(APPEND script "${CMAKE_BINARY_DIR}/bin/fuzz_${fname} -max_total_time=\${FUZZ_SECONDS:-60} "
                             "-artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-crash-${fname}- "
                             "${CMAKE_BINARY_DIR}/fuzz-corpus/${fname} ${fcorpus}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/run-fuzzers.sh ${script})
    file(CHMOD ${CMAKE_BINARY_DIR}/run-fuzzers.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    add_custom_target(velmo_fuzzers)
    if(targets)
        add_dependencies(velmo_fuzzers ${targets})
    endif()
endfunction()
