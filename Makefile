# Thin wrapper around CMake. See README.md.
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
PACKAGE_BUILD ?= build-package
PREFIX ?= /usr/local
CLANG_BUILD ?= build-clang
WINDOWS_BUILD ?= build-windows
WINDOWS_TEST_BUILD ?= build-windows-test
SOAK_HOURS ?= 10
GEN ?= $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
WEB_BUILD ?= build-web
WEB_PORT ?= 8000

.PHONY: deps deps-game deps-web deps-windows build run install uninstall package test clang bench \
  fuzz soak clean format web serve-web test-web windows test-windows bench-windows

# What the tests, benchmarks and packaging need besides the game's own.
deps:
	@bash scripts/install-deps.sh test

deps-game:
	@bash scripts/install-deps.sh game

# The game and its tools only: nothing of the tests is built here.
build: deps-game
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target game

run: build
	./$(BUILD)/bin/pelmora $(ARGS)

# make install [DESTDIR=/staging] installs what make build built, for the
# PREFIX it was built for, and builds nothing (sudo make install must not
# leave root's files in the build tree); make uninstall takes away what the
# last install wrote, and the folders it made.
install:
	@test -x $(BUILD)/bin/pelmora -a -f $(BUILD)/cmake_install.cmake || { \
	  echo "make install: $(BUILD)/ holds no build; run make build first (as yourself, not root)" >&2; \
	  exit 1; }
	@built=$$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' $(BUILD)/CMakeCache.txt); \
	if [ "$(origin PREFIX)" = "command line" ] && [ "$$built" != "$(PREFIX)" ]; then \
	  echo "make install: $(BUILD)/ was built for $$built; run make build PREFIX=$(PREFIX) first" >&2; \
	  exit 1; fi
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)
	@# cmake --install always writes this list; the install's own record is
	@# kept in the installed data folder instead.
	@rm -f $(BUILD)/install_manifest.txt

uninstall:
	@test -f $(BUILD)/Uninstall.cmake || { \
	  echo "make uninstall: $(BUILD)/ holds no build to say what was installed" >&2; exit 1; }
	DESTDIR=$(DESTDIR) cmake -P $(BUILD)/Uninstall.cmake

# The Debian packages, built from a copy of the tracked and new files:
# $(PACKAGE_BUILD)/pelmora_VERSION_ARCH.deb, pelmora-tools_..., their
# -dbgsym packages and the source package; lintian then checks them all.
PACKAGE_VERSION = $(shell sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' debian/changelog)
package:
	@bash scripts/install-deps.sh package
	rm -rf $(PACKAGE_BUILD)
	mkdir -p $(PACKAGE_BUILD)/pelmora-$(PACKAGE_VERSION)
	git ls-files -z --cached --others --exclude-standard | \
	  xargs -0 sh -c 'for f; do [ -e "$$f" ] && printf "%s\0" "$$f"; done' sh | \
	  tar --null -T - -cf - | tar -xf - -C $(PACKAGE_BUILD)/pelmora-$(PACKAGE_VERSION)
	cd $(PACKAGE_BUILD)/pelmora-$(PACKAGE_VERSION) && dpkg-buildpackage -us -uc -j$(JOBS)
	lintian -I -E --pedantic --fail-on error,warning $(PACKAGE_BUILD)/pelmora_$(PACKAGE_VERSION)_*.changes

test: deps
	cmake -S . -B $(TEST_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON -DPELMORA_WERROR=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	# The benchmarks are built (not run) so that a change cannot break them unseen.
	cmake --build $(TEST_BUILD) -j $(JOBS) --target benchmarks
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# Windows, cross-built with Debian's MinGW-w64 and the libraries that
# scripts/build-libs.sh windows makes from Debian's sources; the native
# release build ($(BUILD)) gives the generated files.
define windows_configure
	cmake -S . -B $(1) $(GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
	  -DPELMORA_LIBS="$$(JOBS=$(JOBS) bash scripts/build-libs.sh windows | tail -n 1)" \
	  -DPELMORA_HOST_BUILD=$(CURDIR)/$(BUILD) -DCMAKE_BUILD_TYPE=Release $(2)
endef

deps-windows:
	@bash scripts/install-deps.sh windows

# $(WINDOWS_BUILD)/pelmora-VERSION-windows-x64.zip and its -setup.exe
windows: deps-windows build
	$(call windows_configure,$(WINDOWS_BUILD),-DBUILD_TESTING=OFF)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target windows_package

# The unit tests cross-built and run through ctest under wine, then the
# journeys of the packed game under wine on a display of their own.
test-windows: windows
	$(call windows_configure,$(WINDOWS_TEST_BUILD),-DBUILD_TESTING=ON)
	cmake --build $(WINDOWS_TEST_BUILD) -j $(JOBS)
	bash tests/windows/run.sh $(WINDOWS_TEST_BUILD) $(WINDOWS_BUILD) $(JOBS)

# The Windows build measured under wine (wine's figures, not Windows').
bench-windows: windows
	$(call windows_configure,$(WINDOWS_TEST_BUILD),-DBUILD_TESTING=ON)
	cmake --build $(WINDOWS_TEST_BUILD) -j $(JOBS) --target bench_wine
	bash bench/wine/run.sh $(WINDOWS_TEST_BUILD) $(WINDOWS_BUILD) $(BUILD)

# The same tests built with clang: the tree builds warning-free with both
# compilers.
clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON \
	  -DPELMORA_WERROR=ON
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps build web
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bash bench/run.sh $(BUILD)
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS) --target bench_web
	@echo "== the page in Chromium"
	node bench/web/bench.mjs $(WEB_BUILD)/site $(BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_FUZZ=ON \
	  -DPELMORA_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The browser's build: a folder of static files, $(WEB_BUILD)/site/, that any
# static web server serves. The libraries are built once from Debian's source
# packages (scripts/build-libs.sh); the atlas, the demo pairs and the icons
# come from the native build.
deps-web:
	@bash scripts/install-deps.sh web

web: deps-web build
	NODE_PATH=/usr/share/nodejs cmake -S . -B $(WEB_BUILD) $(GEN) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/emscripten.cmake \
	  -DPELMORA_LIBS="$$(JOBS=$(JOBS) bash scripts/build-libs.sh web | tail -n 1)" \
	  -DPELMORA_HOST_BUILD=$(CURDIR)/$(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
	@echo "site: $(WEB_BUILD)/site ($$(du -sk $(WEB_BUILD)/site | cut -f1) KiB," \
	  "$$(tar -C $(WEB_BUILD)/site -cf - . | gzip -9 | wc -c | awk '{printf "%d", $$1/1024}') KiB gzipped)"

serve-web: web
	node tests/web/serve.mjs $(WEB_BUILD)/site $(WEB_PORT)

# Playwright drives the real page in Debian's Chromium, served on 127.0.0.1.
# The native build gives the goldens' pair and the chant (pelmora-sim).
test-web: web
	cmake --build $(BUILD) -j $(JOBS) --target write_fixture_pair pelmora-sim
	PELMORA_SITE=$(abspath $(WEB_BUILD)/site) PELMORA_HOST_BUILD=$(abspath $(BUILD)) \
	  node --test --test-reporter=spec tests/web/

# A perfect top-level game for SOAK_HOURS of game time under the sanitizers.
soak: deps
	bash scripts/soak.sh $(SOAK_HOURS) $(TEST_BUILD)

format:
	find src tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(CLANG_BUILD) $(PACKAGE_BUILD) $(WEB_BUILD) \
	  $(WINDOWS_BUILD) $(WINDOWS_TEST_BUILD)
