# Front door of the build. `make run` and `make test` each install what is missing, configure and build.
BUILD_DIR  ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 60
PLAYER_ARGS ?=

.PHONY: all deps configure build run test asan tsan fuzz clean

all: build

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/velmo-player $(PLAYER_ARGS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --timeout 600 -j $(JOBS)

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
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
