#!/usr/bin/env bash
# Set up a Debian 12 machine for Dorvu, build it, and run it or its tests.
#   ./dorvu.sh run    install what is missing, build, start the application
#   ./dorvu.sh test   install what is missing, build, run the whole test suite
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libfltk1.3-dev librtaudio-dev librtmidi-dev libjack-jackd2-dev libasound2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libsimde-dev
  jackd2 pulseaudio pulseaudio-utils xvfb xdotool x11-apps imagemagick sox libsox-fmt-all sndfile-programs libsndfile1-dev
  timgm6mb-soundfont dpf-plugins-vst openbox twm
  libfluidsynth-dev fluidsynth
  locales python3 gdb
  groff xdg-utils
)
JOBS=${JOBS:-$(nproc)}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    # jackd2 asks about real-time priority; answer no without a prompt.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | as_root debconf-set-selections
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# configure_and_build <dir> [cmake options...]
configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

# The test areas the Release build also tests: the code that ships optimised
# and whose results must not change with the optimiser or the kernels, the
# end-to-end scenarios of the application as it ships, and the documents' files
# cut at every call (the sanitizer build cuts at a share of the calls).
RELEASE_TEST_AREAS="engine;samplefiles;model;model_plugin;imports;model_files;e2e"

# build_release [cmake options...]
build_release() {
  configure_and_build build -DCMAKE_BUILD_TYPE=Release -DDORVU_BENCH=ON "$@"
  echo "== built:"
  for f in build/app/Dorvu build/plugins/au/DorvuAU.so build/plugins/vst/DorvuVST.so build/tools/* build/bench/*; do
    [ -f "$f" ] && [ -x "$f" ] && echo "   $f"
  done
  return 0
}

# run_ctest <build dir> [ctest options...]: every entry, as many at once as there are cores.
run_ctest() {
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" "$@")
}

# The kernel sets this processor runs, best first: the features the engine
# asks of the processor (engine/CpuFeatures.h), as the kernel names them.
# A set the processor lacks would fall back to the best it has, and so run
# the same kernels twice.
processor_kernel_sets() {
  local flags
  flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
  local f avx512=yes
  for f in avx512f avx512bw avx512dq avx512vl avx512vbmi; do
    [[ $flags == *" $f "* ]] || avx512=no
  done
  [ $avx512 = yes ] && echo avx512
  [[ $flags == *" avx2 "* ]] && echo avx2
  echo baseline
}

# The stages of the test run, each with its output in build-logs/<stage>.log
# and one line with its result and time when it ends.
LOG_DIR=build-logs
RUN_START=$SECONDS

# elapsed <start second>: the time since then as 3m07s.
elapsed() {
  local s=$((SECONDS - $1))
  printf '%dm%02ds' $((s / 60)) $((s % 60))
}

# stage_run <name> <command...>: runs the stage to its end and notes its
# result (see stage_passed). Called as a command of its own, never as a
# condition: a condition would turn off set -e in the stage's commands.
stage_run() {
  local name=$1 begin=$SECONDS rc=0 result=ok
  shift
  echo "stage $name: started at $(elapsed $RUN_START)"
  # In the background so that the stage's commands stop it at their first
  # failure (set -e), as everywhere else in this script.
  "$@" >"$LOG_DIR/$name.log" 2>&1 &
  wait $! || rc=$?
  [ $rc -eq 0 ] || result=FAILED
  echo "$result $(elapsed $begin)" >"$LOG_DIR/$name.result"
  stage_line "$name"
}

stage_passed() {
  [ "$(cut -d' ' -f1 "$LOG_DIR/$1.result" 2>/dev/null)" = ok ]
}

# stage_line <name>: the stage's result and time, and a build's warnings.
stage_line() {
  local result="not run (what it needs failed)" warnings=0
  [ -f "$LOG_DIR/$1.result" ] && result=$(cat "$LOG_DIR/$1.result")
  if [[ $1 == *-build ]]; then
    warnings=$(grep -c 'warning:' "$LOG_DIR/$1.log" 2>/dev/null || true)
  fi
  printf 'stage %-14s %s%s\n' "$1" "$result" \
    "$([ "${warnings:-0}" -gt 0 ] && echo ", $warnings compiler warnings")"
}

# report_stages <name>...: once every stage has ended, one line per stage,
# then the end of the log of each that failed; false when any failed or did
# not run.
report_stages() {
  local name failed=0
  echo "== stages (the whole run took $(elapsed $RUN_START); logs in $LOG_DIR/)"
  for name in "$@"; do stage_line "$name"; done
  for name in "$@"; do
    stage_passed "$name" && continue
    failed=1
    [ -f "$LOG_DIR/$name.log" ] || continue
    echo "== $name failed: the failed checks in $LOG_DIR/$name.log"
    # A test's own output (a server's or the application's) can run to
    # thousands of lines; the checks that failed come first.
    grep -E -A8 ': Failure$|runtime error:|ERROR: [A-Za-z]+Sanitizer' "$LOG_DIR/$name.log" | head -n 150 || true
    echo "== $name failed: the end of $LOG_DIR/$name.log"
    tail -n 120 "$LOG_DIR/$name.log"
  done
  return $failed
}

# Stage commands. The builds take every core; the test runs beside them are
# CTest runs over every core too.

# The AVX-512 emulation is checked in the sanitizer build only: it is test
# code, never shipped, and there its memory checks see each lane it reads.
build_release_for_tests() {
  build_release -DDORVU_TESTS=ON -DDORVU_TEST_AREAS="$RELEASE_TEST_AREAS" -DDORVU_EMULATED_AVX512_TESTS=OFF
}

# The Release build's tests other than the end-to-end ones: once with the
# processor's best kernels, then with each lesser set it runs.
release_tests() {
  local kernels failed=0 leave_out=e2e
  for kernels in $(processor_kernel_sets); do
    echo "== $kernels kernels"
    DORVU_KERNELS=$kernels run_ctest build -LE "$leave_out" || failed=1
    # The documents' files and the sample-file readers sound nothing: one run
    # of them is enough.
    leave_out="e2e|model_files|samplefiles"
  done
  return $failed
}

release_e2e() {
  run_ctest build -L e2e
}

# The address and undefined-behaviour sanitizer build: every test, and the
# fuzz targets on the same libraries. Clang, with libFuzzer's coverage, a
# little optimised: -O1 lets a fuzz target's brief run try several times as
# many inputs as unoptimised code would, and the tests that work out their
# expected sound (the engine's reference renderer) stay far within their
# time-out on a busy machine. Line tables are all the debug information the
# sanitizers' reports need (file and line of each frame); full information
# took a third of the tree's compile time.
build_asan() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link -O1" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -O1" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DDORVU_SANITIZE=address -DDORVU_FUZZ=ON -DDORVU_BENCH=OFF \
    -DDORVU_EMULATED_AVX512_TESTS="$(emulated_avx512_tests)" >/dev/null
  cmake --build build-asan -j "$JOBS"
}

# Whether the sanitizer build checks the AVX-512 kernels on an emulation of
# AVX-512 too: only where the processor lacks it. Where it has it, the
# sanitizer run checks those kernels on the processor itself, and the
# emulation would check the same code a second time (it is the sanitizer
# tree's longest compile).
emulated_avx512_tests() {
  if processor_kernel_sets | grep -qx avx512; then echo OFF; else echo ON; fi
}

asan_tests() {
  run_ctest build-asan -LE fuzz
}

# Brief runs of the fuzz targets, side by side, in whole rounds: a last round
# of a few targets would leave most cores idle for a whole time box, so a few
# more targets than cores run at once, each on most of a core.
fuzz_runs() {
  local targets rounds
  targets=$(cd build-asan && ctest -N -L fuzz | grep -c 'Test *#')
  rounds=$((targets / JOBS))
  [ $rounds -ge 1 ] || rounds=1
  (cd build-asan && ctest --output-on-failure -j $(((targets + rounds - 1) / rounds)) -L fuzz)
}

# The thread sanitizer build: the thread test programs and what they link,
# with line tables only, as in the address sanitizer build. Clang, which
# builds this tree in about half g++'s time (its precompiled headers pay),
# and runs its tests faster too.
build_tsan() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DDORVU_SANITIZE=thread -DDORVU_BENCH=OFF >/dev/null
  local thread_targets
  thread_targets=$(cmake --build build-tsan --target help | sed -n 's/^\(test_[A-Za-z0-9_]*_threads\):.*/\1/p')
  [ -n "$thread_targets" ] || { echo "no thread test programs"; return 1; }
  cmake --build build-tsan -j "$JOBS" --target $thread_targets
}

tsan_tests() {
  run_ctest build-tsan -L threads
}

# The whole suite. The builds follow one another, each over every core.
run_tests() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  rm -rf "$LOG_DIR"
  mkdir -p "$LOG_DIR"
  echo "== test run on $JOBS cores; each stage's output is in $LOG_DIR/"

  # Each build's tests run in the background while the next build compiles.
  # The sanitizer build comes first: its tests take longest.
  stage_run asan-build build_asan
  if stage_passed asan-build; then
    stage_run asan-tests asan_tests &
  fi
  stage_run release-build build_release_for_tests
  if stage_passed release-build; then
    stage_run release-tests release_tests &
    stage_run release-e2e release_e2e &
  fi
  stage_run tsan-build build_tsan
  if stage_passed tsan-build; then
    stage_run tsan-tests tsan_tests &
  fi
  # The fuzz targets once no compiler takes their cores: each target's run
  # is a time-box, so every core they share costs them inputs.
  if stage_passed asan-build; then
    stage_run fuzz-runs fuzz_runs &
  fi
  wait
  report_stages asan-build asan-tests release-build release-tests release-e2e tsan-build tsan-tests fuzz-runs
}

case "${1:-}" in
  run)
    install_packages
    build_release -DDORVU_TESTS=OFF
    if [ -x build/app/Dorvu ]; then exec build/app/Dorvu; fi
    echo "The application is not built yet; the deliverables above were built."
    ;;
  test)
    install_packages
    run_tests
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
