# Quintara Desktop. `make run` opens the application; `make test` runs the whole suite.
SHELL := /bin/bash
BUILD := build
JOBS ?= $(shell nproc)
NODE_TEST := node --test --test-reporter=spec --test-timeout=600000

.PHONY: all deps build documents run test check-format format lint tidy native unit typecheck browser e2e bench clean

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
test: build check-format lint tidy native unit typecheck browser e2e

check-format:
	@files=$$(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c'); \
	  clang-format --dry-run --Werror $$files && echo "formatting: ok"

format:
	@clang-format -i $$(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c')

# The page's linter over every script, and the formatter's check over the files kept in its form.
PRETTIER_FILES := eslint.config.js frontend/app/*.js frontend/domain/limits.js frontend/domain/settings.js \
  frontend/app/screens/{materials,products,product-editor,restock}.js frontend/styles/catalogue.css \
  tests/browser/catalogue.test.js tests/unit/screens-catalogue.test.js \
  frontend/app/screens/{sales,cash,customers,customer-account,sale-editor,sale-order,selling-dialog}.js \
  frontend/styles/selling.css tests/browser/selling.test.js tests/browser/selling-screenshots.test.js \
  tests/unit/screens-sale-order.test.js tests/fixtures/selling-page.js \
  frontend/desktop-updater/*.{js,css} frontend/sidebar/*.js \
  tests/unit/updater-view.test.js tests/unit/page-slots.test.js
lint: deps
	@npx eslint frontend tests bench tools eslint.config.js && npx prettier --check $(PRETTIER_FILES) >/dev/null && echo "lint: ok"

# The host's own sources under .clang-tidy; a finding fails the suite.
tidy: build
	@git ls-files -co --exclude-standard -- 'src/*.cpp' | \
	  xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet --warnings-as-errors='*' 2>/dev/null && echo "tidy: ok"

native: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

unit: deps
	@$(NODE_TEST) tests/unit/

# The whole page under the strict checks, implicit any refused (jsconfig.json).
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
include mk/updater.mk
