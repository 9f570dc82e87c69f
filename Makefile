# Everyday commands. `make test` installs what is missing, builds under the
# sanitizers, fuzzes every reader briefly and runs every test; `make run`
# builds the program and starts it on the bundled sample.
JOBS        ?= $(shell nproc)
SAN_DIR     ?= build/sanitize
FUZZ_DIR    ?= build/fuzz
REL_DIR     ?= build/release
FUZZ_SECONDS ?= 300

PREFIX      ?= /usr/local
DESTDIR     ?=

.PHONY: deps test build fuzz bench run install clean

deps:
	@.ci/install-deps

build: deps
	@cmake -S . -B $(SAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=sanitize >/dev/null
	@cmake --build $(SAN_DIR) -j $(JOBS)

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DMORVEK_FUZZ=ON -DMORVEK_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@.ci/fuzz-smoke $(FUZZ_DIR) $(FUZZ_SECONDS)

# Every test runs in fresh directories of its own under TEST_ROOT
# (tests/support/isolate.sh), emptied before each run.
TEST_ROOT ?= $(or $(MORVEK_TEST_ROOT),$(abspath $(SAN_DIR))/testroot)

test: build fuzz
	@rm -rf "$(TEST_ROOT)" && mkdir -p "$(TEST_ROOT)"
	@cd $(SAN_DIR) && MORVEK_TEST_ROOT="$(TEST_ROOT)" ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVEK_BENCH=ON -DMORVEK_TESTS=OFF >/dev/null
	@cmake --build $(REL_DIR) -j $(JOBS)
	@for b in $(REL_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

# Starts the program (release build) on the first bundled sample document,
# or without one when none is bundled yet.
run: deps
	@cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVEK_TESTS=OFF >/dev/null
	@cmake --build $(REL_DIR) -j $(JOBS) --target morvek7
	@sample=$$(ls data/samples/*.mor data/*.mor 2>/dev/null | head -1); \
	  exec $(REL_DIR)/app/morvek7 $$sample

# Builds a release and installs the programs, what they read at run time
# (the shipped fonts made by the build among it) and the desktop's files
# under $(DESTDIR)$(PREFIX) through the build's install rules, which then
# renew the desktop's caches there (README: what is installed).
install:
	@cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVEK_TESTS=OFF >/dev/null
	@cmake --build $(REL_DIR) -j $(JOBS) --target morvek7 morvek7-thumbnailer morfconv morvek_data
	@DESTDIR="$(DESTDIR)" cmake --install $(REL_DIR) --prefix "$(PREFIX)"

clean:
	rm -rf build
