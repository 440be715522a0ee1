# Quirn — `make run` builds and starts the program, `make test` builds and runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Rebuilds in a fresh clone reuse earlier compilations when ccache is there.
ifneq ($(shell command -v ccache),)
LAUNCHER := -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR ?= $(CURDIR)
endif
CMAKE_FLAGS += $(LAUNCHER)
# In CI (CI=true, as CI services set it) a compiler warning fails the build.
WERROR := $(if $(filter true 1,$(CI)),-DQUIRN_WERROR=ON,-DQUIRN_WERROR=OFF)
CMAKE_FLAGS += $(WERROR)

.PHONY: deps build run test test-sanitize test-cluster bench bench-peers bench-list fuzz clean

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@tools/run.sh $(BUILD)/bin/quirn

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIRN_SANITIZE=ON $(LAUNCHER) $(WERROR)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# quirn-convert as a 4-task Slurm array on a one-machine cluster that the script installs, starts and stops;
# the tasks together must equal one --jobs 1 run byte for byte. Not part of make test: it starts daemons.
test-cluster: build
	tools/test-cluster.sh $(BUILD)/bin

# libFuzzer harnesses for every reader, seeded from the corpora; FUZZ_SECONDS each (default 60).
FUZZ_SECONDS ?= 60
fuzz:
	@tools/install-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUIRN_SANITIZE=ON -DQUIRN_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	tools/fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

bench:
	@tools/install-deps.sh --bench
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	@status=0; for b in $(BUILD)-bench/bench/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" || status=1; fi; done; exit $$status

# quirn-convert in Release in $(BUILD)-bench with the further targets given, and built from BEFORE_REV in
# $(BUILD)-before when that is set; BEFORE_CONVERT names the latter for the scripts (empty without BEFORE_REV).
BEFORE_REV ?=
BEFORE_CONVERT = $(if $(BEFORE_REV),$(abspath $(BUILD)-before)/bin/quirn-convert)
define build-convert-and-before
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-bench -j $(JOBS) --target quirn-convert TransG32 $(1)
	$(if $(BEFORE_REV),bench/build-revision.sh $(BEFORE_REV) $(BUILD)-before)
endef

# quirn-convert beside ImageMagick, libvips, djpeg|cjpeg and the in-memory libjpeg-turbo limit on the Kodak
# photos upscaled to 6 MP; peak memory per task. BEFORE_REV=commit also times quirn-convert built from that commit.
bench-peers:
	@tools/install-deps.sh --peers
	$(call build-convert-and-before,jpeg-limit)
	BEFORE=$(BEFORE_CONVERT) bench/peers.sh $(BUILD)-bench

# Reading and planning generated path lists of 100,000 to 10,000,000 lines (bench/listscale.sh): peak memory
# and time until the first conversion, as a shard of 100 and without shards; BEFORE_REV=commit beside it.
bench-list:
	$(call build-convert-and-before,)
	BEFORE=$(BEFORE_CONVERT) bench/listscale.sh $(BUILD)-bench

# The program folder under PREFIX/lib/quirn, launchers in PREFIX/bin, the menu entry and icons under PREFIX/share.
PREFIX ?= /usr/local
.PHONY: install package test-package
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# $(BUILD)/quirn_VERSION_ARCH.deb; dpkg-shlibdeps finds its library dependencies; lintian and appstreamcli check it.
package: build
	@tools/install-deps.sh --package
	cd $(BUILD) && cpack -G DEB
	packaging/check-deb.sh $(BUILD)

# That package on a fresh minimal Debian 12 root (debootstrap, chroot; root or sudo): apt-get installs it, both programs run.
test-package: package
	packaging/test-deb.sh $(BUILD)

# Brings src/ui/translations/quirn_en.ts up to date with the windows' texts (lupdate): a new text comes in
# unfinished, and viewer.tst_interfacelanguage fails until its English is filled in.
.PHONY: translations
translations: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target update_translations

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-before
