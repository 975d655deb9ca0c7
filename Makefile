# make demo  - install what is missing, build, run the console against kx7sim
# make test  - install what is missing, build with ASan+UBSan, run every test
# make bench - install what is missing, build optimised, run the benchmarks
JOBS ?= $(shell nproc)
CMAKE_GEN = -G Ninja

.PHONY: all bootstrap build demo test bench clean

all: build

bootstrap:
	scripts/bootstrap

build: bootstrap
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX7_TESTS=OFF
	cmake --build build -j $(JOBS)

demo: build
	scripts/demo build

test: bootstrap
	cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKX7_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench: bootstrap
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DKX7_TESTS=OFF -DKX7_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bench/run build-bench

clean:
	rm -rf build build-asan build-bench
