# Ferrowin: `make run` and `make test` are the two commands; the rest are steps they use.
PREFIX ?= /usr/local
BUILD  ?= build
JOBS   ?= $(shell nproc)

.PHONY: all bootstrap web build FORCE run test bench fuzz-host fuzz-cloud sanitize-cloud install package format lint clean

all: build

bootstrap:
	@scripts/bootstrap

# The web client is built again only when something its build reads is newer
# than the last build: a file or folder under web/ (a folder changes when a file
# is added or removed; package-lock.json changes with the installed modules), or
# when web/dist has gone.
WEB_STAMP  := web/node_modules/.ferrowin-build-stamp
WEB_INPUTS := $(shell find web -mindepth 1 \( -name node_modules -o -name dist \) -prune -o -print)

web: $(WEB_STAMP)

$(WEB_STAMP): $(WEB_INPUTS) $(if $(wildcard web/dist/index.html),,FORCE) | bootstrap
	cd web && npm run build
	@touch $@

FORCE:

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
fuzz-host: build
	@scripts/fuzz-host $(or $(FUZZ_SECONDS),300)

# Mutation fuzzing of the cloud service's request handling and event writes,
# FUZZ_SECONDS long (the driver needs no special compiler; see apps/cloud/fuzz).
fuzz-cloud: build
	$(BUILD)/apps/cloud/ferrowin-cloud-fuzz --seconds $(or $(FUZZ_SECONDS),60)
	$(BUILD)/apps/cloud/ferrowin-cloud-ical-fuzz --seconds $(or $(FUZZ_SECONDS),60)

# The cloud service built with the address and undefined-behaviour sanitizers,
# then its unit tests, black-box suite and a short fuzzing run against that build.
# The dynamic-type (vptr) check is left out: its runtime opens a pipe to probe
# memory, and the black-box suite fills the service's descriptor table on
# purpose, where every such probe fails and is reported as a bad object.
SAN_BUILD ?= build-sanitize
sanitize-cloud:
	cmake -S apps/cloud -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j 2 --timeout 600
	FERROWIN_CLOUD_BIN=$(CURDIR)/$(SAN_BUILD)/ferrowin-cloud node --test --test-concurrency=1 apps/cloud/tests/blackbox/
	$(SAN_BUILD)/ferrowin-cloud-fuzz --seconds 20

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@BUILD=$(BUILD) scripts/package

format: bootstrap
	find apps command_help -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i
	cd web && npx prettier --write .

lint: bootstrap
	cd web && npm run typecheck && npm run lint

clean:
	rm -rf $(BUILD) web/dist
