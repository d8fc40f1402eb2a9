# The two commands of the README, plus benchmarks. Each one installs what it needs first.
.PHONY: play test bench fuzz soak deps build-release build-debug build-asan build-package package web serve-web bench-web format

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

# The browser build into build/web/ (index.html, fletch.js, fletch.wasm, fletch.data). Its first
# run also builds SDL2, SDL2_mixer and SQLite for wasm from Debian's sources (scripts/web-deps).
web: deps
	cmake --preset web
	cmake --build --preset web -j $(JOBS)

WEB_PORT ?= 8080
serve-web: web
	@echo "Fletch in the browser: http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory build/web $(WEB_PORT)

play: build-release
	bash scripts/play

# Every test runs once, in the ASan+UBSan build: a second run in the plain debug build found
# nothing the sanitized one misses and cost a quarter of the time on a two-core machine. The
# browser build is compared with the release build's native binary, built as the two are.
test: build-asan build-package web
	ctest --preset asan -j $(JOBS)
	ctest --preset package
	ctest --preset web

bench: build-release
	bash scripts/bench

# Sizes of the browser build and its frame rate in headless Chromium.
bench-web: web
	/usr/bin/python3 bench/web_frame_rate.py build/web

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Every fuzz target for FUZZ_SECONDS (default 60) each, with clang's libFuzzer, ASan and UBSan.
fuzz: deps
	bash scripts/fuzz

# The long runs that do not fit in make test (scripts/soak): the kill test at 250 kills
# (SOAK_KILLS) and the autoplay bot for a million frames under ASan (SOAK_FRAMES).
soak: build-debug build-asan
	bash scripts/soak
