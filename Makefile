# Quintara Desktop. `make run` opens the application; `make test` runs the whole suite.
SHELL := /bin/bash
BUILD := build
JOBS ?= $(shell nproc)
NODE_TEST := node --test --test-reporter=spec

.PHONY: all deps build documents run test check-format format native unit typecheck browser e2e bench clean

all: build

deps:
	@tools/install-deps

$(BUILD)/CMakeCache.txt: CMakeLists.txt
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS)

documents: deps
	@node tools/build-documents.js

run: build
	@$(BUILD)/quintara

# The whole suite: formatting, native tests, rules and store, type check, page in Chromium,
# the real application under Xvfb.
test: build check-format native unit typecheck browser e2e

check-format:
	@files=$$(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c'); \
	  clang-format --dry-run --Werror $$files && echo "formatting: ok"

format:
	@clang-format -i $$(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c')

native: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

unit: deps
	@$(NODE_TEST) tests/unit/

typecheck: deps
	@npx tsc --noEmit -p jsconfig.json && echo "typecheck: ok"

browser: build
	@$(NODE_TEST) --test-concurrency=2 tests/browser/

e2e: build
	@$(NODE_TEST) --test-concurrency=1 tests/e2e/

bench: build
	@echo "== save_backup_bench" && $(BUILD)/save_backup_bench
	@for b in bench/*.bench.js; do echo "== $$b"; node $$b || exit 1; done

clean:
	rm -rf $(BUILD)

include fuzz/fuzz.mk
