# Front door of the build. `make run` and `make test` each install what is missing, configure and build.
BUILD_TYPE ?= RelWithDebInfo
ifeq ($(BUILD_TYPE),RelWithDebInfo)
BUILD_DIR  ?= build
else
BUILD_DIR  ?= build-$(shell echo $(BUILD_TYPE) | tr A-Z a-z)
endif
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 60
# `make run` plays the demo headless (OpenGL ES on Mesa's surfaceless EGL) for a fixed number of frames and
# prints the run report.
PLAYER_ARGS ?= -frames 300 -run-report

.PHONY: all deps configure build run test ci-time asan tsan fuzz clean

all: build

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/velmo-player $(PLAYER_ARGS) $(BUILD_DIR)/Demo

# Configure, build and test, ending with a line of the wall time of each step.
test: deps
	scripts/build-and-test.sh $(BUILD_DIR) $(BUILD_TYPE) $(JOBS) $(CMAKE_ARGS)

ci-time: test

# Same tests under AddressSanitizer + UndefinedBehaviorSanitizer, or ThreadSanitizer.
asan:
	$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_ARGS="-DVELMO_SANITIZE=address $(CMAKE_ARGS)"

tsan:
	$(MAKE) test BUILD_DIR=build-tsan BUILD_TYPE=RelWithDebInfo CMAKE_ARGS="-DVELMO_SANITIZE=thread $(CMAKE_ARGS)"

# Builds every reader of outside bytes with clang's libFuzzer and fuzzes each for FUZZ_SECONDS.
fuzz:
	VELMO_FUZZ_DEPS=1 scripts/install-deps.sh
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMO_FUZZ=ON $(CMAKE_ARGS)
	cmake --build build-fuzz -j $(JOBS) --target velmo_fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) build-fuzz/run-fuzzers.sh

clean:
	rm -rf build build-debug build-release build-minsizerel build-asan build-tsan build-fuzz
