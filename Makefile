# One entry for everything: `make run` and `make test` install what is missing,
# build, and start the program or run every test.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

PREFIX ?= /usr/local

.PHONY: all deps configure build run test bench fuzz install clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/chengheng

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Installs the programs, the man page, the desktop entry, the icon and the
# AppStream metadata under PREFIX (make install PREFIX=$$HOME/.local).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

fuzz: deps
	scripts/fuzz

clean:
	rm -rf $(BUILD)
