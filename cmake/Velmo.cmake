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
    # Units that use a precompiled header are cached only with these sloppiness settings.
    set(velmo_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${VELMO_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${velmo_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${velmo_launcher})
endif()

# The fastest linker that is installed (scripts/install-deps.sh brings mold).
include(CheckLinkerFlag)
foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" VELMO_HAS_LINKER_${linker})
    if(VELMO_HAS_LINKER_${linker})
        add_link_options(-fuse-ld=${linker})
        break()
    endif()
endforeach()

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
    # A finding of undefined behaviour stops the run at once, so it leaves a crash file like any other.
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(VELMO_SANITIZER=1 VELMO_ASAN=1 VELMO_FUZZING=1)
endif()

# The calling folder and each folder directly inside it, except Tests and Fuzz, sorted: the source folders
# of a module whose library takes every subfolder.
function(velmo_module_dirs out)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    set(dirs .)
    foreach(child IN LISTS children)
        get_filename_component(name ${child} NAME)
        if(IS_DIRECTORY ${child} AND NOT name STREQUAL "Tests" AND NOT name STREQUAL "Fuzz")
            list(APPEND dirs ${name})
        endif()
    endforeach()
    list(SORT dirs)
    set(${out} ${dirs} PARENT_SCOPE)
endfunction()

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

# Precompiled headers: with VELMO_PCH the headers that most units include are parsed once per build instead
# of once per compiled unit. There are three, each built by a target of its own whose users reuse it
# (REUSE_FROM) and so share its compile flags: ENGINE for the engine's libraries, tools and fuzz entry points
# (the standard headers and velmo_core's most included headers), BENCHMARK for the benchmark programs (adds
# Google Benchmark) and TEST for every test binary (GoogleTest and the standard headers only: the engine's
# headers in it made the test units no faster). An area that stands apart from the engine sets
# VELMO_AREA_PCH to OFF in its CMakeLists.txt: its libraries, benchmarks and fuzz entry points get no
# precompiled header of engine headers.
# A build that checks that every file includes what it uses turns them off (-DVELMO_PCH=OFF -DVELMO_JUMBO=OFF).
option(VELMO_PCH "Precompiled headers of the engine's, the tests' and the benchmarks' most included headers" ON)
set(VELMO_PCH_STD_HEADERS
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory>
    <mutex> <set> <string> <string_view> <unordered_map> <vector>)
set(VELMO_PCH_ENGINE_HEADERS
    [["Runtime/Allocator/MemoryManager.h"]] [["Runtime/Containers/CoreString.h"]]
    [["Runtime/Containers/dynamic_array.h"]] [["Runtime/Logging/LogAssert.h"]] [["Runtime/Threads/Mutex.h"]]
    [["Runtime/Utilities/StringFormat.h"]])

# Test code is compiled for a short build rather than for speed (-O0: about 40% of the compile time of
# -O2 for GoogleTest-heavy units, 10% less than -Og); the engine code under test keeps the build type's
# optimisation.
set(VELMO_TEST_COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O0>)

# The target that builds the precompiled header of a kind (ENGINE, TEST or BENCHMARK), made on first use.
function(velmo_pch_target kind out)
    string(TOLOWER ${kind} name)
    set(target velmo_${name}_pch)
    if(NOT TARGET ${target})
        set(source ${CMAKE_BINARY_DIR}/generated/Pch/${target}.cpp)
        file(WRITE ${source} "// generated by cmake/Velmo.cmake; the unit that builds the ${name} precompiled header\n")
        add_library(${target} STATIC ${source})
        target_include_directories(${target} PRIVATE ${VELMO_ROOT})
        set(headers ${VELMO_PCH_STD_HEADERS} ${VELMO_PCH_ENGINE_HEADERS})
        if(kind STREQUAL "TEST")
            target_link_libraries(${target} PRIVATE GTest::gtest)
            target_compile_options(${target} PRIVATE ${VELMO_TEST_COMPILE_OPTIONS})
            set(headers <gtest/gtest.h> ${VELMO_PCH_STD_HEADERS} <random> <thread>)
        elseif(kind STREQUAL "BENCHMARK")
            target_link_libraries(${target} PRIVATE benchmark::benchmark)
            list(PREPEND headers <benchmark/benchmark.h>)
        elseif(NOT kind STREQUAL "ENGINE")
            message(FATAL_ERROR "velmo_pch_target: unknown kind ${kind}")
        endif()
        target_precompile_headers(${target} PRIVATE ${headers})
    endif()
    set(${out} ${target} PARENT_SCOPE)
endfunction()

# velmo_use_pch(<target> ENGINE|TEST|BENCHMARK): the target's C++ units start with that precompiled header.
function(velmo_use_pch target kind)
    if(NOT VELMO_PCH OR (NOT kind STREQUAL "TEST" AND DEFINED VELMO_AREA_PCH AND NOT VELMO_AREA_PCH))
        return()
    endif()
    velmo_pch_target(${kind} pch)
    target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

function(velmo_test_compile_settings target)
    target_compile_options(${target} PRIVATE ${VELMO_TEST_COMPILE_OPTIONS})
    velmo_use_pch(${target} TEST)
endfunction()

# velmo_add_library(<name> DIRS <dir>... [SOURCES <file>...] [DEPS <lib>...] [PRIVATE_DEPS <lib>...])
# A static library from every source directly inside the listed directories.
function(velmo_add_library name)
    cmake_parse_arguments(A "NO_JUMBO" "" "DIRS;SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    velmo_glob_sources(srcs ${A_DIRS})
    list(APPEND srcs ${A_SOURCES})
    if(NOT srcs)
        # An area whose folders hold no source yet still gives a library that others can link.
        set(empty ${CMAKE_BINARY_DIR}/generated/empty/${name}.cpp)
        file(WRITE ${empty} "// generated by cmake/Velmo.cmake: ${name} has no source yet\n")
        set(srcs ${empty})
    endif()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${VELMO_ROOT} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    velmo_use_pch(${name} ENGINE)
    if(NOT A_NO_JUMBO)
        velmo_jumbo(${name})
    endif()
endfunction()

# velmo_add_class_registration(<library>)
# Links the generated registration of the library's engine classes (the class list's "library" key) into
# every program that links the library: an object library in its link interface, so the object model's
# weak reference to it resolves wherever the library is linked.
function(velmo_add_class_registration library)
    set(source ${CMAKE_BINARY_DIR}/generated/Runtime/BaseClasses/EngineClassRegistration_${library}.gen.cpp)
    set_source_files_properties(${source} PROPERTIES GENERATED TRUE)
    add_library(${library}_classes OBJECT ${source})
    add_dependencies(${library}_classes velmo_class_registry)
    target_include_directories(${library}_classes PRIVATE ${VELMO_ROOT} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${library}_classes PRIVATE velmo_objectmodel)
    velmo_use_pch(${library}_classes ENGINE)
    target_link_libraries(velmo_${library} INTERFACE $<TARGET_OBJECTS:${library}_classes>)
    add_dependencies(velmo_${library} ${library}_classes)
endfunction()

# velmo_add_test_support(<name> SOURCES <file>... DEPS <lib>...)
# Test classes and stand-ins that several test binaries share, compiled once as test code: an object library,
# so every binary that lists it in DEPS links all of it (static registrations included).
function(velmo_add_test_support name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} OBJECT ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_DEPS} GTest::gtest)
    target_include_directories(${name} PRIVATE ${VELMO_ROOT} ${CMAKE_BINARY_DIR}/generated)
    velmo_test_compile_settings(${name})
    velmo_jumbo(${name})
endfunction()

# velmo_add_tests(<name> DIRS <dir>... [SOURCES ...] [EXCLUDE ...] [DEPS ...] [MAIN <file>|NONE] [SHARDS <n>])
# One GoogleTest binary for an area: every .cpp inside <dir>/Tests of each listed directory, except the
# EXCLUDE ones (sources of a test support library in DEPS).
# MAIN defaults to the engine's test main, which brings up the memory manager and logging first.
# CTest runs the binary as <n> processes (default VELMO_TEST_SHARDS), each a GoogleTest shard of the cases,
# so `ctest -j` spreads them over the cores without paying a process start per case; a failing case is
# named in the shard's output. Death tests fork their own process inside a shard.
cmake_host_system_information(RESULT velmo_cores QUERY NUMBER_OF_LOGICAL_CORES)
if(velmo_cores GREATER 4)
    set(velmo_cores 4)
elseif(velmo_cores LESS 2)
    set(velmo_cores 2)
endif()
set(VELMO_TEST_SHARDS ${velmo_cores} CACHE STRING "Processes that CTest runs each test binary as (GoogleTest shards)")
function(velmo_add_tests name)
    cmake_parse_arguments(A "" "MAIN;SHARDS" "DIRS;SOURCES;EXCLUDE;DEPS" ${ARGN})
    set(test_dirs "")
    foreach(dir ${A_DIRS})
        list(APPEND test_dirs ${dir}/Tests)
    endforeach()
    velmo_glob_sources(srcs ${test_dirs})
    if(A_EXCLUDE)
        set(excluded "")
        foreach(file ${A_EXCLUDE})
            get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
            list(APPEND excluded ${file})
        endforeach()
        set(kept "")
        foreach(file ${srcs})
            get_filename_component(normal ${file} ABSOLUTE)
            if(NOT normal IN_LIST excluded)
                list(APPEND kept ${file})
            endif()
        endforeach()
        set(srcs ${kept})
    endif()
    if(NOT srcs)
        # No test written yet: no binary to build or run.
        return()
    endif()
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
    velmo_test_compile_settings(${name})
    velmo_jumbo(${name})
    if(NOT A_SHARDS)
        set(A_SHARDS ${VELMO_TEST_SHARDS})
    endif()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(shard RANGE ${last})
        add_test(NAME ${name}.${shard} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
        set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 900
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${shard};VELMO_SOURCE_DIR=${VELMO_ROOT};VELMO_BUILD_DIR=${CMAKE_BINARY_DIR}")
    endforeach()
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
        if(VELMO_PCH)
            velmo_pch_target(BENCHMARK pch)
            target_precompile_headers(velmo_benchmark_main REUSE_FROM ${pch})
        endif()
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_DEPS} velmo_benchmark_main)
    target_include_directories(${name} PRIVATE ${VELMO_ROOT} ${CMAKE_BINARY_DIR}/generated)
    velmo_use_pch(${name} BENCHMARK)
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
            if(VELMO_PCH)
                velmo_pch_target(ENGINE pch)
                target_precompile_headers(velmo_fuzz_replay_main REUSE_FROM ${pch})
            endif()
        endif()
        add_executable(fuzz_${name} ${A_SOURCE})
        target_link_libraries(fuzz_${name} PRIVATE velmo_fuzz_replay_main)
        add_test(NAME fuzz_replay.${name} COMMAND fuzz_${name} ${corpus})
        set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 600)
    endif()
    target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS} Threads::Threads)
    target_include_directories(fuzz_${name} PRIVATE ${VELMO_ROOT} ${CMAKE_BINARY_DIR}/generated)
    velmo_use_pch(fuzz_${name} ENGINE)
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

# velmo_mesa_tsan_environment(<test binary> [<extra test>...])
# Under the thread sanitizer, the shards of a test binary that renders on Mesa (and any extra tests named)
# run with the races reported inside Mesa's uninstrumented driver suppressed and the lock-order detector off:
# the driver holds more locks at once than the detector can track, and none of those locks are ours.
function(velmo_mesa_tsan_environment name)
    if(NOT VELMO_SANITIZE STREQUAL "thread" OR NOT TARGET ${name})
        return()
    endif()
    set(options "TSAN_OPTIONS=suppressions=${VELMO_ROOT}/Runtime/GfxDevice/opengles/Tests/tsan-mesa.supp:detect_deadlocks=0")
    math(EXPR last_shard "${VELMO_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last_shard})
        if(TEST ${name}.${shard})
            set_property(TEST ${name}.${shard} APPEND PROPERTY ENVIRONMENT ${options})
        endif()
    endforeach()
    foreach(extra ${ARGN})
        set_property(TEST ${extra} APPEND PROPERTY ENVIRONMENT ${options})
    endforeach()
endfunction()
