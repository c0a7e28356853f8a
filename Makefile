# Front door: make build | test | run | run-fresh | bench | fuzz | package | format
#   make run           builds zweig alone and starts it on scratch/example
#   make run FRESH=1   (or make run-fresh) starts on a new copy of the example
BUILD     ?= build
SANBUILD  ?= build-san
BENCHBUILD?= build-bench
FUZZBUILD ?= build-fuzz
FUZZ_SECONDS ?= 180
JOBS      ?= $(shell nproc)
# The plain build (build/, also what CI tests) takes warnings as errors.
PLAIN     = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZW_WERROR=ON

.PHONY: build test test-plain test-san test-tsan run run-fresh bench fuzz package format clean

build:
	cmake -S . -B $(BUILD) $(PLAIN) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-san:
	cmake -S . -B $(SANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZW_SANITIZE=ON >/dev/null
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-plain test-san test-tsan

# The tests of the code that runs threads, built with ThreadSanitizer.
TSANBUILD ?= build-tsan
TSAN_TESTS ?= ZwImport|NewFileSet|ZwCopyAhead|NewFileBegunOnAnotherThread
test-tsan:
	cmake -S . -B $(TSANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZW_SANITIZE_THREAD=ON >/dev/null
	cmake --build $(TSANBUILD) -j $(JOBS) --target test_tools_zwimport test_tools_zwcopy test_host_files zw_zwimport zw_zwexport zw_zwcopy
	cd $(TSANBUILD) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

run:
	cmake -S . -B $(BUILD) $(PLAIN) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zw_zweig
	bash scripts/run-example.sh $(BUILD)/bin $(if $(FRESH),--fresh)

run-fresh:
	$(MAKE) run FRESH=1

# The package folder dist/zweigwerk-1.4 and dist/zweigwerk-1.4.tar.gz, from
# the programs alone (the tests are not built for it).
package:
	cmake -S . -B $(BUILD) $(PLAIN) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zw_programs
	bash scripts/make-package.sh $(BUILD)/bin dist

bench:
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZW_TESTS=OFF -DZW_BENCH=ON >/dev/null
	cmake --build $(BENCHBUILD) -j $(JOBS)
	bash bench/run.sh $(BENCHBUILD)/bin

# libFuzzer programs built with clang, each run for FUZZ_SECONDS seconds
# (FUZZ_TARGETS="keys options" runs only those).
fuzz:
	cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DZW_FUZZ=ON -DZW_TESTS=OFF >/dev/null
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_all
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh $(FUZZBUILD)

format:
	find common zweig tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SANBUILD) $(BENCHBUILD) $(FUZZBUILD) $(TSANBUILD)
