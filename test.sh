#!/usr/bin/env bash
# Builds the project and runs the whole test suite offscreen.
#   ./test.sh               Debug build in build/, all tests
#   ./test.sh --sanitize    the same under AddressSanitizer + UBSan, in build-asan/
#   ./test.sh --fuzz [SECS] builds the fuzz targets with clang and runs each for SECS (60)
set -euo pipefail
cd "$(dirname "$0")"

mode=normal
fuzz_secs=60
case "${1:-}" in
  --sanitize) mode=sanitize ;;
  --fuzz) mode=fuzz; fuzz_secs="${2:-60}" ;;
  "") ;;
  *) echo "usage: $0 [--sanitize | --fuzz [SECS]]" >&2; exit 2 ;;
esac

if [ "$mode" = normal ]; then scripts/install-deps.sh build; else scripts/install-deps.sh dev; fi

jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON
export QT_QPA_PLATFORM=offscreen

case "$mode" in
  normal)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTIVA_WERROR=$werror >/dev/null
    ninja -C build
    ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
    ;;
  sanitize)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTIVA_WERROR=$werror \
      -DKESTIVA_SANITIZE=ON >/dev/null
    ninja -C build-asan
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp"
    ctest --test-dir build-asan --output-on-failure -j "$(( (jobs + 1) / 2 ))" --timeout 900
    ;;
  fuzz)
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DKESTIVA_FUZZ=ON -DKESTIVA_WERROR=$werror >/dev/null
    ninja -C build-fuzz fuzz_targets
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    for f in build-fuzz/fuzz/*; do
      [ -x "$f" ] && [ -f "$f" ] || continue
      name=$(basename "$f")
      corpus="build-fuzz/corpus/$name"
      mkdir -p "$corpus"
      seeds="tests/fuzz-seeds/$name"
      echo "== $name for ${fuzz_secs}s"
      "$f" -max_total_time="$fuzz_secs" -timeout=10 -print_final_stats=1 "$corpus" \
        $( [ -d "$seeds" ] && echo "$seeds" )
    done
    echo "fuzz: 1 passed, 0 failed"
    ;;
esac
