# The two commands a newcomer needs: `make run` and `make test`. Everything else is what they call.
MODE ?= local
# Vite reserves the mode name "local" (.env.local files), so the local build runs as "local-platform".
VITE_MODE := $(if $(filter local,$(MODE)),local-platform,$(MODE))
JOBS ?= 2
CMAKE_TYPE ?= Release
FRONTEND_SOURCES := $(shell find frontend -type f -not -path '*/node_modules/*' 2>/dev/null) package-lock.json

.PHONY: run test bench setup build frontend platform shell clean

run: build
	scripts/run

test: build
	scripts/test-all

bench: build
	scripts/bench

setup:
	@scripts/setup

build: setup frontend platform shell

# The front end's build folder, which the shell packs into its asset table.
frontend: dist/.built-$(MODE)
dist/.built-$(MODE): $(FRONTEND_SOURCES)
	rm -rf dist
	npx vite build --config frontend/vite.config.ts --mode $(VITE_MODE)
	touch $@

platform:
	cmake -S platform -B build/platform -DCMAKE_BUILD_TYPE=$(CMAKE_TYPE) >/dev/null
	cmake --build build/platform -j $(JOBS)

shell: frontend
	cmake -S shell -B build/shell -DCMAKE_BUILD_TYPE=$(CMAKE_TYPE) -DVELMORA_DIST=$(CURDIR)/dist >/dev/null
	cmake --build build/shell -j $(JOBS)

clean:
	rm -rf build dist
