# make test: set up, build and run every test (also under the sanitizers).
# make demo: set up, build and run the tour of every dialog in real windows (screenshots).
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz

.PHONY: setup build test demo screenshots fuzz package clean

setup:
	@scripts/setup.sh

# One configuration for every target (warnings are errors, as in CI), so `make test` after
# `make demo` or `make package` reuses what is built.
build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The CI run: the sources must be formatted, and every test passes, also under the sanitizers.
test: build
	scripts/check-format.sh
	cd $(BUILD) && ctest --output-on-failure
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKEL_SANITIZE=ON -DKEL_BENCH=OFF -DKEL_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure

demo: build
	scripts/demo.sh $(BUILD)

screenshots: build
	scripts/demo.sh $(BUILD) docs/screenshots

# make fuzz: every libFuzzer target in fuzz/ (clang; optimised, with the sanitizers and our
# assertions on), each for FUZZ_RUNS inputs from its seed corpus
# in fuzz/corpus/NAME; what it learns goes to $(FUZZ_BUILD)/corpus. Not part of make test.
FUZZ_RUNS ?= 1000000
FUZZ_TARGETS = $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))
fuzz: setup
	@dpkg-query -W -f='$${Status}' clang libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed.*install ok installed" || \
	  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null; }
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_FUZZ=ON -DKEL_WITH_QT=OFF -DKEL_BENCH=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "fuzz: $$t, $(FUZZ_RUNS) inputs"; \
	  $(FUZZ_BUILD)/fuzz/$${t}_fuzz -runs=$(FUZZ_RUNS) -max_len=4096 -timeout=10 -print_final_stats=1 \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t >$(FUZZ_BUILD)/$$t.log 2>&1 || { tail -40 $(FUZZ_BUILD)/$$t.log; exit 1; }; \
	  grep -E "^Done|stat::number_of_executed_units" $(FUZZ_BUILD)/$$t.log; \
	done

# make package: the Debian packages (runtime libraries, development files, the keldialogs program,
# and their debug symbols).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
