# Installing for the user, removing, and publishing a signed release.
#
#   make install [PREFIX=~/.local]      the layout that updates itself:
#       $(PREFIX)/lib/quintara/versions/<version>/{quintara,webext/}
#       $(PREFIX)/lib/quintara/current -> versions/<version>
#       $(PREFIX)/bin/quintara -> $(PREFIX)/lib/quintara/current/quintara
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

.PHONY: install uninstall release release-build

# The program users get is built apart from the test build, without the automation hooks.
RELEASE_BUILD := build-release
$(RELEASE_BUILD)/CMakeCache.txt: CMakeLists.txt
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTARA_AUTOMATION=OFF >/dev/null
release-build: deps $(RELEASE_BUILD)/CMakeCache.txt
	@cmake --build $(RELEASE_BUILD) -j $(JOBS) --target quintara quintara-webext

# The steps live in tools/package-tree.sh, which the end-to-end tests also run on their test builds.
install: release-build
	@tools/package-tree.sh install $(RELEASE_BUILD) "$(PREFIX)" $(APP_ID)

uninstall:
	@rm -rf "$(APP_ROOT)"
	@rm -f "$(PREFIX)/bin/quintara" "$(PREFIX)/share/applications/$(APP_ID).desktop" \
	  "$(PREFIX)/share/icons/hicolor/scalable/apps/$(APP_ID).svg"
	@echo "Quintara removido de $(PREFIX); os dados dos negócios continuam na pasta de dados do usuário."

release: release-build
	@test -n "$(SECRET_KEY)" || { echo "make release: informe SECRET_KEY=caminho/da/chave.secreta" >&2; exit 2; }
	@tools/package-tree.sh release $(RELEASE_BUILD) "$(RELEASE_DIR)" "$(SECRET_KEY)" "$(BASE_URL)" "$(NOTES)" \
	  $(APP_ID) $(TARGET)

.PHONY: updater-bench
bench: updater-bench
updater-bench: build
	@echo "== updater_bench" && $(BUILD)/updater_bench
