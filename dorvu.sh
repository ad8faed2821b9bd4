#!/usr/bin/env bash
# Set up a Debian 12 machine for Dorvu, build it, and run it or its tests.
#   ./dorvu.sh run    install what is missing, build, start the application
#   ./dorvu.sh test   install what is missing, build, run the whole test suite
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libfltk1.3-dev librtaudio-dev librtmidi-dev libjack-jackd2-dev libasound2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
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
# and whose results must not change with the optimiser or the kernels, and
# the end-to-end scenarios of the application as it ships.
RELEASE_TEST_AREAS="engine;samplefiles;model;model_plugin;imports;e2e"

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

run_tests() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  local failed=0

  # A kernel set the processor lacks falls back to the best it has.
  local kernels
  for kernels in avx512 avx2 baseline; do
    echo "== Release build: engine, sample-file and model tests, $kernels kernels"
    DORVU_KERNELS=$kernels run_ctest build -LE e2e || failed=1
  done

  echo "== end-to-end scenarios of the Release application (build/app/Dorvu)"
  run_ctest build -L e2e || failed=1

  echo "== address and undefined-behaviour sanitizer build"
  configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DDORVU_SANITIZE=address -DDORVU_BENCH=OFF
  run_ctest build-asan || failed=1

  echo "== thread sanitizer build (the thread test programs only)"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORVU_SANITIZE=thread -DDORVU_BENCH=OFF >/dev/null
  local thread_targets
  thread_targets=$(cmake --build build-tsan --target help | sed -n 's/^\(test_[A-Za-z0-9_]*_threads\):.*/\1/p')
  if [ -n "$thread_targets" ]; then
    cmake --build build-tsan -j "$JOBS" --target $thread_targets
    run_ctest build-tsan -L threads || failed=1
  fi

  echo "== fuzz targets (brief runs, side by side)"
  # A little optimised (-O1): in their brief runs the targets try several
  # times as many inputs as unoptimised code would.
  CC=clang CXX=clang++ CXXFLAGS="-fsanitize=fuzzer-no-link -O1" CFLAGS="-fsanitize=fuzzer-no-link -O1" \
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORVU_SANITIZE=address \
      -DDORVU_FUZZ=ON -DDORVU_TESTS=OFF -DDORVU_BENCH=OFF >/dev/null
  local fuzz_targets
  fuzz_targets=$(cmake --build build-fuzz --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p')
  if [ -n "$fuzz_targets" ]; then
    cmake --build build-fuzz -j "$JOBS" --target $fuzz_targets
    run_ctest build-fuzz -L fuzz || failed=1
  fi
  return $failed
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
    build_release -DDORVU_TESTS=ON -DDORVU_TEST_AREAS="$RELEASE_TEST_AREAS"
    run_tests
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
