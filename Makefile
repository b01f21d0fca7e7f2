# Thin wrapper over CMake: `make test` and `make run` are the two commands a
# newcomer needs (see README.md).
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build test run clean test-asan fuzz fuzz-configure fuzz-build check-windows

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	$(BUILD_DIR)/app/velcarta

# Every source and test file compiled for Windows (MinGW-w64, syntax only):
# the check that keeps the Windows build working; needs no configured build.
check-windows:
	@bash scripts/check-windows

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_DIR ?= build-asan
test-asan: deps
	@cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELCARTA_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang), each run for FUZZ_SECONDS on its seed corpus;
# FUZZ_TARGETS picks some of them. Leaks are reported with the sanitizer
# suite's suppressions (tests/lsan.supp): a failure is a fault of ours.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TODOS = fuzz_adif fuzz_plantilla fuzz_render fuzz_fondo fuzz_entidades
FUZZ_TARGETS ?= $(FUZZ_TODOS)
fuzz-configure:
	@bash scripts/install-deps fuzz
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ \
	  -DVELCARTA_BUILD_FUZZ=ON -DVELCARTA_BUILD_TESTS=OFF -DVELCARTA_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null

# Every fuzz target built, none run: clang's view of the sources, quick
# enough for CI.
fuzz-build: fuzz-configure
	@cmake --build $(FUZZ_DIR) --target $(FUZZ_TODOS) -j $(JOBS)

fuzz: fuzz-configure
	@cmake --build $(FUZZ_DIR) --target $(FUZZ_TARGETS) -j $(JOBS)
	@bash scripts/fuzz $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
