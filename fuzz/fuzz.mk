# Native code under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of its own:
#   make sanitize      the native tests, sanitized (part of make test)
#   make fuzz-replay   every fuzz target over its corpus once (part of make test, a few seconds)
#   make fuzz          every target for FUZZ_SECONDS (default 60) each; what it finds is kept in
#                      fuzz/corpus/<target>/, a crash as crash-<hash>, so it stays a test
SANITIZE_BUILD := build-sanitize
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = $(notdir $(wildcard fuzz/corpus/*))
SANITIZE_FLAGS := -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer \
  -fvisibility-inlines-hidden
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/leaks.supp:print_suppressions=0

.PHONY: sanitized sanitize fuzz-replay fuzz

$(SANITIZE_BUILD)/CMakeCache.txt: CMakeLists.txt fuzz/targets.cmake fuzz/fuzz.mk
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTARA_SANITIZE=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" >/dev/null

sanitized: deps $(SANITIZE_BUILD)/CMakeCache.txt
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target sanitized

sanitize: sanitized
	@$(SANITIZE_ENV) $(SANITIZE_BUILD)/native_tests --gtest_brief=1 && echo "sanitized native tests: ok"

fuzz-replay: sanitized
	@for t in $(FUZZ_TARGETS); do \
	  $(SANITIZE_ENV) $(SANITIZE_BUILD)/fuzz_$$t -runs=0 -artifact_prefix=$(SANITIZE_BUILD)/ fuzz/corpus/$$t >$(SANITIZE_BUILD)/replay-$$t.log 2>&1 \
	    || { cat $(SANITIZE_BUILD)/replay-$$t.log; echo "fuzz corpus replay failed: $$t"; exit 1; }; \
	done; echo "fuzz corpora replayed: $(FUZZ_TARGETS)"

fuzz: sanitized
	@for t in $(FUZZ_TARGETS); do \
	  SANITIZE_ENV="$(SANITIZE_ENV)" fuzz/run-target $(SANITIZE_BUILD)/fuzz_$$t fuzz/corpus/$$t $(FUZZ_SECONDS) || exit 1; \
	done

test: sanitize fuzz-replay
