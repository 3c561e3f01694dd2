# The commands a user needs; everything else is CMake's.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# CXX=clang++ on the command line (or in the environment) builds with that
# compiler; give it its own BUILD directory.
ifneq ($(filter command line environment,$(origin CXX)),)
CMAKE_FLAGS += -DCMAKE_CXX_COMPILER=$(CXX)
endif

ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DSHOPWICK_SANITIZE=ON -DSHOPWICK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
else
BUILD ?= build
endif

.PHONY: all deps configure build run test bench install package clean format format-check fuzz fuzz-deps fuzz-build

all: build

# Installs the compilers (g++ and clang++), clang-format, CMake, GoogleTest
# and Google Benchmark from the machine's package manager when they are missing.
deps:
	@if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null \
	   || ! command -v clang++ >/dev/null || ! command -v clang-format >/dev/null \
	   || [ ! -f /usr/include/gtest/gtest.h ] || [ ! -f /usr/include/benchmark/benchmark.h ]; then \
	  echo "Installing build tools..."; \
	  SUDO=; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -q && $$SUDO apt-get install -y -q g++ clang clang-format cmake make \
	    libgtest-dev libgmock-dev libbenchmark-dev; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# A LOCAL shopping session in the bundled demo shop.
run: build
	cd demo && ../$(BUILD)/shop/shopwick DEMO.CFG LOCAL

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSHOPWICK_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the same files, under /usr, in $(BUILD).
# MAINTAINER='Name <address>' sets its maintainer (kept for later builds).
package: configure
	$(if $(MAINTAINER),cmake -S . -B $(BUILD) '-DSHOPWICK_MAINTAINER=$(MAINTAINER)')
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails when any tracked source differs from what `make format` would make it.
format-check: | deps
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# Fuzzing with clang and libFuzzer (AddressSanitizer, UBSan): every target
# in fuzz/ for FUZZ_SECONDS each, FUZZ_JOBS at once, starting from the seed
# corpus. Inputs found go to build-fuzz/corpus/<name>; crashes to
# build-fuzz/crashes/<name> (copy them to fuzz/regressions/<name> with the
# fix, so the tests replay them); each run's log to build-fuzz/logs.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 8
FUZZ_BUILD ?= build-fuzz
FUZZ_DIR = $(abspath $(FUZZ_BUILD))
FUZZ_TARGETS = $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

fuzz-deps:
	@if ! command -v clang++ >/dev/null \
	   || ! apt list --installed 2>/dev/null | grep -q libclang-rt; then \
	  echo "Installing clang and its libFuzzer runtime..."; \
	  SUDO=; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -q && $$SUDO apt-get install -y -q clang cmake make \
	    $$(apt-cache search --names-only '^libclang-rt-[0-9]+-dev$$' | sort -V | tail -1 | cut -d' ' -f1); \
	fi

fuzz-build: fuzz-deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSHOPWICK_FUZZ=ON -DSHOPWICK_TESTS=OFF -DSHOPWICK_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	@mkdir -p $(FUZZ_DIR)/logs
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(FUZZ_JOBS) -I{} sh -c '\
	  mkdir -p $(FUZZ_DIR)/corpus/{} $(FUZZ_DIR)/crashes/{}; \
	  cp -n fuzz/corpus/{}/* $(FUZZ_DIR)/corpus/{}/ 2>/dev/null; \
	  $(FUZZ_DIR)/fuzz/{}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 \
	    -artifact_prefix=$(FUZZ_DIR)/crashes/{}/ $(FUZZ_DIR)/corpus/{} \
	    >$(FUZZ_DIR)/logs/{}.log 2>&1; \
	  echo "{}: $$(grep -E "^#[0-9]+" $(FUZZ_DIR)/logs/{}.log | tail -1)"'
	@echo "Crashes found:"; find $(FUZZ_DIR)/crashes -type f | sed 's/^/  /'


clean:
	rm -rf build build-clang build-sanitize build-bench build-fuzz
