# The two entry points of the project; see README.md.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: test deps configure build clean run

test: deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

deps:
	bash scripts/install-deps

configure:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMORA_WERROR=ON -DLUMORA_SANITIZE=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program against the local devserver; headless machines get a screenshot.
run: deps build
	bash scripts/run-lumora $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
