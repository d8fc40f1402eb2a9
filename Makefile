# The two commands of the README, plus benchmarks. Each one installs what it needs first.
.PHONY: play test bench deps build-release build-debug build-asan build-package package format

JOBS ?= $(shell nproc)

deps:
	bash scripts/install-deps

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

build-debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

# Only what the package installs, in the release tree that `make play` also uses.
build-package: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target fletch_installables

package: build-package
	cd build/release && cpack
	@ls build/release/fletch_*_amd64.deb

play: build-release
	bash scripts/play

test: build-debug build-asan build-package
	ctest --preset debug -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	ctest --preset package

bench: build-release
	bash scripts/bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
