# The two entry points of the project; see README.md. Both builds are CMake
# presets (CMakePresets.json): `make test` uses the sanitizer build in build/,
# `make run` the release build in build-release/.
BUILD_DIR ?= build
RELEASE_DIR ?= build-release
JOBS ?= $(shell nproc)

.PHONY: test deps configure build clean run

test: deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

deps:
	bash scripts/install-deps

configure:
	cmake --preset sanitize -B $(BUILD_DIR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program against the local devserver; headless machines get a screenshot.
# Configured once; Ninja re-runs CMake itself when a CMakeLists.txt changes.
run: deps
	test -f $(RELEASE_DIR)/build.ninja || cmake --preset release -B $(RELEASE_DIR)
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target lumora lumora-devserver
	bash scripts/run-lumora $(RELEASE_DIR)

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR)
