# One entry for everything: `make run` and `make test` install what is missing,
# build, and start the program or run every test.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

PREFIX ?= /usr/local

.PHONY: all deps configure build program run test bench fuzz install package clean

# The build's own progress is enough: no "Entering directory" lines from the
# makes it runs.
MAKEFLAGS += --no-print-directory

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# The programs alone; the tests and benchmarks are built by `make test` and
# `make bench`.
program: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target chengheng chengheng-cli chengheng-plot

run: program
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	  echo "make run: no display. Run the program with a virtual one:  xvfb-run -a ./$(BUILD)/chengheng"; \
	  echo "          or take a look offscreen:  QT_QPA_PLATFORM=offscreen ./$(BUILD)/chengheng"; \
	  echo "          (chengheng-cli does the same analyses without any display: ./$(BUILD)/chengheng-cli --help)"; \
	  exit 1; \
	fi
	./$(BUILD)/chengheng

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Installs the programs (stripped), the man pages, the desktop entry, the icon
# and the AppStream metadata under PREFIX (make install PREFIX=$$HOME/.local).
# It installs no packages: run make build (or make deps) first on a new machine.
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target chengheng chengheng-cli chengheng-plot chengheng-man chengheng-cli-man debian-changelog
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package of the same files: build/chengheng_VERSION_ARCH.deb.
package: program
	cmake --build $(BUILD) -j $(JOBS) --target chengheng-man chengheng-cli-man debian-changelog
	cd $(BUILD) && cpack -G DEB

fuzz: deps
	scripts/fuzz

clean:
	rm -rf $(BUILD)
