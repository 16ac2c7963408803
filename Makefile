# Ferrowin: `make run` and `make test` are the two commands; the rest are steps they use.
PREFIX ?= /usr/local
BUILD  ?= build
JOBS   ?= $(shell nproc)

.PHONY: all bootstrap web build run test bench fuzz-host install package format lint clean

all: build

bootstrap:
	@scripts/bootstrap

web: bootstrap
	cd web && npm run build

build: web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run

test: build
	@scripts/test

bench: build
	@scripts/bench

# The host's libFuzzer target, for longer runs than the one in `make test`.
FUZZ_SECONDS ?= 300
fuzz-host: build
	@scripts/fuzz-host $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@BUILD=$(BUILD) scripts/package

format: bootstrap
	find apps -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i
	cd web && npx prettier --write .

lint: bootstrap
	cd web && npm run typecheck && npm run lint

clean:
	rm -rf $(BUILD) web/dist
