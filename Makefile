# make demo  - install what is missing, build, run the console against kx7sim
# make demo-gui - the same with the graphical program KX7App (needs a display)
# make test  - install what is missing, build with ASan+UBSan, run every test
# make bench - install what is missing, build optimised, run the benchmarks
# make soak  - build, then kx7mon against a flapping, now and then silent
#              kx7sim for KX7_SOAK_SECONDS (default 900); not part of make test
# make fuzz  - build the fuzz targets with clang and run each for a few minutes
# make cd    - build, then the installation CD's tree and ISO image (build/cd)
# make deb   - build, then the Debian package (build/deb)
JOBS ?= $(shell nproc)
CMAKE_GEN = -G Ninja
.PHONY: all bootstrap build demo demo-gui gui-screenshots test bench soak clean fuzz fuzz-build cd deb

all: build

bootstrap:
	scripts/bootstrap

build: bootstrap
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX7_TESTS=OFF
	cmake --build build -j $(JOBS)

demo: build
	scripts/demo build

demo-gui: build
	scripts/demo build --gui

# Screenshots of each KX7App page under a private Xvfb, into docs/screenshots.
gui-screenshots: build
	scripts/gui-screenshots build docs/screenshots

test: bootstrap fuzz-build
	cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKX7_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	ctest --test-dir build-fuzz --output-on-failure -j $(JOBS)

# The fuzz targets, built with clang's libFuzzer; `make test` replays their
# seed corpora, `make fuzz` runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 180
fuzz-build: bootstrap
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX7_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

fuzz: fuzz-build
	scripts/fuzz build-fuzz $(FUZZ_SECONDS)

bench: bootstrap
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DKX7_TESTS=OFF -DKX7_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bench/run build-bench

soak: build
	bench/soak build

cd: build
	scripts/make-cd build

deb: build
	scripts/make-deb build

clean:
	rm -rf build build-asan build-bench build-fuzz
