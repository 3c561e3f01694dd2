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

.PHONY: all deps configure build run test bench install package clean format format-check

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
package: build
	cd $(BUILD) && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails when any tracked source differs from what `make format` would make it.
format-check: | deps
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-clang build-sanitize build-bench
