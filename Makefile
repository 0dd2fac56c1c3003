# Set-up, build, run and test on a Debian machine. Every target installs what is missing first.
JOBS    ?= $(shell nproc)
RELEASE := build/release
ASAN    := build/asan
FUZZ    := build/fuzz

# Every Debian package the project needs to build, run and test.
PACKAGES := cmake make g++ pkg-config git \
	libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 \
	libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho \
	libogg-dev libvorbis-dev \
	googletest libgtest-dev libgmock-dev libbenchmark-dev
# Only `make fuzz` needs these: clang with its sanitizer and libFuzzer run-time libraries.
FUZZ_PACKAGES := clang libclang-rt-dev

.PHONY: deps build run test bench fuzz assets clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  sudo=""; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	  echo "installing:$$missing"; \
	  $$sudo apt-get update && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

$(RELEASE)/CMakeCache.txt:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release

# The game, the asset tool and the scripted-play tool. The tests are built by `make test` (in
# their own tree) and the benchmarks by `make bench`.
build: deps $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) --target tarvost mkassets autoplay -j $(JOBS)

# The placeholder asset set (data.pak and bgm/) goes into ASSETS_DIR.
ASSETS_DIR ?= run

assets: deps $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) --target mkassets -j $(JOBS)
	$(RELEASE)/tools/mkassets $(ASSETS_DIR)

run: build
	mkdir -p run
	@if [ ! -f run/data.pak ]; then $(RELEASE)/tools/mkassets run; fi
	cd run && ../$(RELEASE)/app/tarvost

test: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTARVOST_SANITIZE=ON -DTARVOST_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

bench: deps $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) --target benches -j $(JOBS)
	@set -e; for b in $(RELEASE)/bench/*_bench; do if [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; done

# Every fuzz target (tests/fuzz) built with clang and run for FUZZ_SECONDS seconds each.
FUZZ_SECONDS ?= 60
fuzz: PACKAGES += $(FUZZ_PACKAGES)
fuzz: deps
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
	  -DTARVOST_SANITIZE=ON -DTARVOST_FUZZ=ON -DTARVOST_BENCH=OFF
	cmake --build $(FUZZ) --target fuzzers -j $(JOBS)
	@set -e; while read -r exe corpus seeds; do \
	  mkdir -p "$$corpus"; echo "== $$exe ($(FUZZ_SECONDS) s)"; \
	  "$$exe" -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=$(FUZZ)/ "$$corpus" $$seeds; \
	done < $(FUZZ)/tests/fuzz/fuzz_targets.txt

clean:
	rm -rf build
