# The two commands of the README, plus benchmarks. Each one installs what it needs first.
.PHONY: play test bench deps build-release build-debug build-asan format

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

play: build-release
	bash scripts/play

test: build-debug build-asan
	ctest --preset debug -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: build-release
	bash scripts/bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
