# Installing for the user, removing, and publishing a signed release.
#
#   make install [PREFIX=~/.local]      the layout that updates itself:
#       $(PREFIX)/lib/quintara/versions/<version>/{quintara,webext/}
#       $(PREFIX)/lib/quintara/current -> versions/<version>
#       $(PREFIX)/bin/quintara -> ../lib/quintara/current/quintara
#       and the desktop entry and icon under $(PREFIX)/share
#   make uninstall [PREFIX=~/.local]    removes all of that, never the user's data
#   make release SECRET_KEY=path [BASE_URL=https://…/desktop] [NOTES="…"] [RELEASE_DIR=release]
#       the archive of the installed tree, its minisign signature and latest.json

PREFIX ?= $(HOME)/.local
RELEASE_DIR ?= release
BASE_URL ?= https://updates.quintara.com.br/desktop
NOTES ?=
APP_ID := br.com.quintara.desktop
APP_ROOT = $(PREFIX)/lib/quintara
TARGET := linux-$(shell uname -m)

.PHONY: install uninstall release

# The tree every version folder holds, staged in the shell variable named by $(1).
stage_tree = rm -rf "$$$(1)" && mkdir -p "$$$(1)/webext" && \
  install -m 0755 $(BUILD)/quintara "$$$(1)/quintara" && \
  install -m 0644 $(BUILD)/webext/*.so "$$$(1)/webext/"

install: build
	@set -e; version=$$($(BUILD)/quintara --version); \
	  root="$(APP_ROOT)"; mkdir -p "$$root/versions"; \
	  stage="$$root/versions/.install-$$version-$$$$"; \
	  $(call stage_tree,stage); \
	  rm -rf "$$root/versions/$$version"; mv "$$stage" "$$root/versions/$$version"; \
	  ln -sfn "versions/$$version" "$$root/.current-$$$$" && mv -T "$$root/.current-$$$$" "$$root/current"; \
	  mkdir -p "$(PREFIX)/bin" "$(PREFIX)/share/applications" "$(PREFIX)/share/icons/hicolor/scalable/apps"; \
	  ln -sfn "$$root/current/quintara" "$(PREFIX)/bin/quintara"; \
	  node tools/desktop-entry.mjs "$(PREFIX)" "$(APP_ID)"; \
	  command -v update-desktop-database >/dev/null && update-desktop-database -q "$(PREFIX)/share/applications" || true; \
	  echo "Quintara $$version instalado em $$root (execute: $(PREFIX)/bin/quintara)"

uninstall:
	@rm -rf "$(APP_ROOT)"
	@rm -f "$(PREFIX)/bin/quintara" "$(PREFIX)/share/applications/$(APP_ID).desktop" \
	  "$(PREFIX)/share/icons/hicolor/scalable/apps/$(APP_ID).svg"
	@echo "Quintara removido de $(PREFIX); os dados dos negócios continuam na pasta de dados do usuário."

release: build
	@test -n "$(SECRET_KEY)" || { echo "make release: informe SECRET_KEY=caminho/da/chave.secreta" >&2; exit 2; }
	@set -e; version=$$($(BUILD)/quintara --version); \
	  name="quintara-$$version-$(TARGET).tar.gz"; out="$(RELEASE_DIR)"; mkdir -p "$$out"; \
	  tree="$$out/.tree"; $(call stage_tree,tree); \
	  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -C "$$tree" -czf "$$out/$$name" quintara webext; \
	  rm -rf "$$tree"; \
	  minisign -S -s "$(SECRET_KEY)" -m "$$out/$$name" -x "$$out/$$name.minisig" \
	    -t "version=$$version app=$(APP_ID) target=$(TARGET)"; \
	  node tools/write-manifest.mjs "$$out/latest.json" "$$version" "$(TARGET)" \
	    "$(BASE_URL)/$$name" "$$out/$$name.minisig" "$(NOTES)"; \
	  echo "Publique $$out/$$name e $$out/latest.json em $(BASE_URL)/"

.PHONY: updater-bench
bench: updater-bench
updater-bench: build
	@echo "== updater_bench" && $(BUILD)/updater_bench
