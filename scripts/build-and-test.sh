#!/usr/bin/env bash
# Configures, builds and tests one build directory, then prints the wall time of each step, so that a
# slower build or test run shows in every CI log.
# Usage: scripts/build-and-test.sh BUILD_DIR BUILD_TYPE JOBS [extra cmake arguments...]
set -euo pipefail
build_dir=$1
build_type=$2
jobs=$3
shift 3

times=()
step() {
    local name=$1
    shift
    local start end
    start=$(date +%s%3N)
    local status=0
    "$@" || status=$?
    end=$(date +%s%3N)
    local ms=$((end - start))
    times+=("$(printf '%s %d.%d s' "$name" $((ms / 1000)) $((ms % 1000 / 100)))")
    if [ $status -ne 0 ]; then
        report
        exit $status
    fi
}
report() {
    local line="ci-time:" entry
    for entry in "${times[@]}"; do
        line+=" $entry;"
    done
    echo "${line%;}"
}

step configure cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@"
step build cmake --build "$build_dir" -j "$jobs"
step tests ctest --test-dir "$build_dir" --output-on-failure --timeout 900 -j "$jobs"
report
