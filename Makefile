# The two entry points: `make run` and `make test`. Both install what is
# missing, configure and build; the build folders are kept between runs.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/asan
TSAN_DIR := build/tsan
BENCH_DIR := build/bench

FUZZ_DIR := build/fuzz
# Seconds each fuzz target runs for, and the largest allocation (MB) that is
# not a finding: every reader refuses a file claiming more than its size
# could hold long before this.
FUZZ_SECONDS ?= 60
FUZZ_MALLOC_MB ?= 256
# Seconds one input may take before it counts as a hang (a finding).
FUZZ_TIMEOUT ?= 10
FUZZ_TARGETS := png jpeg bmp tga psx token_set config share_file archive variant_reader script_compiler script_run \
                definitions game_definitions episode play_state table_file raster_font wave sound_sequence movie_avi movie_mpeg movie_theora mesh_map \
                decor_psx ogg avi_audio mpeg_audio font_definitions data_def setting text_markup stage_script model balloon_padding \
                key_map read_text share_data play_file config_ini adv_data backlog \
                wipe create_command adv_script story_definitions flow

.PHONY: run test test-tsan test-dirty dirty-build build build-test build-tsan deps clean fuzz bench-check bench-table

deps:
	@tools/install-deps

# The program, its tools and its data: no tests and no benchmarks. The stamp
# follows the Makefile, so a folder configured by an older one is set again.
$(RELEASE_DIR)/configured: Makefile | deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF
	@touch $@

# The checks' builds keep line tables only (-g1): the sanitizers' reports
# name every frame's function, file and line, and the build costs less
# than with full debug data.
CHECK_FLAGS := -O1 -g1

$(TEST_DIR)/build.ninja: | deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(CHECK_FLAGS)" \
	      -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF

build: deps $(RELEASE_DIR)/configured
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-test: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

# The program's base folder is normally its own folder; QM_DATA_DIR points
# it at the bundled data instead.
run: build
	cd data && QM_DATA_DIR=$(CURDIR)/data ../$(RELEASE_DIR)/src/app/main/quenmarch

# A test that outlives TEST_TIMEOUT seconds has hung: it fails, and is run
# again once. A guard only: without it any hang would stall the whole check
# (a bounded-cost test's forked child once waited forever for an allocator
# lock a frame thread held at the fork; forks now end those threads first).
TEST_TIMEOUT ?= 900
test: build-test
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QM_HEADLESS=1 \
	    ctest --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT) --repeat after-timeout:2

# The benchmarks in a Release folder of their own. `make bench-check` builds
# every benchmark program and runs each once with a tiny minimum time: it
# fails on any program that fails, any benchmark that reports an error and
# any error box. `make bench-table` runs them in full and prints each
# ours/peer pair with its ratio. Both: tools/bench/bench-table.py.
$(BENCH_DIR)/build.ninja: | deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=ON -DQM_BUILD_TESTS=OFF

bench-check: deps $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS) --target bench_programs
	tools/bench/bench-table.py --build $(BENCH_DIR) --check

bench-table: deps $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS) --target bench_programs
	tools/bench/bench-table.py --build $(BENCH_DIR)

# Not part of `make test`: the random check of dirty frames against full
# redraws over DIRTY_SEEDS scenes of every decor kind (from seed DIRTY_FROM;
# DIRTY_KIND=K keeps it to one kind), shared among JOBS processes. A finding
# names its seed and kind; QM_DIRTY_SEED=SEED:KIND runs that one alone.
# DIRTY_BUILD=release runs it from an optimised build with the tests and no
# sanitizers (DIRTY_RELEASE_DIR, only the decor tests built), some ten times
# faster than the sanitizer build: the way to make a run of 100,000 seeds.
DIRTY_SEEDS ?= 100000
DIRTY_FROM ?= 1
DIRTY_KIND ?= 0
DIRTY_BUILD ?= asan
DIRTY_RELEASE_DIR := build/dirty-release
ifeq ($(DIRTY_BUILD),release)
DIRTY_DIR := $(DIRTY_RELEASE_DIR)
else
DIRTY_DIR := $(TEST_DIR)
endif

$(DIRTY_RELEASE_DIR)/build.ninja: | deps
	cmake -S . -B $(DIRTY_RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=OFF

dirty-build: deps $(DIRTY_DIR)/build.ninja
	cmake --build $(DIRTY_DIR) -j $(JOBS) --target test_text_decor

test-dirty: dirty-build
	@share=$$(( ($(DIRTY_SEEDS) + $(JOBS) - 1) / $(JOBS) )); pids=""; \
	for i in $$(seq 0 $$(( $(JOBS) - 1 ))); do \
	    from=$$(( $(DIRTY_FROM) + i * share )); \
	    count=$$(( $(DIRTY_FROM) + $(DIRTY_SEEDS) - from )); \
	    [ $$count -gt $$share ] && count=$$share; \
	    [ $$count -gt 0 ] || continue; \
	    (cd $(DIRTY_DIR)/tests/text/decor && ASAN_OPTIONS=detect_leaks=0 \
	        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
	        QM_HEADLESS=1 QM_DIRTY_SEEDS=$$count QM_DIRTY_FROM=$$from QM_DIRTY_KIND=$(DIRTY_KIND) \
	        ./test_text_decor --gtest_filter=EveryKindDirty.DirtyFramesEqualFullRedraws \
	        > $(CURDIR)/$(DIRTY_DIR)/dirty-$$from.log 2>&1) & pids="$$pids $$!"; \
	done; failed=0; for p in $$pids; do wait $$p || failed=1; done; \
	if [ $$failed -ne 0 ]; then grep -l FAILED $(DIRTY_DIR)/dirty-*.log; exit 1; fi; \
	echo "$(DIRTY_SEEDS) seeds from $(DIRTY_FROM): no finding"

# Not part of `make test`: builds the libFuzzer targets with clang, makes
# well-formed seeds and runs each target for FUZZ_SECONDS. Findings land in
# build/fuzz/findings; the corpora grow in build/fuzz/corpus.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	      -DCMAKE_CXX_COMPILER=clang++ -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_seeds $(addprefix fuzz_,$(FUZZ_TARGETS))
	rm -rf $(FUZZ_DIR)/seeds && $(FUZZ_DIR)/fuzz/fuzz_seeds $(FUZZ_DIR)/seeds
	@mkdir -p $(FUZZ_DIR)/findings
	@failed=""; for t in $(FUZZ_TARGETS); do \
	    mkdir -p $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/seeds/$$t; \
	    echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    $(FUZZ_DIR)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_TIMEOUT) \
	        -malloc_limit_mb=$(FUZZ_MALLOC_MB) \
	        -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/findings/$$t- \
	        $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/seeds/$$t || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "findings from:$$failed (see $(FUZZ_DIR)/findings)"; exit 1; fi

# The sound library's threads (mixer callback, streaming thread, main
# thread) and the frame's drawing threads under ThreadSanitizer: a small
# build of only the tests of sound, movies, script sounds and the decor tree.
TSAN_TESTS := tests/sound/test_sound tests/sound/movie/test_movie tests/sound/script/test_sound_script \
              tests/decor/test_decor
$(TSAN_DIR)/build.ninja: | deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(CHECK_FLAGS)" \
	      -DQM_TSAN=ON -DQM_BUILD_BENCH=OFF

build-tsan: deps $(TSAN_DIR)/build.ninja
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(notdir $(TSAN_TESTS)) synth_data

test-tsan: build-tsan
	@for t in $(TSAN_TESTS); do \
	    echo "== $$t"; \
	    (cd $(TSAN_DIR)/$$(dirname $$t) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QM_HEADLESS=1 QM_SOURCE_DIR=$(CURDIR) \
	        QM_TEST_BINARY_DIR=$(CURDIR)/$(TSAN_DIR) ./$$(basename $$t)) || exit 1; \
	done

clean:
	rm -rf build
