# Top-level entry points. `make test` and `make demo` work on a fresh Debian
# machine: they install what the build needs first (.ci/deps).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
CMAKE_FLAGS ?=

.PHONY: all deps build test demo bench fuzz clean

all: build

deps:
	@sh .ci/deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	sh examples/demo.sh $(BUILD)/bin

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)

# Runs every fuzz target for FUZZ_SECONDS each (all at once) and lists new
# findings; not part of CI. Needs clang and its libFuzzer runtime.
FUZZ_SECONDS ?= 60
fuzz: deps
	@sh fuzz/deps.sh
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	python3 fuzz/run_fuzz.py --bin $(BUILD)-fuzz/fuzz-bin --work $(BUILD)-fuzz/fuzz-work \
		--seconds $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-san $(BUILD)-bench $(BUILD)-fuzz
