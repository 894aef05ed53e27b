# Thin wrapper around CMake. See README.md.
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
CLANG_BUILD ?= build-clang
SOAK_HOURS ?= 10
GEN ?= $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: deps build run test clang bench fuzz soak clean format

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/bin/pelmora $(ARGS)

test: deps
	cmake -S . -B $(TEST_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	# The benchmarks are built (not run) so that a change cannot break them unseen.
	cmake --build $(TEST_BUILD) -j $(JOBS) --target benchmarks
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests built with clang: the tree builds warning-free with both
# compilers.
clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bash bench/run.sh $(BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# A perfect top-level game for SOAK_HOURS of game time under the sanitizers.
soak: deps
	bash scripts/soak.sh $(SOAK_HOURS) $(TEST_BUILD)

format:
	find src tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(CLANG_BUILD)
