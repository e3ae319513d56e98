# Quick start: `make run` builds and starts the program, `make test` builds and runs every test.
BUILD ?= build/release
JOBS ?= $(shell nproc)
# Tests run two to a processor: many spend most of their time waiting for a reply, a tick or a
# thread, which left half of a small machine idle when each processor ran one.
TEST_JOBS ?= $(shell echo $$(( 2 * $(JOBS) )))
# CTest, with the threads' stacks of a case that nears its bound printed before CTest ends it.
CTEST = $(CURDIR)/scripts/hang-watch ctest

.PHONY: all deps build run test test-whole test-hostile check-view-recipe golden build-sanitize test-asan fuzz build-tsan test-tsan clean

all: build

deps:
	@scripts/install-deps

# The program and the tests build with clang and link with lld: measured cold, g++ took about 2.4
# times the CPU time for the same tree (its precompiled headers are hundreds of megabytes each).
# The ThreadSanitizer tree builds with g++ and compiles every test program, so both compilers see
# every source of ours; the sanitizer trees treat warnings as errors.
RELEASE_CXX ?= clang++
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(RELEASE_CXX) \
	  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/zelvior

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen $(CTEST) --output-on-failure -j $(TEST_JOBS)

# Each test program with windows run whole in one process, in its own folder, as a maintainer runs
# `./app_tests`, its cases shuffled in an order fixed by a seed (29, or each of the cache entry
# ZELVIOR_WHOLE_SEEDS: cmake -DZELVIOR_WHOLE_SEEDS='5;11' $(BUILD)): a test that leaves something
# behind for another fails there, where CTest's test of each case alone never sees it, and fails
# again the same way. BUILT=yes skips the build, for CI, which runs this beside another phase that
# checks the build.
test-whole: $(if $(BUILT),,build)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen $(CTEST) -C Whole -L '^whole$$' --output-on-failure -j $(TEST_JOBS)

# The tests, three rounds, on a hostile machine: Noto Sans Mono as the desktop's monospace font, a
# style and font resolution of the desktop's own, a decimal-comma locale, far time zones, a home of
# its own and two busy processors (see the script).
test-hostile: build
	scripts/test-hostile $(BUILD)

# Follows app/README.md's recipe for a new data view on a copy of the tree (build/view-recipe),
# builds the copy's app, views and floors tests and runs them all. After `make build` the
# compiler cache serves what the new view's ids leave alone.
check-view-recipe: build
	scripts/check-view-recipe

# Regenerates the golden logs in tests/logs and what the converters make of them (the Data Parsing
# tables, the RINEX files), which the tests compare byte for byte. Run it only after a deliberate
# change of what a converter writes, and look at the difference before committing it.
golden: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target parsing_golden_update rinex_golden_update

# The sanitizer builds optimise a little (the tests run several times faster than at -O0), keep
# only line tables, which is all a sanitizer report needs, and link with lld; they build the test
# programs and what they link, never the program itself or the benchmarks.
SANITIZER_CONFIG = -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DZELVIOR_BENCH=OFF -DZELVIOR_WERROR=ON

# One clang build with AddressSanitizer and UBSan serves both the tests and the libFuzzer targets.
ASAN_BUILD ?= build/asan
FUZZ_BUILD ?= $(ASAN_BUILD)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(SANITIZER_CONFIG) -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DZELVIOR_SANITIZE=ON -DZELVIOR_FUZZ=ON

# The tests and the fuzz targets in one go, as CI wants them.
build-sanitize: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) --target zelvior_tests fuzz_all -j $(JOBS)

# The tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) --target zelvior_tests -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 $(CTEST) --output-on-failure -j $(TEST_JOBS)

# The libFuzzer targets: the framers, the settings parser, the message decoders and the log
# dumpers; replay each seed corpus, then fuzz each target for FUZZ_SECONDS. A fuzzer uses one
# processor: the framers' four run beside the others, each side into its own log, shown when both
# are done.
FUZZ_SECONDS ?= 20
fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzz_all -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) > $(FUZZ_BUILD)/fuzz.log 2>&1 & framers=$$!; \
	  { fuzz/messages/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) && fuzz/parsing/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS); } \
	    > $(FUZZ_BUILD)/fuzz-decoders.log 2>&1; decoders=$$?; \
	  wait $$framers; framers=$$?; \
	  cat $(FUZZ_BUILD)/fuzz.log $(FUZZ_BUILD)/fuzz-decoders.log; \
	  [ $$framers -eq 0 ] && [ $$decoders -eq 0 ]

# ThreadSanitizer over the threaded parts: the OS layer, the I/O library, the message model and
# the shell's end-to-end pane tests (Qt itself is not instrumented, so only those of the shell).
# Built with g++, whose ThreadSanitizer runtime is a shared library: the I/O tests count packet
# copies with their own operator new, which clang's static runtime would define a second time.
# The tree is CI's g++ build as well: it compiles every test program, and runs those above (the
# others, under ThreadSanitizer, would cost far more than they could find).
TSAN_BUILD ?= build/tsan
TSAN_OPTIONS ?= halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp
# Kernels with more address randomisation than ThreadSanitizer's memory layout allows: run the
# tests without it.
TSAN_LAUNCH = $(shell [ "$$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ] && echo setarch $$(uname -m) -R)

$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) $(SANITIZER_CONFIG) -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	  -DZELVIOR_TSAN=ON

build-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) --target zelvior_tests -j $(JOBS)

test-tsan: build-tsan
	cd $(TSAN_BUILD) && export QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$(TSAN_OPTIONS)" && \
	  $(TSAN_LAUNCH) $(CTEST) --output-on-failure -j $(TEST_JOBS) -L '^(platform|io|messages)_tests$$' && \
	  $(TSAN_LAUNCH) $(CTEST) --output-on-failure -j $(TEST_JOBS) -L '^app_tests$$' -R '^PaneTraffic'

clean:
	rm -rf build
