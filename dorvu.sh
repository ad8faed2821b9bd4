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
  jackd2 xvfb xdotool x11-apps imagemagick sox libsox-fmt-all sndfile-programs libsndfile1-dev
  timgm6mb-soundfont dpf-plugins-vst
  locales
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

build_release() {
  configure_and_build build -DCMAKE_BUILD_TYPE=Release -DDORVU_TESTS=OFF -DDORVU_BENCH=ON
  echo "== built:"
  for f in build/app/Dorvu build/plugins/au/DorvuAU.so build/plugins/vst/DorvuVST.so build/bench/*; do
    [ -f "$f" ] && [ -x "$f" ] && echo "   $f"
  done
  return 0
}

run_tests() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  local failed=0

  echo "== address and undefined-behaviour sanitizer build"
  configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DDORVU_SANITIZE=address -DDORVU_BENCH=OFF
  (cd build-asan && ctest --output-on-failure -j "$JOBS" --timeout 600) || failed=1

  echo "== thread sanitizer build (the thread test programs only)"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORVU_SANITIZE=thread -DDORVU_BENCH=OFF >/dev/null
  local thread_targets
  thread_targets=$(cmake --build build-tsan --target help | sed -n 's/^\(test_[A-Za-z0-9_]*_threads\):.*/\1/p')
  if [ -n "$thread_targets" ]; then
    cmake --build build-tsan -j "$JOBS" --target $thread_targets
    (cd build-tsan && ctest --output-on-failure -j "$JOBS" --timeout 600 -L threads) || failed=1
  fi

  echo "== fuzz targets (brief runs)"
  CC=clang CXX=clang++ CXXFLAGS="-fsanitize=fuzzer-no-link" CFLAGS="-fsanitize=fuzzer-no-link" \
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORVU_SANITIZE=address \
      -DDORVU_FUZZ=ON -DDORVU_TESTS=OFF -DDORVU_BENCH=OFF >/dev/null
  local targets
  targets=$(cmake --build build-fuzz --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p')
  local fuzz_ok=0 fuzz_bad=0
  if [ -n "$targets" ]; then
    cmake --build build-fuzz -j "$JOBS" --target $targets
    for t in $targets; do
      local corpus="build-fuzz/corpus/$t"
      mkdir -p "$corpus"
      [ -d "fuzz/seeds/${t#fuzz_}" ] && cp -n fuzz/seeds/"${t#fuzz_}"/* "$corpus"/ 2>/dev/null || true
      if "build-fuzz/fuzz/$t" -max_total_time="${FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=0 \
           "$corpus" >"build-fuzz/$t.log" 2>&1; then
        fuzz_ok=$((fuzz_ok + 1)); echo "   $t: no crash"
      else
        fuzz_bad=$((fuzz_bad + 1)); echo "   $t: FAILED"; tail -n 40 "build-fuzz/$t.log"; failed=1
      fi
    done
  fi
  echo "fuzz: $fuzz_ok passed, $fuzz_bad failed"
  return $failed
}

case "${1:-}" in
  run)
    install_packages
    build_release
    if [ -x build/app/Dorvu ]; then exec build/app/Dorvu; fi
    echo "The application is not built yet; the deliverables above were built."
    ;;
  test)
    install_packages
    build_release
    run_tests
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
